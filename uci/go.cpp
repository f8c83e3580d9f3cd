// STUB: replaced by the go handler and search control.
#include "uci/go.h"
#include "search/control.h"
int stopFlag, ponderFlag;
double searchStart, hardDeadline;
uint32_t pollCounter;
bool checkpoint() { return stopFlag != 0; }
GoParams parseGo(char**, int) { return GoParams{}; }
void chooseSearch(const GoParams&, int, int* l, double* g) { *l = 1; *g = 0.005; }
void goCommand(char**, int) {}
