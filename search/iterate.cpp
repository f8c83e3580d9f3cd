// Iterative deepening: prepares the tables, runs the root search with growing
// depth, reports each iteration, decides when to stop and writes bestmove.
#include "search/iterate.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "base/clock.h"
#include "base/log.h"
#include "base/settings.h"
#include "board/display.h"
#include "board/fen.h"
#include "eval/pawns.h"
#include "eval/tables.h"
#include "gen/make.h"
#include "search/control.h"
#include "search/history.h"
#include "search/root.h"
#include "search/tt.h"
#include "uci/uci.h"

char bestMoveText[8] = "0000";
char ponderText[8];
int softStop;
int searchOutput = 1;
// Text of the first move of the line that gave ponderText.
static char ponderParent[8];
// Set when this search has recorded a move in bestMoveText.
static bool moveRecorded;

// Iteration limit that marks an infinite search.
constexpr int INFINITE_ITERATIONS = 100;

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
    if (!searchOutput) return;
    char st[16];
    scoreText(score, st);
    const uint64_t nps = elapsed > 0 ? uint64_t(double(nodeCount) / elapsed) : 0;
    printf("info depth %d time %d nodes %" PRIu64 " score %s nps %" PRIu64 " pv %s\n", iteration,
           int(elapsed * 1000), nodeCount, st, nps, lineText);
    fflush(stdout);
}

int iterate(Position& root, int iterationLimit, double timeGoal) {
    // The search's time counts from here, so that emptying a large table
    // counts against the goal instead of coming on top of it.
    searchStart = readClock(settings.cpu);

    // 1-3. Flags, killers, and the history counters when the table is to be cleared.
    softStop = 0;
    stopFlag = 0;
    infiniteSearch = iterationLimit == INFINITE_ITERATIONS;
    clearKillers();
    if (hashClearPending) resetHistory();

    // 4. The root's material and phase from its pieces.
    root.psq = fullPsq(root);
    root.phase = fullPhase(root);

    // 5. Table: cleared once, then a new generation for every search.
    if (settings.hashMegabytes != 0 && hashTable.buckets) {
        if (hashClearPending) {
            hashClear();
            hashClearPending = 0;
        }
        hashNewSearch();
    }

    // 6. Deadlines.
    hardDeadline = searchStart + 4.0 * timeGoal;
    const double easyLimit = searchStart + 0.064 * timeGoal;
    const double stableLimit = searchStart + 0.65 * timeGoal;
    const double unstableLimit = searchStart + 2.5 * timeGoal;

    // 7. Board and table header in the log.
    printBoard(root);
    logPrintf("DEPTH      TIME         NODES      KNPS    SCORE   PRINCIPAL VARIATION\n");
    logPrintf(
        "-----  --------  ------------  --------  -------   "
        "-------------------------------------------------\n");

    // 8-19. Iterations 1, 2, ... with root depths 3, 5, ...
    ponderText[0] = 0;
    ponderParent[0] = 0;
    moveRecorded = false;
    int score = 0;
    PvLine line;
    line.m[0] = 0;
    char text[LINE_TEXT_SIZE];
    for (int k = 1, depth = 3;; k++, depth += 2) {
        // 9-11. One iteration; an interrupted one is not reported.
        score = searchRoot(root, depth, -INFINITE, INFINITE, line);
        if (line.m[0] != easyMove) easyMove = 0;
        if (stopFlag) break;

        // 12. Elapsed time; a clock running backwards counts as 0.
        double e = readClock(settings.cpu) - searchStart;
        if (e < 0) e = 0;

        // 13-16. Line, ponder move, log row and info line.
        lineToText(line, text);
        if (line.m[0] != 0 && line.m[1] != 0) {
            moveToText(line.m[1], ponderText);
            memcpy(ponderParent, bestMoveText, sizeof ponderParent);
        }
        if (logFile) {
            char row[TABLE_ROW_SIZE];
            tableRow(row, k, e, nodeCount, score, text);
            logPrintf("%s", row);
        }
        printInfo(k, e, score, text);

        // 17. Soft stop: an easy move, a stable best move, or an unstable one past its limit.
        const double now = readClock(settings.cpu);
        if (!softStop &&
            ((k > 6 && easyMove != 0 && now >= easyLimit) || (now > stableLimit && bestChanges == 1) ||
             (now > unstableLimit && bestChanges > 1)))
            softStop = 1;

        // 18. Stop on the soft limit (not while pondering), on a mate, or without a legal move.
        if (softStop && !ponderFlag) break;
        if (score >= MATE_BAND || score <= -MATE_BAND) break;
        if (line.m[0] == 0) break;

        // 19. Iteration limit.
        if (k >= iterationLimit) break;
    }

    // 20. Total time.
    double total = readClock(settings.cpu) - searchStart;
    logPrintf("Total move time %8.1f\n", total > 0 ? total : 0.0);

    // 21. Hold the answer while pondering or in infinite mode; with input at its end
    // neither stop nor ponderhit can come, so that counts as stop.
    if (ponderFlag || iterationLimit == INFINITE_ITERATIONS) {
        for (;;) {
            if (pollInput) uciPoll();
            if (stopFlag || !ponderFlag || !pollInput || inputEnded) break;
            usleep(200);
        }
    }

    // 22. Pawn cache statistics.
    if (logFile) {
        const double rate = pawnProbes ? 100.0 * double(pawnHits) / double(pawnProbes) : 0.0;
        logPrintf("\nEtable statistics: %12" PRIu64 " hits  %12" PRIu64 " probes   Rate = %8.3f percent\n",
                  pawnHits, pawnProbes, rate);
    }

    // A search stopped before its first line holds the move of an earlier
    // search, perhaps of another position: it answers with a legal move instead.
    if (!moveRecorded) {
        const Move m = firstLegalMove(root);
        if (m != 0)
            moveToText(m, bestMoveText);
        else
            strcpy(bestMoveText, "ZZZZ");
    }

    // 23. The answer. The ponder move is the reply in the line of the move
    // reported: after a newer best move (from an interrupted iteration, or a
    // one-move line) the earlier reply may not even be legal, so it is left out.
    if (ponderText[0] && strcmp(ponderParent, bestMoveText) != 0) ponderText[0] = 0;
    if (ponderText[0]) {
        if (searchOutput) printf("bestmove %s ponder %s\n", bestMoveText, ponderText);
        logPrintf("bestmove %s ponder %s\n", bestMoveText, ponderText);
    } else {
        logPrintf("bestmove %s\n", bestMoveText);
        if (searchOutput) printf("bestmove %s\n", bestMoveText);
    }
    fflush(stdout);
    return score;
}
