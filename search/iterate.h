// Iterative deepening, search reports and the bestmove line.
#pragma once

#include "board/types.h"
#include "search/search.h"

extern char bestMoveText[8];
extern char ponderText[8];
extern int softStop;
// 0 keeps info and bestmove lines off standard output (bench, in-process tests).
extern int searchOutput;

// Room for a line as text: 64 moves of up to 5 characters and a blank each.
constexpr int LINE_TEXT_SIZE = 400;

// Searches root with growing depth until a limit, a stop or a mate, then writes
// bestmove; returns the score of the last iteration (0 when it was interrupted).
int iterate(Position& root, int iterationLimit, double timeGoal);
// Line as text ("e2e4 e7e5 "); records the first move in bestMoveText ("ZZZZ" if none).
void lineToText(const PvLine& line, char* text);
// "cp %d" or "mate %d"; out holds at least 16 bytes.
void scoreText(int score, char* out);
// Log table row of an iteration ("%5d  %8.1f  %12lu  %8.1f  %7.2f   %s\n"): time in
// seconds (not negative), nodes, thousands of nodes per second over elapsed + 0.01,
// score in pawns, line text.
constexpr int TABLE_ROW_SIZE = LINE_TEXT_SIZE + 80;
void tableRow(char* out, int iteration, double elapsed, uint64_t nodes, int score, const char* lineText);
// Writes and flushes "info depth .. time .. nodes .. score .. nps .. pv ..";
// elapsed in seconds, not negative.
void printInfo(int iteration, double elapsed, int score, const char* lineText);
