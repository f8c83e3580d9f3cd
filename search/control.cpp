// Search control: flags, deadlines and the periodic checkpoint.
#include "search/control.h"

#include "base/clock.h"
#include "base/settings.h"

SearchControl control = {false, false, false, false, true, true, 0.0, 0.0, 0};

void resetControl() { control = SearchControl{false, false, false, false, true, true, 0.0, 0.0, 0}; }

static PollHook pollHook;

void setPollHook(PollHook hook) { pollHook = hook; }

bool pollSearchInput() {
    if (!control.pollInput || !pollHook) return true;
    return pollHook();
}

// Polls input and the clock once every 65536 nodes.
bool checkpoint() {
    // 1. Count the node.
    if ((++control.pollCounter & 0xffff) != 0) return false;

    // 2. One command line; stop may have arrived. With input at its end nothing can
    // end a ponder or infinite search any more, so it stops.
    if (control.pollInput && pollHook) {
        const bool ended = pollHook();
        if (!control.stop && ended && (control.ponder || control.infinite)) control.stop = true;
    }
    if (control.stop) return true;

    // 3. Hard limit, not while pondering.
    if (!control.ponder && readClock(settings.cpu) >= control.hardDeadline) {
        control.stop = true;
        return true;
    }
    return false;
}
