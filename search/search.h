// Principal-variation, zero-window and quiescence searches.
#pragma once

#include "board/bits.h"
#include "board/types.h"

// Up to 63 moves ended by 0; slot 63 is always 0.
struct PvLine {
    Move m[64];
};

// Settings of the searches (depths in half plies): the pruning switches and
// limits, and the razor, hd1 and hd2 values of the command line.
struct SearchSettings {
    bool nullMove;       // null-move pruning
    bool reductions;     // late-move reductions
    bool quietChecks;    // checks in the first ply of the quiescence search
    bool deltaPruning;   // delta pruning in the quiescence search
    int futilityDepth;   // futility pruning below this depth, 0 = off, at most 14
    int lmpDepth;        // move-count pruning below this depth, at most 14
    int lmrPvCount;      // moves searched in full before a reduction, PV nodes
    int lmrZwCount;      // moves searched in full before a reduction, zero-window nodes
    int singularDepth;   // singular extension from this depth on
    int singularMargin;  // singular extension margin
    int razor;           // razoring depth limit, 0 = off, at most 8
    int hd1;             // move-count limit at depth 2-3
    int hd2;             // move-count limit at depth 4-5
};
extern SearchSettings searchSettings;

// The defaults: every switch on, futility 12, lmp 6, lmr counts 4 and 1,
// singular from 10 with margin 80, razor off, hd1 10, hd2 14.
void resetSearchSettings();

extern const int futilityMargin[12];  // by depth - 2, depth 2..13
extern const int razorMargin[8];      // by depth - 2, depth 2..9
extern double lmrTable[256];
void initLmrTable();

// Writes m then the child's line into pv.
void copyLine(PvLine& pv, Move m, const PvLine& child);

// True when a pawn of side arriving on sq stands in the opponent's half and out of
// reach of every opponent pawn (no opponent pawn ahead on its file or the two beside).
inline bool isPassedSquare(const Position& pos, int side, int sq) {
    Bitboard op = pos.pieces[side ^ 1][pawn];
    Bitboard reach;
    if (side == white) {
        reach = (op >> 8) | pawnAttacks(op, black);
        reach |= reach >> 8;
        reach |= reach >> 16;
        reach |= reach >> 32;
        return ((0xffffffff00000000ULL & ~reach) >> sq) & 1;
    }
    reach = (op << 8) | pawnAttacks(op, white);
    reach |= reach << 8;
    reach |= reach << 16;
    reach |= reach << 32;
    return ((0x00000000ffffffffULL & ~reach) >> sq) & 1;
}

// True when child repeats a position 2, 4, ... 40 plies earlier (walk stops at a
// position whose move is 0).
bool isRepetition(const Position& child);

int searchPv(const Position& pos, int alpha, int beta, int depth, int ply, PvLine& pv);
int searchZw(const Position& pos, int beta, int depth, int ply, PvLine& pv, Move excluded);
int quiesce(const Position& pos, int alpha, int beta, int qdepth, int ply, PvLine& pv);
