// Search control: flags, deadlines and the periodic checkpoint.
#include "search/control.h"

#include <unistd.h>

#include "base/clock.h"
#include "base/settings.h"

// Poll intervals in checkpoint calls: the longest, and the shortest, used near a deadline.
constexpr uint32_t LONGEST_POLL = 65536, SHORTEST_POLL = 1024;
// One step of readClock.
constexpr double CLOCK_STEP = 0.001;

SearchControl control = {false, false, false, false, true, true, 0.0, 0.0, 0, LONGEST_POLL - 1, 0, 0};

void resetControl() {
    control = SearchControl{false, false, false, false, true, true, 0.0, 0.0, 0, LONGEST_POLL - 1, 0, 0};
}

static PollHook pollHook;

void setPollHook(PollHook hook) { pollHook = hook; }

static WaitHook waitHook;

void setWaitHook(WaitHook hook) { waitHook = hook; }

bool pollSearchInput() {
    if (!control.pollInput || !pollHook) return true;
    return pollHook();
}

void holdAnswer() {
    // The flags are tested before input is read: what came after a stop is
    // answered after the bestmove.
    while (!control.stop && (control.ponder || control.infinite)) {
        if (pollSearchInput()) break;
        if (control.stop || !(control.ponder || control.infinite)) break;
        if (waitHook)
            waitHook();
        else
            usleep(200);
    }
}

void setDeadlines(double timeGoal, double timeLimit) {
    const double hard = 4.0 * timeGoal < timeLimit ? 4.0 * timeGoal : timeLimit;
    control.hardDeadline = control.start + hard;
    control.lastPoll = control.pollCounter;
    control.searchNodes = 0;
    control.pollMask = (hard < UNTIMED && !control.ponder ? SHORTEST_POLL : LONGEST_POLL) - 1;
}

// Reads input, then the clock. Near the deadline the clock is read every 1024
// nodes at least, far from it less often: the next poll comes after as many
// nodes as the search has taken, on average, for a quarter of the time left.
bool pollSearch() {
    // 1. The nodes since the last poll.
    control.searchNodes += control.pollCounter - control.lastPoll;
    control.lastPoll = control.pollCounter;

    // 2. A stop already read ends the search before more input is read, so that
    // its bestmove comes before the reply to anything sent after the stop.
    if (control.stop) return true;

    // 3. One command line; stop may have arrived. With input at its end nothing can
    // end a ponder or infinite search any more, so it stops.
    if (control.pollInput && pollHook) {
        const bool ended = pollHook();
        if (!control.stop && ended && (control.ponder || control.infinite)) control.stop = true;
    }
    if (control.stop) return true;

    // 4. Hard limit, not while pondering. The time per node so far counts less
    // than one step of the clock as one step and fewer nodes than a short interval
    // as one; the search stops when the next reading could come after the deadline.
    if (control.ponder) return false;
    const double now = readClock(settings.cpu);
    const double left = control.hardDeadline - now;
    const double elapsed = now - control.start > CLOCK_STEP ? now - control.start : CLOCK_STEP;
    const double nodes = double(control.searchNodes > SHORTEST_POLL ? control.searchNodes : SHORTEST_POLL);
    const double perNode = elapsed / nodes;
    if (left <= perNode * SHORTEST_POLL) {
        control.stop = true;
        return true;
    }

    // 5. The interval to the next poll: the longest (a power of two) that takes a
    // quarter of the time left at most.
    uint32_t interval = SHORTEST_POLL;
    while (interval < LONGEST_POLL && perNode * double(2 * interval) <= 0.25 * left) interval *= 2;
    control.pollMask = interval - 1;
    return false;
}
