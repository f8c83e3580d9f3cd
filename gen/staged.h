// Staged move generator: hands out a node's moves one at a time, generating
// them lazily by stage (hash move, captures, killers, quiet moves by history,
// losing moves; or evasions; or captures and checks for quiescence).
//
// Deferred moves are packed into list[0, badCount) behind the read position, and
// the quiet stage writes from badCount on, so any number of them fits. The caller
// tests legality after making each move.
#pragma once

#include "board/types.h"

// Stage codes.
enum Stage : int {
    STAGE_EMPTY = 0,
    STAGE_HASH = 1,
    STAGE_CAPTURES = 2,
    STAGE_KILLER1 = 3,
    STAGE_KILLER2 = 4,
    STAGE_QUIET = 5,
    STAGE_EVASIONS = 6,
    STAGE_CHECKS = 7,
    STAGE_LOSING = 8,
    STAGE_END = 9
};

// What a node generates.
enum GenMode : int {
    GEN_ALL = 0,              // every move, by stage
    GEN_CAPTURES_CHECKS = 1,  // captures and quiet checks (first quiescence ply)
    GEN_CAPTURES = 2,         // captures (deeper quiescence plies)
    GEN_EVASIONS = 3          // the moves out of check
};

struct MoveGen {
    const Position* pos;
    int32_t mode;  // a GenMode
    int32_t stageIndex;
    int32_t stage;
    int32_t end;
    int32_t n;
    int32_t hashMove;
    int32_t firstKiller;
    int32_t secondKiller;
    int32_t list[256];  // moves with the ordering score in bits 16-31
    int32_t badCount;   // deferred losing moves, kept in list[0, badCount) in the order deferred
    int32_t tried[4];   // moves handed out by the hash and killer stages
    int32_t tc;
};

// Starts a node's generation in the given mode.
void initMoveGen(MoveGen& g, const Position& pos, GenMode mode, Move hashMove, Move firstKiller,
                 Move secondKiller);
// Next move (bits 0-15), or 0 when the node has no more moves.
Move nextMove(MoveGen& g);
// 1 when the stored move m can be played in pos by the side to move.
int isPseudoLegal(const Position& pos, Move m);
