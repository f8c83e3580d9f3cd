// Copy-make.
#pragma once

#include "board/types.h"

// Every make, null moves included; makeLegal takes an illegal move back out.
extern uint64_t nodeCount;

// Copies parent into child and applies m (0 = null move). Does not test legality.
void make(const Position& parent, Position& child, Move m);

// The key make(pos, child, m) would give the child, for starting to load its table
// bucket early; castling and en-passant details are left out (a key that is off
// only costs a wasted load).
uint64_t keyAfter(const Position& pos, Move m);
