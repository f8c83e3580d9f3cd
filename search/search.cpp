// STUB: replaced by the searches.
#include "search/search.h"
#include <cmath>
int nmp = 1, lmr = 1, futilityDepth = 12, lmpDepth = 6, lmrPvCount = 4, lmrZwCount = 1, singularDepth = 10,
    singularMargin = 80;
int ckq = 1, deltaPruning = 1;
const int futilityMargin[12] = {100, 112, 200, 212, 231, 244, 262, 275, 325, 337, 362, 375};
const int razorMargin[8] = {150, 300, 300, 375, 375, 375, 500, 500};
double lmrTable[256];
void initLmrTable() {
    lmrTable[0] = 0.0;
    for (int i = 1; i < 256; i++) lmrTable[i] = 3.0 * log10(double(i));
}
void copyLine(PvLine& pv, Move m, const PvLine& child) {
    pv.m[0] = m;
    for (int i = 0; i < 63; i++) pv.m[i + 1] = child.m[i];
    pv.m[63] = 0;
}
bool isRepetition(const Position&) { return false; }
int searchPv(const Position&, int, int, int, int, PvLine& pv) { pv.m[0] = 0; return 0; }
int searchZw(const Position&, int, int, int, PvLine& pv, Move) { pv.m[0] = 0; return 0; }
int quiesce(const Position&, int, int, int, int, PvLine& pv) { pv.m[0] = 0; return 0; }
