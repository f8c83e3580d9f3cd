// STUB: replaced by the threat tests.
#include "gen/threats.h"
int threatLevel(const Position&) { return 0; }
int givesCheck(const Position&, Move) { return 0; }
int moveThreat(const Position&) { return 0; }
int threatConnected(const Position&, int, Move, Move) { return 0; }
int pieceAttacks(const Position&, int, int, int) { return 0; }
