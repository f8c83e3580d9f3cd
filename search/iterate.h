// Iterative deepening.
#pragma once

#include "board/types.h"

// Searches root with growing depth until a limit, a stop or a mate, then writes
// bestmove; returns the score of the last iteration (0 when it was interrupted).
int iterate(Position& root, int iterationLimit, double timeGoal);
