// Key tables, the Mersenne Twister that fills them, and the full key computations.
#include "board/keys.h"

#include "board/bits.h"

// Random 64-bit numbers are XORed together to identify a position. initKeys must fill both tables
// from the seeded generator before fullKey or fullPawnKey is used. Both rebuild a key from the
// whole board, and since XOR is its own inverse, a single feature can be toggled without a
// rebuild.
uint64_t pieceKeys[2][8][64];
uint64_t pawnKeys[2][8][64];

namespace {
constexpr int MT_N = 624, MT_M = 397;
uint32_t mt[MT_N];
// One past MT_N means unseeded: mtNext then seeds itself with 5489.
int mti = MT_N + 1;
}  // namespace

void mtSeed(uint32_t seed) {
    mt[0] = seed;
    for (mti = 1; mti < MT_N; mti++) mt[mti] = 1812433253u * (mt[mti - 1] ^ (mt[mti - 1] >> 30)) + uint32_t(mti);
}

uint32_t mtNext() {
    static const uint32_t mag01[2] = {0u, 0x9908b0dfu};
    uint32_t y;
    if (mti >= MT_N) {
        if (mti == MT_N + 1) mtSeed(5489u);
        int kk;
        for (kk = 0; kk < MT_N - MT_M; kk++) {
            y = (mt[kk] & 0x80000000u) | (mt[kk + 1] & 0x7fffffffu);
            mt[kk] = mt[kk + MT_M] ^ (y >> 1) ^ mag01[y & 1];
        }
        for (; kk < MT_N - 1; kk++) {
            y = (mt[kk] & 0x80000000u) | (mt[kk + 1] & 0x7fffffffu);
            // From kk = 227 the partner index wraps to kk - 227, a word already renewed in this
            // pass.
            mt[kk] = mt[kk + (MT_M - MT_N)] ^ (y >> 1) ^ mag01[y & 1];
        }
        y = (mt[MT_N - 1] & 0x80000000u) | (mt[0] & 0x7fffffffu);
        mt[MT_N - 1] = mt[MT_M - 1] ^ (y >> 1) ^ mag01[y & 1];
        mti = 0;
    }
    y = mt[mti++];
    y ^= (y >> 11);
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= (y >> 18);
    return y;
}

void initKeys() {
    mtSeed(1027);
    for (int k = 0; k < 2; k++)
        for (int t = 0; t < 8; t++)
            for (int s = 0; s < 64; s++) {
                // All four draws happen even where the pawn key is 0; skipping some would change
                // the keys that follow.
                uint64_t d1 = mtNext(), d2 = mtNext(), d3 = mtNext(), d4 = mtNext();
                pieceKeys[k][t][s] = (d1 << 32) | d2;
                pawnKeys[k][t][s] = (t == pawn || t == king) ? ((d3 << 32) | d4) : 0;
            }
}

uint64_t fullKey(const Position& pos) {
    uint64_t key = pieceKeys[white][0][pos.ctm & 1];
    for (int k = 0; k < 2; k++)
        for (int t = pawn; t <= king; t++)
            for (Bitboard b = pos.pieces[k][t]; b; b = clearLow(b)) key ^= pieceKeys[k][t][nextBit(b)];
    key ^= castleTerm(pos.touched);
    if (pos.ep) key ^= epKey(nextBit(pos.ep));
    return key;
}

uint64_t fullPawnKey(const Position& pos) {
    // Starts from 0 with no side, castling or en-passant term, so positions with equal pawns and
    // kings share a key.
    uint64_t key = 0;
    for (int k = 0; k < 2; k++) {
        for (Bitboard b = pos.pieces[k][pawn]; b; b = clearLow(b)) key ^= pawnKeys[k][pawn][nextBit(b)];
        for (Bitboard b = pos.pieces[k][king]; b; b = clearLow(b)) key ^= pawnKeys[k][king][nextBit(b)];
    }
    return key;
}
