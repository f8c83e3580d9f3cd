// Square-indexed attack and line tables. Sliders use one table pair per line
// direction (0 diagonal a1-h8, 1 diagonal h1-a8, 2 file, 3 rank) indexed by a
// multiply-and-shift of the line's occupancy.
#pragma once

#include "board/bits.h"
#include "board/types.h"

extern Bitboard kingAttacks[64];
extern Bitboard knightAttacks[64];
extern Bitboard bishopLines[64];   // both diagonals through s, s included
extern Bitboard rookLines[64];     // file and rank through s, s included
extern Bitboard queenLines[64];
extern Bitboard between[64][64];   // squares strictly between two aligned squares
extern Bitboard relRank[8][2];     // [r][k]: rank r + 1 seen from colour k's side
extern Bitboard fileWindow[64];    // the three files centred on s, shifted inward at the edges
extern Bitboard pawnAttackSets[2][64];  // [k][s]: squares a pawn of colour k on s attacks

// Squares a pawn of colour k on s attacks: one load in the 32-bit build, where the
// shifts of the 64-bit set cost more.
inline Bitboard pawnAttacksFrom(int k, int s) {
#ifdef VESK_32BIT
    return pawnAttackSets[k][s];
#else
    return pawnAttacks(bit(s), k);
#endif
}

// lineMask holds the inner squares of line l through s (s and both far ends left
// out: their occupancy never changes an attack set).
extern Bitboard lineMask[4][64];
extern uint64_t lineMagic[4][64];

// lineSquares[l][s][i]: count byte, then the attacked squares in ascending order.
struct SquareList {
    uint8_t n;
    uint8_t sq[7];
};
extern SquareList lineSquares[4][64][64];
extern Bitboard lineAttacks[4][64][64];

inline int lineIndex(int l, int s, Bitboard occ) {
#ifdef VESK_32BIT
    // The same index from 32-bit halves, without a 64-bit multiply: a diagonal holds
    // one square per file and a rank lies in one half, so the halves can be merged;
    // a file is shifted to the a-file with its upper half four bits up, then
    // gathered into the top six bits (rank 2 lowest).
    const Bitboard x = occ & lineMask[l][s];
    const uint32_t lo = uint32_t(x), hi = uint32_t(x >> 32);
    if (l <= 1) return int(((lo | hi) * 0x02020202u) >> 26);
    if (l == 3) return int(((lo | hi) >> (8 * (rankOf(s) & 3) + 1)) & 63);
    const int f = fileOf(s);
    return int((((lo >> f) | ((hi >> f) << 4)) * 0x02040810u) >> 26);
#else
    return int(((occ & lineMask[l][s]) * lineMagic[l][s]) >> 58);
#endif
}
inline Bitboard lineAttack(int l, int s, Bitboard occ) { return lineAttacks[l][s][lineIndex(l, s, occ)]; }
inline const SquareList& lineList(int l, int s, Bitboard occ) { return lineSquares[l][s][lineIndex(l, s, occ)]; }

inline Bitboard bishopAttacks(int s, Bitboard occ) { return lineAttack(0, s, occ) | lineAttack(1, s, occ); }
inline Bitboard rookAttacks(int s, Bitboard occ) { return lineAttack(2, s, occ) | lineAttack(3, s, occ); }

// Builds every table above (the constant ones included). Idempotent.
void initAttacks();

// 1 when the king of colour k is attacked by colour k ^ 1.
int kingAttacked(const Position& pos, int k);

// Squares attacked by colour k.
Bitboard attacksOf(const Position& pos, int k);

// 1 when k's king square is in attacksOf(pos, k ^ 1).
int sideInCheck(const Position& pos, int k);

// True when a piece of side attacks sq with the given occupancy (a piece on sq
// itself does not count).
inline bool squareAttacked(const Position& pos, int side, int sq, Bitboard occ) {
    const Bitboard* p = pos.pieces[side];
    const Bitboard b = bit(sq);
    if ((knightAttacks[sq] & p[knight]) || (kingAttacks[sq] & p[king]) ||
        (pawnAttacksFrom(side ^ 1, sq) & p[pawn]))
        return true;
    for (Bitboard s = (p[queen] | p[bishop]) & bishopLines[sq] & ~b; s; s = clearLow(s))
        if (!(between[nextBit(s)][sq] & occ)) return true;
    for (Bitboard s = (p[queen] | p[rook]) & rookLines[sq] & ~b; s; s = clearLow(s))
        if (!(between[nextBit(s)][sq] & occ)) return true;
    return false;
}
