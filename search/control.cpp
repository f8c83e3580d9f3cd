// Search control: flags, deadlines and the periodic checkpoint.
#include "search/control.h"

#include "base/clock.h"
#include "base/settings.h"

int stopFlag, ponderFlag;
double searchStart, hardDeadline;
uint32_t pollCounter;
int pollInput = 1;
int infiniteSearch;

static PollHook pollHook;

void setPollHook(PollHook hook) { pollHook = hook; }

bool pollSearchInput() {
    if (!pollInput || !pollHook) return true;
    return pollHook();
}

// Polls input and the clock once every 65536 nodes.
bool checkpoint() {
    // 1. Count the node.
    if ((++pollCounter & 0xffff) != 0) return false;

    // 2. One command line; stop may have arrived. With input at its end nothing can
    // end a ponder or infinite search any more, so it stops.
    if (pollInput && pollHook) {
        const bool ended = pollHook();
        if (!stopFlag && ended && (ponderFlag || infiniteSearch)) stopFlag = 1;
    }
    if (stopFlag) return true;

    // 3. Hard limit, not while pondering.
    if (!ponderFlag && readClock(settings.cpu) >= hardDeadline) {
        stopFlag = 1;
        return true;
    }
    return false;
}
