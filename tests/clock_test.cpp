// Time control through the engine program, as a GUI with a strict clock sees
// it: the answer comes before the own clock runs out (a few milliseconds left
// included) and before a movetime has passed, and it is a legal move.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/fen.h"
#include "gen/make.h"
#include "gen/movegen.h"
#include "tests/support.h"

namespace {

double wallClock() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return double(tv.tv_sec) + double(tv.tv_usec) * 1e-6;
}

// Room for the pipes and the scheduler between the GUI's clock and the
// engine's; the sanitizer build is several times slower at everything.
#if defined(__SANITIZE_ADDRESS__)
constexpr double SLACK = 0.08;
#else
constexpr double SLACK = 0.02;
#endif

bool isLegal(const Position& pos, const std::string& text) {
    Move list[MAX_MOVES];
    const int n = genAllMoves(pos, list);
    for (int i = 0; i < n; i++) {
        Position child;
        make(pos, child, list[i]);
        if (kingAttacked(child, sideToMove(pos))) continue;
        char t[8];
        moveToText(list[i], t);
        if (text == t) return true;
    }
    return false;
}

struct Answer {
    std::string move;
    double seconds;
};

// Sends the position, waits until the engine is ready, then times the go command
// from its write to the bestmove line, as a GUI's clock does.
Answer timedGo(ChildProcess& engine, const std::string& fen, const std::string& go) {
    engine.send("position fen " + fen);
    engine.send("isready");
    engine.readUntil("readyok");
    const double start = wallClock();
    engine.send(go);
    auto lines = engine.readUntil("bestmove", 20);
    const double seconds = wallClock() - start;
    if (lines.empty() || lines.back().rfind("bestmove ", 0) != 0) return {"", seconds};
    std::istringstream words(lines.back());
    std::string word, move;
    words >> word >> move;
    return {move, seconds};
}

const char* const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 b - - 0 8",
    "8/5pk1/6p1/3R4/2r5/6P1/5PK1/8 b - - 0 40",
    "8/8/4k3/8/2p5/8/B2K4/8 w - - 0 60",
};

}  // namespace

// With 100, 10 and 1 milliseconds left on the own clock (and no increment, or a
// small one) the answer is a legal move that comes before the clock runs out.
TEST(ClockSafety, ShortClocksAnswerInTime) {
    const struct {
        int ms;
        int inc;
    } clocks[] = {{100, 0}, {10, 0}, {1, 0}, {10, 5}, {1, 50}};
    ChildProcess engine(enginePath());
    for (const char* fen : POSITIONS) {
        const Position root = positionFromFen(fen);
        const bool white = sideToMove(root) == 0;
        for (const auto& c : clocks) {
            const std::string own = std::to_string(c.ms), inc = std::to_string(c.inc);
            const std::string go = white ? "go wtime " + own + " btime 60000 winc " + inc + " binc " + inc
                                         : "go wtime 60000 btime " + own + " winc " + inc + " binc " + inc;
            const Answer a = timedGo(engine, fen, go);
            EXPECT_TRUE(isLegal(root, a.move)) << fen << " / " << go << ": " << a.move;
            EXPECT_LT(a.seconds, c.ms * 0.001 + SLACK) << fen << " / " << go;
        }
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
}

// Moves to go leave the rest of the clock for the moves after this one: one
// move to go with 50 ms left still answers within those 50 ms.
TEST(ClockSafety, MovesToGoAnswerInTime) {
    const struct {
        const char* go;
        double left;
    } cases[] = {{"go wtime 50 btime 50 movestogo 1", 0.05}, {"go wtime 20 btime 20 movestogo 3", 0.02}};
    ChildProcess engine(enginePath());
    for (const char* fen : {POSITIONS[1], POSITIONS[3]}) {
        const Position root = positionFromFen(fen);
        for (const auto& c : cases) {
            const Answer a = timedGo(engine, fen, c.go);
            EXPECT_TRUE(isLegal(root, a.move)) << fen << " / " << c.go;
            EXPECT_LT(a.seconds, c.left + SLACK) << fen << " / " << c.go;
        }
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
}

// go movetime M asks for a search of M milliseconds: the answer comes within M
// (the soft rules may end the search sooner).
TEST(ClockSafety, MovetimeIsAnUpperBound) {
    ChildProcess engine(enginePath());
    for (const char* fen : {POSITIONS[0], POSITIONS[1], POSITIONS[4]}) {
        const Position root = positionFromFen(fen);
        for (int ms : {10, 100, 300}) {
            const std::string go = "go movetime " + std::to_string(ms);
            const Answer a = timedGo(engine, fen, go);
            EXPECT_TRUE(isLegal(root, a.move)) << fen << " / " << go;
            EXPECT_LT(a.seconds, ms * 0.001 + SLACK) << fen << " / " << go;
        }
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
}
