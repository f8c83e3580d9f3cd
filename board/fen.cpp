// STUB: replaced by the FEN reader and writer.
#include "board/fen.h"
const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
void readFen(Position& pos, const char*) { pos = Position{}; }
void writeFen(const Position&, char* out) { out[0] = 0; }
void moveToText(Move, char* out) { out[0] = 0; }
int playMoveText(const Position&, Position&, const char*) { return 0; }
const char* unsafePositionReason(const Position&) { return ""; }
