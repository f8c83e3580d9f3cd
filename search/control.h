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
    uint32_t pollCounter;  // checkpoint calls
    // checkpoint reads input and the clock when pollCounter & pollMask is 0: every
    // 65536 calls, down to every 1024 as a deadline comes near.
    uint32_t pollMask;
    uint32_t lastPoll;     // pollCounter at the last poll
    uint64_t searchNodes;  // checkpoint calls of this search up to its last poll
};
extern SearchControl control;

// Back to the state before any search: input polled, output on, everything else clear.
void resetControl();

// Reads and carries out at most one pending command line; true once input has ended.
using PollHook = bool (*)();
// Installed by the front end at start-up; without a hook the search reads no input.
void setPollHook(PollHook hook);
// Waits, without using the processor, until the poll hook has input to read.
using WaitHook = void (*)();
void setWaitHook(WaitHook hook);
// Polls input through the hook (when one is installed and input is polled).
// Returns true when input has ended or cannot be read.
bool pollSearchInput();

// Holds the bestmove of a search that has ended by itself: a ponder search's
// until ponderhit or stop, an infinite one's until stop, either until input
// ends. It waits for input through the wait hook.
void holdAnswer();

// Hard limits this long or longer (depth and infinite searches) leave the
// search untimed: it reads input and the clock every 65536 calls from its start.
constexpr double UNTIMED = 86400.0;
// A time limit that never ends a search.
constexpr double NO_TIME_LIMIT = 1e18;

// Fixes the hard deadline from control.start, at 4 x timeGoal or at timeLimit
// seconds if that is sooner, and the checkpoint's first poll: within 1024 calls
// for a timed search.
void setDeadlines(double timeGoal, double timeLimit);

// The poll of checkpoint: input, then the clock. True: stop now.
bool pollSearch();

// Counts a node and, at a poll, reads input and the clock. True: stop now.
inline bool checkpoint() {
    if ((++control.pollCounter & control.pollMask) != 0) return false;
    return pollSearch();
}
