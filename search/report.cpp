// Search reports: the info lines, the log table rows and the bestmove line.
#include "search/report.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "base/clock.h"
#include "base/log.h"
#include "base/settings.h"
#include "board/fen.h"
#include "gen/make.h"
#include "search/control.h"

char bestMoveText[8] = "0000";
char ponderText[8];
// Text of the first move of the line that gave ponderText.
static char ponderParent[8];
// Set when this search has recorded a move in bestMoveText.
static bool moveRecorded;

void lineToText(const PvLine& line, char* text) {
    text[0] = 0;
    strcpy(bestMoveText, "ZZZZ");
    moveRecorded = true;
    int length = 0;
    for (int i = 0; i < 64 && line.m[i] != 0; i++) {
        char move[8];
        moveToText(line.m[i], move);
        if (i == 0) snprintf(bestMoveText, sizeof bestMoveText, "%s", move);
        const int w = int(strlen(move));
        memcpy(text + length, move, size_t(w));
        length += w;
        text[length++] = ' ';
        text[length] = 0;
    }
}

// Mate scores count moves: MATE - 1 is "mate 1", -(MATE - 2) is "mate -1".
void scoreText(int score, char* out) {
    const int a = score < 0 ? -score : score;
    char text[32];
    if (a <= MATE_BAND)
        snprintf(text, sizeof text, "cp %d", score);
    else if (score > 0)
        snprintf(text, sizeof text, "mate %d", (MATE - score) / 2 + 1);
    else
        snprintf(text, sizeof text, "mate %d", -((MATE - 1 - a) / 2) - 1);
    snprintf(out, 16, "%.15s", text);
}

void tableRow(char* out, int iteration, double elapsed, uint64_t nodes, int score, const char* lineText) {
    snprintf(out, TABLE_ROW_SIZE, "%5d  %8.1f  %12" PRIu64 "  %8.1f  %7.2f   %s\n", iteration, elapsed, nodes,
             double(nodes) * 0.001 / (elapsed + 0.01), score * 0.01, lineText);
}

void printInfo(int iteration, double elapsed, int score, const char* lineText) {
    if (!control.output) return;
    char st[16];
    scoreText(score, st);
    const uint64_t nps = elapsed > 0 ? uint64_t(double(nodeCount) / elapsed) : 0;
    printf("info depth %d time %d nodes %" PRIu64 " score %s nps %" PRIu64 " pv %s\n", iteration,
           int(elapsed * 1000), nodeCount, st, nps, lineText);
    fflush(stdout);
}

void resetReport() {
    ponderText[0] = 0;
    ponderParent[0] = 0;
    moveRecorded = false;
}

bool moveReported() { return moveRecorded; }

void notePonderMove(const PvLine& line) {
    if (line.m[0] != 0 && line.m[1] != 0) {
        moveToText(line.m[1], ponderText);
        memcpy(ponderParent, bestMoveText, sizeof ponderParent);
    }
}

void reportIteration(int iteration, double elapsed, int score, const char* lineText) {
    if (logFile) {
        char row[TABLE_ROW_SIZE];
        tableRow(row, iteration, elapsed, nodeCount, score, lineText);
        logPrintf("%s", row);
    }
    printInfo(iteration, elapsed, score, lineText);
}

void reportNewBest(int iteration, int score, const PvLine& pv) {
    char text[LINE_TEXT_SIZE];
    lineToText(pv, text);
    double elapsed = readClock(settings.cpu) - control.start;
    if (elapsed < 0) elapsed = 0;
    printInfo(iteration, elapsed, score, text);
}

void printBestMove() {
    // The ponder move is the reply in the line of the move reported: after a
    // newer best move (from an interrupted iteration, or a one-move line) the
    // earlier reply may not even be legal, so it is left out.
    if (ponderText[0] && strcmp(ponderParent, bestMoveText) != 0) ponderText[0] = 0;
    if (ponderText[0]) {
        if (control.output) printf("bestmove %s ponder %s\n", bestMoveText, ponderText);
        logPrintf("bestmove %s ponder %s\n", bestMoveText, ponderText);
    } else {
        logPrintf("bestmove %s\n", bestMoveText);
        if (control.output) printf("bestmove %s\n", bestMoveText);
    }
    fflush(stdout);
}
