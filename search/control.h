// Search control shared between the searches and the front end's go handler.
#pragma once

#include <cstdint>

extern int stopFlag;
extern int ponderFlag;
extern double searchStart;
extern double hardDeadline;
extern uint32_t pollCounter;
// 0: checkpoint and the ponder hold leave standard input alone (bench, in-process tests).
extern int pollInput;
// Set by iterate for an infinite search (iteration limit 100).
extern int infiniteSearch;

// Counts a node; every 65536th call polls input and the clock. True: stop now.
bool checkpoint();
