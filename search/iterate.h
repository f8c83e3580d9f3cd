// Iterative deepening.
#pragma once

#include "board/types.h"
#include "search/control.h"

// Searches root with growing depth until a limit, a stop or a mate, then writes
// bestmove; returns the score of the last iteration (0 when it was interrupted).
// The hard deadline comes at 4 x timeGoal, or timeLimit seconds after the start
// if that is sooner.
int iterate(Position& root, int iterationLimit, double timeGoal, double timeLimit = NO_TIME_LIMIT);
// Empties the table and the history counters now when the next search would
// (after start-up, a Hash change or a personality load), so that the time of
// that search is not spent on it.
void clearPendingTables();
