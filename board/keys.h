// Position hash keys, drawn at start-up from MT19937 seeded with 1027.
#pragma once

#include "board/types.h"

// [colour][type][square]; type 0 holds the side keys ([white][0][0..1]) and the
// en-passant keys ([black][0][s]); type 7 serves make's missing-piece path.
extern uint64_t pieceKeys[2][8][64];
// Non-zero only for pawns (type 1) and kings (type 6).
extern uint64_t pawnKeys[2][8][64];

// MT19937 of the reference implementation.
void mtSeed(uint32_t seed);
uint32_t mtNext();

void initKeys();

// Castling term of the key: bits of the rook corners whose king and rook squares
// are both touched, times 290837401.
inline uint64_t castleTerm(Bitboard touched) {
    Bitboard h = touched & 0x9100000000000091ULL;
    Bitboard f = ((h << 3) | (h >> 4)) & h;
    return f * 290837401ULL;
}

inline uint64_t epKey(int s) { return pieceKeys[black][0][s]; }

uint64_t fullKey(const Position& pos);
uint64_t fullPawnKey(const Position& pos);
