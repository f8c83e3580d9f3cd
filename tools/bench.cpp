// Bench: searches a fixed list of positions to a fixed depth and prints each
// position's node count, the time, the speed and, last, the total node count,
// which is the engine's signature ("Bench: N"): it changes only when the
// search's behaviour changes, and it is the same for the 64-bit and 32-bit builds.
//
// Every position starts from the same fresh state: a 32 MB table cleared by the
// search (hashClearPending), history counters reset, evaluation and pawn caches
// emptied, killers cleared. So each position's count does not depend on the
// others or on their order.
#include <sys/time.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/clock.h"
#include "base/settings.h"
#include "board/attacks.h"
#include "board/fen.h"
#include "board/keys.h"
#include "eval/evaluate.h"
#include "eval/kpk.h"
#include "eval/pawns.h"
#include "eval/tables.h"
#include "gen/legal.h"
#include "gen/make.h"
#include "search/control.h"
#include "search/iterate.h"
#include "search/report.h"
#include "search/search.h"
#include "search/setup.h"
#include "search/tt.h"
#include "uci/go.h"

namespace {

constexpr int DEFAULT_DEPTH = 10;  // iterations
constexpr int MAX_DEPTH = 60;
constexpr int HASH_MEGABYTES = 32;

// Openings, middle games, endings, checks, promotions, mates and stalemates.
const char* const BENCH_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bqkb1r/pp2pppp/2np1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 2 6",
    "rnbqkb1r/ppp2ppp/4pn2/3p4/3PP3/2N5/PPP2PPP/R1BQKBNR w KQkq - 2 4",
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2NBPN2/PP3PPP/R1BQ1RK1 w - - 0 8",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPBN1PP1/R1BQR1K1 w - - 0 13",
    "2rq1rk1/pp1bppbp/3p1np1/8/2BNP3/2N1BP2/PPPQ2PP/2KR3R b - - 0 12",
    "r3k2r/pbpnqpp1/1p2p2p/3p4/2PP4/2NBPN2/PP1Q1PPP/R3K2R w KQkq - 0 11",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 6 5",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3",
    "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1",
    "4k3/7r/8/3PK3/8/8/8/5R2 w - - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "8/8/8/2k5/8/8/8/3QK3 w - - 0 1",
    "8/8/8/3k4/8/8/8/R3K3 w - - 0 1",
    "8/5pk1/6p1/4P2p/5P1P/6K1/8/8 w - - 0 1",
    "8/5k2/3p1p2/p1pP1P2/P1P3K1/3B4/8/3n4 w - - 0 1",
    "8/P7/8/8/8/8/6kp/K7 w - - 0 1",
    "8/1P4k1/8/8/8/8/5Kp1/8 b - - 0 1",
    "8/8/p1p5/1p5p/1P5p/8/PPP2K1p/4R1rk w - - 0 1",
    "8/8/3k4/3r4/8/8/8/4K2Q w - - 0 1",
    "k7/8/1Q6/8/8/8/8/6K1 w - - 0 1",
    "kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1",
    "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
    "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
};
constexpr int BENCH_COUNT = int(sizeof BENCH_POSITIONS / sizeof BENCH_POSITIONS[0]);

}  // namespace

int main(int argc, char** argv) {
    // 1. Depth in iterations from the command line.
    int depth = DEFAULT_DEPTH;
    if (argc > 2 || (argc == 2 && (atoi(argv[1]) < 1 || atoi(argv[1]) > MAX_DEPTH))) {
        fprintf(stderr, "usage: vesk-bench [DEPTH]   (iterations 1-%d, default %d)\n", MAX_DEPTH, DEFAULT_DEPTH);
        return 2;
    }
    if (argc == 2) depth = atoi(argv[1]);

    // 2. The tables start-up builds, and a 32 MB transposition table.
    initTables();
    settings.hashMegabytes = HASH_MEGABYTES;
    hashTable = hashInit(HASH_MEGABYTES);

    // 3. The searches neither read input nor print their reports.
    control.pollInput = false;
    control.output = false;
    control.ponder = false;

    // 4. Each position from the same fresh state.
    uint64_t total = 0;
    const double start = wallClock();
    for (int i = 0; i < BENCH_COUNT; i++) {
        Position root{};
        readFen(root, BENCH_POSITIONS[i]);
        const char* reason = unsafePositionReason(root);
        if (reason && reason[0]) {
            fprintf(stderr, "position %d refused (%s): %s\n", i + 1, reason, BENCH_POSITIONS[i]);
            return 1;
        }
        hashClearPending = true;
        clearEvalCache();
        clearPawnCache();
        nodeCount = 0;
        iterate(root, depth, LONG_GOAL);
        total += nodeCount;
        printf("Position %2d/%d: %12" PRIu64 " nodes  bestmove %-5s  %s\n", i + 1, BENCH_COUNT, nodeCount,
               bestMoveText, BENCH_POSITIONS[i]);
        fflush(stdout);
    }
    const double elapsed = wallClock() - start;

    // 5. Totals; the signature comes last.
    printf("===========================\n");
    printf("Depth          : %d\n", depth);
    printf("Total time (ms): %.0f\n", elapsed * 1000.0);
    printf("Nodes/second   : %.0f\n", elapsed > 0 ? double(total) / elapsed : 0.0);
    printf("Bench: %" PRIu64 "\n", total);
    return 0;
}
