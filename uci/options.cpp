// STUB: replaced by the setoption handler.
#include "uci/options.h"
int ponderOption = 1;
void setOptionCommand(char**, int, const char*) {}
