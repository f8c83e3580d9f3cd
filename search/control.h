// Search control: the stop and ponder flags, the deadlines and the periodic
// checkpoint through which a running search reads input and watches the clock.
#pragma once

#include <cstdint>

// State of the running search, owned by the search: set up by iterate and the
// go command, read by the checkpoint and the reports.
struct SearchControl {
    bool stop;             // the search ends at its next check
    bool ponder;           // pondering: no time limit until ponderhit
    bool softStop;         // the time goal is reached; ends after this iteration unless pondering
    bool infinite;         // an infinite search (iteration limit 100)
    bool pollInput;        // false: checkpoint and the ponder hold leave input alone (bench, tests)
    bool output;           // false: info and bestmove lines stay off standard output (bench, tests)
    double start;          // clock reading at the start of the search
    double hardDeadline;   // the search stops here unless pondering
    uint32_t pollCounter;  // checkpoint calls; input is polled every 65536th
};
extern SearchControl control;

// Back to the state before any search: input polled, output on, everything else clear.
void resetControl();

// Reads and carries out at most one pending command line; true once input has ended.
using PollHook = bool (*)();
// Installed by the front end at start-up; without a hook the search reads no input.
void setPollHook(PollHook hook);
// Polls input through the hook (when one is installed and input is polled).
// Returns true when input has ended or cannot be read.
bool pollSearchInput();

// Counts a node; every 65536th call polls input and the clock. True: stop now.
bool checkpoint();
