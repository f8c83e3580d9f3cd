// King and pawn against king: a win/draw bit per position from a retrograde
// analysis, built at start-up, and its use by the evaluation.
//
// The analysis runs on sets: for a fixed pawn square and attacking king square,
// one Bitboard holds the result for all 64 squares of the defending king, so a
// pass over the whole table costs a few thousand word operations.
#include "eval/kpk.h"

#include <cstring>

#include "board/attacks.h"
#include "board/bits.h"

uint8_t kpkTable[24576];

namespace {

// Table orientation: the pawn moves toward rank index 0 and stands on files a-d,
// rank index 1..6; pawnIndex = (rank - 1) * 4 + file.
constexpr int PAWN_SLOTS = 24;

inline int pawnSquare(int pi) { return (pi / 4 + 1) * 8 + pi % 4; }
inline int pawnIndex(int p) { return (rankOf(p) - 1) * 4 + fileOf(p); }

// Squares attacked by the attacker's pawn on p (toward rank index 0).
inline Bitboard pawnAttacksDown(int p) { return pawnAttacks(bit(p), black); }

// Union of the king steps from every square of x.
inline Bitboard kingSpread(Bitboard x) {
    Bitboard side = ((x << 1) & NOT_A_FILE) | ((x >> 1) & NOT_H_FILE);
    Bitboard row = x | side;
    return side | (row << 8) | (row >> 8);
}

// Per pawn slot and attacking king square, sets of defending king squares.
struct KpkSets {
    Bitboard legalA[PAWN_SLOTS][64];  // legal with the attacker to move
    Bitboard legalD[PAWN_SLOTS][64];  // legal with the defender to move
    Bitboard drawD[PAWN_SLOTS][64];   // defender to move: stalemated or can take the pawn
    Bitboard winA[PAWN_SLOTS][64];    // attacker to move wins
    Bitboard winD[PAWN_SLOTS][64];    // defender to move loses
};

KpkSets kpk;

// 1. Legal positions, 2. immediate wins, 3. immediate draws.
void seedKpk() {
    for (int pi = 0; pi < PAWN_SLOTS; pi++) {
        const int p = pawnSquare(pi);
        const Bitboard pawnHits = pawnAttacksDown(p);
        for (int a = 0; a < 64; a++) {
            kpk.winA[pi][a] = kpk.winD[pi][a] = 0;
            if (a == p) {
                kpk.legalA[pi][a] = kpk.legalD[pi][a] = kpk.drawD[pi][a] = 0;
                continue;
            }
            const Bitboard legal = ~(bit(a) | bit(p) | kingAttacks[a]);
            kpk.legalD[pi][a] = legal;
            kpk.legalA[pi][a] = legal & ~pawnHits;

            const Bitboard guarded = kingAttacks[a] | pawnHits;
            const Bitboard stalemated = ~kingSpread(~guarded);
            const Bitboard takesPawn = (kingAttacks[a] & bit(p)) ? 0 : kingAttacks[p];
            kpk.drawD[pi][a] = legal & (stalemated | takesPawn);

            if (rankOf(p) == 1 && p - 8 != a) {
                const int q = p - 8;
                const Bitboard promotes = (kingAttacks[a] & bit(q)) ? ~bit(q) : ~(bit(q) | kingAttacks[q]);
                kpk.winA[pi][a] = kpk.legalA[pi][a] & promotes;
            }
        }
    }
}

// One pass of the win propagation over the whole table; returns true when some bit changed.
bool passKpk() {
    bool changed = false;
    // Attacker to move: a win when some king step or pawn step reaches a win.
    for (int pi = 0; pi < PAWN_SLOTS; pi++) {
        const int p = pawnSquare(pi);
        const int r = rankOf(p);
        for (int a = 0; a < 64; a++) {
            if (a == p) continue;
            Bitboard w = kpk.winA[pi][a];
            for (Bitboard b = kingAttacks[a] & ~bit(p); b; b = clearLow(b)) w |= kpk.winD[pi][nextBit(b)];
            if (r >= 2 && a != p - 8) {
                w |= kpk.winD[pi - 4][a];
                if (r == 6 && a != p - 16) w |= kpk.winD[pi - 8][a] & ~bit(p - 8);
            }
            w &= kpk.legalA[pi][a];
            if (w != kpk.winA[pi][a]) {
                kpk.winA[pi][a] = w;
                changed = true;
            }
        }
    }
    // Defender to move: a loss when every king step reaches a win for the attacker.
    for (int pi = 0; pi < PAWN_SLOTS; pi++) {
        const int p = pawnSquare(pi);
        const Bitboard pawnHits = pawnAttacksDown(p);
        for (int a = 0; a < 64; a++) {
            if (a == p) continue;
            const Bitboard escapes = ~(kingAttacks[a] | pawnHits | bit(p)) & ~kpk.winA[pi][a];
            const Bitboard w = kpk.legalD[pi][a] & ~kpk.drawD[pi][a] & ~kingSpread(escapes);
            if (w != kpk.winD[pi][a]) {
                kpk.winD[pi][a] = w;
                changed = true;
            }
        }
    }
    return changed;
}

inline bool tableBit(int pi, int a, int d, bool attackerToMove) {
    const int n = ((pi * 64 + a) * 64 + d) * 2 + (attackerToMove ? 1 : 0);
    return (kpkTable[n >> 3] >> (n & 7)) & 1;
}

}  // namespace

// Fills kpkTable: positions still undecided when a pass changes nothing are draws.
void initKpk() {
    seedKpk();
    while (passKpk()) {
    }
    std::memset(kpkTable, 0, sizeof kpkTable);
    for (int pi = 0; pi < PAWN_SLOTS; pi++)
        for (int a = 0; a < 64; a++)
            for (int side = 0; side < 2; side++) {
                Bitboard w = side ? kpk.winA[pi][a] : kpk.winD[pi][a];
                for (; w; w = clearLow(w)) {
                    const int n = ((pi * 64 + a) * 64 + nextBit(w)) * 2 + side;
                    kpkTable[n >> 3] |= uint8_t(1 << (n & 7));
                }
            }
}

// True when the attacker wins; squares in table orientation, e-h pawns mirrored here.
bool kpkProbe(int a, int p, int d, bool attackerToMove) {
    if (fileOf(p) >= 4) {
        a ^= 7;
        p ^= 7;
        d ^= 7;
    }
    if ((a | p | d) & ~63) return false;
    const int r = rankOf(p);
    if (r < 1 || r > 6) return false;
    return tableBit(pawnIndex(p), a, d, attackerToMove);
}

// Centipawns for white: a win grows with the pawn's advance, a draw is a token 3.
int evalKpk(const Position& pos) {
    const Bitboard wk = pos.pieces[white][king], bk = pos.pieces[black][king];
    const Bitboard wp = pos.pieces[white][pawn], bp = pos.pieces[black][pawn];
    if (!wk || !bk || !(wp | bp)) return 0;
    const int stm = sideToMove(pos);
    // 1. White pawn: flip the board so that it moves toward rank index 0.
    if (wp) {
        const int p = nextBit(wp);
        const bool win = kpkProbe(nextBit(wk) ^ 56, p ^ 56, nextBit(bk) ^ 56, stm == white);
        return win ? 340 + 16 * rankOf(p) : 3;
    }
    // 2. Black pawn: already in table orientation.
    const int p = nextBit(bp);
    const bool win = kpkProbe(nextBit(bk), p, nextBit(wk), stm == black);
    return win ? -(340 + 16 * (7 - rankOf(p))) : -3;
}
