// Copy-make.
#pragma once

#include "board/types.h"

// Every make, null moves included; makeLegal takes an illegal move back out.
extern uint64_t nodeCount;

// Copies parent into child and applies m (0 = null move). Does not test legality.
void make(const Position& parent, Position& child, Move m);
