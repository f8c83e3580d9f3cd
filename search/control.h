// Search control: the stop and ponder flags, the deadlines and the periodic
// checkpoint through which a running search reads input and watches the clock.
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

// Reads and carries out at most one pending command line; true once input has ended.
using PollHook = bool (*)();
// Installed by the front end at start-up; without a hook the search reads no input.
void setPollHook(PollHook hook);
// Polls input through the hook (when one is installed and pollInput is set).
// Returns true when input has ended or cannot be read.
bool pollSearchInput();

// Counts a node; every 65536th call polls input and the clock. True: stop now.
bool checkpoint();
