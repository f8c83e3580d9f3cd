// Principal-variation, zero-window and quiescence searches.
#pragma once

#include "board/bits.h"
#include "board/types.h"

// Up to 63 moves ended by 0; slot 63 is always 0.
struct PvLine {
    Move m[64];
};

// Settings of the searches (depths in half plies).
extern int nmp, lmr, futilityDepth, lmpDepth, lmrPvCount, lmrZwCount, singularDepth, singularMargin;
extern int ckq, deltaPruning;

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
