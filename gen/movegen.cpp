// STUB: replaced by the generators.
#include "gen/movegen.h"
int genCaptures(const Position&, Move*) { return 0; }
int genChecks(const Position&, Move*) { return 0; }
int genEvasions(const Position&, Move*) { return 0; }
int genCastling(const Position&, int, Move*) { return 0; }
int genPawnPushes(const Position&, int, Move*) { return 0; }
int genKnightQuiet(const Position&, int, Move*) { return 0; }
int genBishopQuiet(const Position&, int, Move*) { return 0; }
int genRookQuiet(const Position&, int, Move*) { return 0; }
int genQueenQuiet(const Position&, int, Move*) { return 0; }
int genKingQuiet(const Position&, int, Move*) { return 0; }
int genDoublePushes(const Position&, int, Move*) { return 0; }
int genCapturesOf(const Position&, Move*, int) { return 0; }
int genBlocks(const Position&, Move*, Bitboard) { return 0; }
int genEnPassant(const Position&, Move*) { return 0; }
int genAllMoves(const Position&, Move*) { return 0; }
