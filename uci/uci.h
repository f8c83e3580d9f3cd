// UCI command loop: reads one line per poll and dispatches it by word hash.
#pragma once

#include <cstdint>

#include "base/words.h"
#include "board/types.h"

constexpr int GAME_STACK_SIZE = 1024;
// The game line and the state of the command loop.
struct GameLine {
    Position stack[GAME_STACK_SIZE];
    int top;            // index of the current position
    bool ready;         // the first isready or position command has been seen
    bool positionSet;   // stack[0] holds a position (set by position or the first isready)
    bool inputEnded;    // standard input has reached its end
    bool searchActive;  // a go command is being carried out
    // Why the last position command was refused; null while the game line holds
    // the GUI's position. A refused position is never replaced by an older one.
    const char* refused;
    bool outputGone;  // standard output has no reader any more
};
extern GameLine game;

// Back to the state of a new process: no position, input open, no search.
void resetGameLine();

// Engine name of this build: Vesk64 or Vesk32.
extern const char* const ENGINE_NAME;
extern const char* const VERSION_TEXT;

// Lets a running search read commands: installs the search's poll and wait hooks.
void uciAttachSearch();
// Reads and carries out at most one command line; returns at once without input.
void uciPoll();
// Waits without using the processor until uciPoll has a line to take or input
// has ended; returns at once when a complete line is already waiting.
void uciWaitForInput();
// Carries out one complete command line (used by uciPoll and by tests).
void uciExecute(const char* line);
// Carries out, in order, the position, go and setoption lines (and the set-up
// of a first isready) held while a search ran; the go command calls it when
// its search has ended.
void uciRunHeld();
// True once input has ended and every line read has been carried out.
bool uciInputDone();
