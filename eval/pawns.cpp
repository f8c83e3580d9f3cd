// STUB: replaced by the pawn structure evaluation.
#include "eval/pawns.h"
PawnEntry pawnCache[PAWN_CACHE_SIZE];
uint64_t pawnProbes, pawnHits;
const PawnEntry& evalPawns(const Position&) { return pawnCache[0]; }
void clearPawnCache() {}
