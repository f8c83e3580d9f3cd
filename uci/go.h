// The go command: clock words, time goal and the call of iterate.
#pragma once

#include "board/types.h"

struct GoParams {
    double wtime, btime, winc, binc, movetime;
    int movestogo, depth;
    bool infinite, ponder;
    bool wtimeGiven, btimeGiven;  // the clock word came (a clock of 0 is a clock)
};

constexpr double LONG_GOAL = 31622400.0;  // 366 days

// Reads the words after "go" (n words).
GoParams parseGo(char** words, int n);
// Iteration limit, time goal and time limit (seconds after the start that the
// search never passes; NO_TIME_LIMIT for none) for the side to move; logs the goal lines.
void chooseSearch(const GoParams& p, int side, int* iterationLimit, double* timeGoal, double* timeLimit);
// Searches root (the last position of the game line).
void goCommand(char** words, int n, Position& root);
