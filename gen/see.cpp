// STUB: replaced by the exchange evaluator.
#include "gen/see.h"
int see(const Position&, Move, int) { return 0; }
int seeThreat(const Position&, Move, int) { return 0; }
