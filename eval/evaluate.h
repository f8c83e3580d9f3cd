// Static evaluation in centipawns for the side to move, cached by key.
#pragma once

#include "board/types.h"

// 16 bytes in both builds (the 32-bit ABI would align the key to 4 and pack it in 12).
struct alignas(16) EvalCacheEntry {
    uint64_t key;  // Position.key; 0 = empty
    int32_t score;
};
static_assert(sizeof(EvalCacheEntry) == 16, "evaluation cache entry is 16 bytes");
constexpr int EVAL_CACHE_SIZE = 4096;
extern EvalCacheEntry evalCache[EVAL_CACHE_SIZE];

int evaluate(const Position& pos);
void clearEvalCache();
// Builds every table from evalParams and empties the pawn cache and the
// evaluation cache (the transposition table is the caller's).
void buildEvalTables();

// Division by 10 rounding half away from zero.
constexpr int roundDiv10(int x) { return x >= 0 ? (x + 5) / 10 : -((5 - x) / 10); }

// Mobility of one piece: the squares it reaches that hold no own pawn and are either
// out of reach of enemy pawns or hold an enemy piece other than a pawn; flag is 1
// when the piece reaches a square of zone (the enemy king's surroundings).
struct Mobility {
    int count;
    int flag;
};
Mobility knightMobility(const Position& pos, int colour, int square, Bitboard zone);
Mobility bishopMobility(const Position& pos, int colour, int square, Bitboard zone);
Mobility rookMobility(const Position& pos, int colour, int square, Bitboard zone);
