// Root search of one iteration.
#pragma once

#include "board/types.h"
#include "search/search.h"

struct RootMove {
    Move move;
    int32_t score;
};
// The root's legal moves, built at the first iteration and kept in search order.
struct RootList {
    RootMove moves[256];  // slots 0..254; the last is scratch while an entry moves
    int count;
    Move easyMove;    // a move that stood out at the first iteration, 0 when none
    int bestChanges;  // new best moves in the current iteration
};
extern RootList rootList;

int searchRoot(Position& pos, int depth, int alpha, int beta, PvLine& pv);
// First legal move of pos in generation order, 0 when there is none; leaves nodeCount as it was.
Move firstLegalMove(const Position& pos);
