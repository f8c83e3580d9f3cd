// Pawn structure, passed pawns, king shelter and storm, cached by pawnKey.
#pragma once

#include "board/types.h"

struct PawnEntry {
    uint64_t key;          // pawnKey of the position scored; 0 = empty
    PackedScore score;     // white's terms minus black's
    uint8_t passers[2][8]; // advanced passed pawns by colour, ascending, 0-terminated
};
static_assert(sizeof(PawnEntry) == 32, "pawn cache entry is 32 bytes");

constexpr int PAWN_CACHE_SIZE = 1 << 17;
extern PawnEntry pawnCache[PAWN_CACHE_SIZE];
extern uint64_t pawnProbes, pawnHits;

// Pawn score of pos and the cache entry holding it (valid until the next call).
const PawnEntry& evalPawns(const Position& pos);
void clearPawnCache();
