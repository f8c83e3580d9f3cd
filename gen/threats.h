// Threat and check tests used by the search's pruning rules.
#pragma once

#include "board/types.h"

int threatLevel(const Position& pos);
int givesCheck(const Position& pos, Move m);
int moveThreat(const Position& pos);
int threatConnected(const Position& pos, int them, Move lastMove, Move threat);
int pieceAttacks(const Position& pos, int side, int from, int to);
