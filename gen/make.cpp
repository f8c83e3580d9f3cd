// STUB: replaced by the make implementation.
#include "gen/make.h"
uint64_t nodeCount;
void make(const Position& parent, Position& child, Move) { child = parent; }
int kingAttacked(const Position&, int) { return 0; }
Bitboard attacksOf(const Position&, int) { return 0; }
int sideInCheck(const Position&, int) { return 0; }
