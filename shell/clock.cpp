// STUB: replaced by the clock.
#include "shell/clock.h"
double readClock(int) { return 0; }
