// Copy-make.
#pragma once

#include "board/types.h"

extern uint64_t nodeCount;  // every make, null moves and illegal moves included

// Copies parent into child and applies m (0 = null move). Does not test legality.
void make(const Position& parent, Position& child, Move m);
