// Search control shared between the searches and the front end's go handler.
#pragma once

#include <cstdint>

extern int stopFlag;
extern int ponderFlag;
extern double searchStart;
extern double hardDeadline;
extern uint32_t pollCounter;

// Counts a node; every 65536th call polls input and the clock. True: stop now.
bool checkpoint();
