// STUB: replaced by the KPK table.
#include "eval/kpk.h"
uint8_t kpkTable[24576];
void initKpk() {}
bool kpkProbe(int, int, int, bool) { return false; }
int evalKpk(const Position&) { return 0; }
