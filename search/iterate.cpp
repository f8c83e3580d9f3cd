// Iterative deepening: prepares the tables, runs the root search with growing
// depth, reports each iteration, decides when to stop and writes bestmove.
#include "search/iterate.h"

#include <cinttypes>
#include <cstring>

#include "base/clock.h"
#include "base/log.h"
#include "base/settings.h"
#include "board/display.h"
#include "board/fen.h"
#include "eval/pawns.h"
#include "eval/tables.h"
#include "gen/history.h"
#include "gen/make.h"
#include "search/control.h"
#include "search/report.h"
#include "search/root.h"
#include "search/tt.h"

// Iteration limit that marks an infinite search.
constexpr int INFINITE_ITERATIONS = 100;

void clearPendingTables() {
    if (!hashClearPending || settings.hashMegabytes == 0 || !hashTable.buckets) return;
    resetHistory();
    hashClear();
    hashClearPending = false;
}

int iterate(Position& root, int iterationLimit, double timeGoal, double timeLimit) {
    // The search's time counts from here, so that emptying a large table
    // counts against the goal instead of coming on top of it.
    control.start = readClock(settings.cpu);

    // 1. Flags, killers, and the history counters when the table is to be cleared.
    control.softStop = false;
    control.stop = false;
    control.infinite = iterationLimit == INFINITE_ITERATIONS;
    clearKillers();
    if (hashClearPending) resetHistory();

    // 2. The root's material and phase from its pieces.
    root.psq = fullPsq(root);
    root.phase = fullPhase(root);

    // 3. Table: cleared once, then a new generation for every search.
    if (settings.hashMegabytes != 0 && hashTable.buckets) {
        if (hashClearPending) {
            hashClear();
            hashClearPending = false;
        }
        hashNewSearch();
    }

    // 4. Deadlines.
    setDeadlines(timeGoal, timeLimit);
    const double easyLimit = control.start + 0.064 * timeGoal;
    const double stableLimit = control.start + 0.65 * timeGoal;
    const double unstableLimit = control.start + 2.5 * timeGoal;

    // 5. Board and table header in the log.
    printBoard(root);
    logPrintf("DEPTH      TIME         NODES      KNPS    SCORE   PRINCIPAL VARIATION\n");
    logPrintf(
        "-----  --------  ------------  --------  -------   "
        "-------------------------------------------------\n");

    // 6. Iterations 1, 2, ... with root depths 3, 5, ...
    resetReport();
    int score = 0;
    PvLine line;
    line.m[0] = 0;
    char text[LINE_TEXT_SIZE];
    for (int k = 1, depth = 3;; k++, depth += 2) {
        // 7. One iteration; an interrupted one is not reported.
        score = searchRoot(root, depth, -INFINITE, INFINITE, line);
        if (line.m[0] != rootList.easyMove) rootList.easyMove = 0;
        if (control.stop) break;

        // 8. Elapsed time; a clock running backwards counts as 0.
        double e = readClock(settings.cpu) - control.start;
        if (e < 0) e = 0;

        // 9. Line, ponder move, log row and info line.
        lineToText(line, text);
        notePonderMove(line);
        reportIteration(k, e, score, text);

        // 10. Soft stop: an easy move, a stable best move, or an unstable one past its limit.
        const double now = readClock(settings.cpu);
        if (!control.softStop && ((k > 6 && rootList.easyMove != 0 && now >= easyLimit) ||
                                  (now > stableLimit && rootList.bestChanges == 1) ||
                                  (now > unstableLimit && rootList.bestChanges > 1)))
            control.softStop = true;

        // 11. Stop on the soft or the hard limit (not while pondering), on a mate, or
        // without a legal move.
        if (control.softStop && !control.ponder) break;
        if (now >= control.hardDeadline && !control.ponder) break;
        if (score >= MATE_BAND || score <= -MATE_BAND) break;
        if (line.m[0] == 0) break;

        // 12. Iteration limit.
        if (k >= iterationLimit) break;
    }

    // 13. Total time.
    double total = readClock(settings.cpu) - control.start;
    logPrintf("Total move time %8.1f\n", total > 0 ? total : 0.0);

    // 14. Hold the answer while pondering or in infinite mode; with input at its end
    // neither stop nor ponderhit can come, so that counts as stop.
    holdAnswer();

    // 15. Pawn cache statistics.
    if (logFile) {
        const double rate =
            pawnStats.probes ? 100.0 * double(pawnStats.hits) / double(pawnStats.probes) : 0.0;
        logPrintf("\nEtable statistics: %12" PRIu64 " hits  %12" PRIu64 " probes   Rate = %8.3f percent\n",
                  pawnStats.hits, pawnStats.probes, rate);
    }

    // A search stopped before its first line holds the move of an earlier
    // search, perhaps of another position: it answers with a legal move instead.
    if (!moveReported()) {
        const Move m = firstLegalMove(root);
        if (m != 0)
            moveToText(m, bestMoveText);
        else
            strcpy(bestMoveText, "ZZZZ");
    }

    // 16. The answer.
    printBestMove();
    return score;
}
