// STUB: replaced by the root search.
#include "search/root.h"
RootMove rootMoves[256];
int rootCount;
Move easyMove;
int bestChanges;
int searchRoot(Position&, int, int, int, PvLine& pv) { pv.m[0] = 0; return 0; }
