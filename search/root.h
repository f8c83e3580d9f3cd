// Root search of one iteration.
#pragma once

#include "board/types.h"
#include "search/search.h"

struct RootMove {
    Move move;
    int32_t score;
};
extern RootMove rootMoves[256];
extern int rootCount;
extern Move easyMove;
extern int bestChanges;

int searchRoot(Position& pos, int depth, int alpha, int beta, PvLine& pv);
// First legal move of pos in generation order, 0 when there is none; leaves nodeCount as it was.
Move firstLegalMove(const Position& pos);
