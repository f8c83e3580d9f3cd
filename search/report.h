// Search reports: the info lines, the log table rows and the bestmove line.
#pragma once

#include "board/types.h"
#include "search/search.h"

extern char bestMoveText[8];
extern char ponderText[8];

// Room for a line as text: 64 moves of up to 5 characters and a blank each.
constexpr int LINE_TEXT_SIZE = 400;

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

// Forgets the ponder move and the recorded best move before a search.
void resetReport();
// True once this search has recorded a move in bestMoveText.
bool moveReported();
// Keeps the line's second move as the ponder move of its first.
void notePonderMove(const PvLine& line);
// Log table row (with a log) and info line of a finished iteration.
void reportIteration(int iteration, double elapsed, int score, const char* lineText);
// Info line of a new best move found during an iteration.
void reportNewBest(int iteration, int score, const PvLine& pv);
// Writes "bestmove .." (with the ponder move when it belongs to the move reported).
void printBestMove();
