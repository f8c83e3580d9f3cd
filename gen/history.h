// Killer moves by ply and history counters of quiet moves.
#pragma once

#include "board/types.h"

extern Move killer1[MAX_PLY], killer2[MAX_PLY];
extern Move evasionKiller1[MAX_PLY], evasionKiller2[MAX_PLY];
extern uint64_t cutoffHistory[2][8][64];  // [side][piece type][destination]
extern uint64_t failHistory[2][8][64];

// One quiet move made at a node, for the history update.
struct QuietEntry {
    uint8_t piece;
    uint8_t to;
};

void clearKillers();
void historyAge();
// Both tables to 0, then aged, so every counter is 1.
void resetHistory();
// Killer bookkeeping after move m failed high at ply (inCheck: the node was in check).
void updateKillers(int ply, Move m, bool inCheck);
// After a quiet cut-off: the last entry of list caused it, the others failed.
void updateHistory(int side, const QuietEntry* list, int count);
