// Copy-make and the king-attack tests.
#pragma once

#include "board/types.h"

extern uint64_t nodeCount;  // every make, null moves and illegal moves included

// Copies parent into child and applies m (0 = null move). Does not test legality.
void make(const Position& parent, Position& child, Move m);

// 1 when the king of colour k is attacked by colour k ^ 1.
int kingAttacked(const Position& pos, int k);

// Squares attacked by colour k.
Bitboard attacksOf(const Position& pos, int k);

// 1 when k's king square is in attacksOf(pos, k ^ 1).
int sideInCheck(const Position& pos, int k);
