// Iterative deepening, search reports and the bestmove line.
#pragma once

#include "board/types.h"
#include "search/search.h"

extern char bestMoveText[8];
extern char ponderText[8];
extern int softStop;

int iterate(Position& root, int iterationLimit, double timeGoal);
// Line as text ("e2e4 e7e5 "); records the first move in bestMoveText ("ZZZZ" if none).
void lineToText(const PvLine& line, char* text);
// "cp %d" or "mate %d".
void scoreText(int score, char* out);
