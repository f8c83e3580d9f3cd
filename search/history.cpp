// STUB: replaced by killers and history.
#include "search/history.h"
// Holds the killer and history tables, zero from program start; the functions' empty bodies leave
// every entry as it was.
Move killer1[MAX_PLY], killer2[MAX_PLY], evasionKiller1[MAX_PLY], evasionKiller2[MAX_PLY];
uint64_t cutoffHistory[2][8][64], failHistory[2][8][64];
void clearKillers() {}
void historyAge() {}
void resetHistory() {}
void updateKillers(int, Move, bool) {}
void updateHistory(int, const QuietEntry*, int) {}
