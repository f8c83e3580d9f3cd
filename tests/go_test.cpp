// The go command's words, the time goals, the checkpoint, the deadlines, the
// search's log rows, the bestmove line of a stopped search and the root
// search's fail high.
#include "uci/go.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/settings.h"
#include "base/words.h"
#include "board/attacks.h"
#include "board/fen.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "gen/history.h"
#include "gen/legal.h"
#include "gen/make.h"
#include "search/control.h"
#include "search/iterate.h"
#include "search/report.h"
#include "search/root.h"
#include "search/tt.h"
#include "tests/support.h"
#include "uci/uci.h"

namespace {

// A command line split into words as the command loop splits it.
struct Words {
    explicit Words(const std::string& line) {
        std::snprintf(text, sizeof text, "%s", line.c_str());
        n = splitWords(text, list);
    }
    char text[512];
    char* list[4096];
    int n;
};

struct GoalCase {
    const char* line;
    int side;
    int iterationLimit;
    double timeGoal;
    double timeLimit;  // seconds after the start that the search never passes
};

constexpr double NONE = NO_TIME_LIMIT;

}  // namespace

// The first rule that applies decides: infinite, depth, movetime, moves to go,
// clock. A clock of the side to move limits the search to the time left less
// 50 ms (nothing when less is left), a movetime of M to M less 5 ms (a fifth of
// M when less); with less than 200 ms left the shortest goal is a fortieth of the
// time left instead of 5 ms.
TEST(GoCommand, TimeGoals) {
    const GoalCase cases[] = {
        {"go", white, 99, 0.005, NONE},
        {"go wtime 60000 winc 0", white, 99, 1.5, 59.95},
        {"go wtime 60000 winc 1000", white, 99, 59.0 / 30 + 0.9, 59.95},
        {"go wtime 1000 winc 2000", white, 99, 0.2, 0.95},
        {"go btime 30000 movestogo 10", black, 99, 2.0, 29.95},
        {"go wtime 30000 movestogo 10", black, 99, 0.005, NONE},  // black's clock is not given
        {"go wtime 30000 btime 90000 winc 500 binc 1500", black, 99, 88.5 / 30 + 1.35, 89.95},
        {"go depth 6 wtime 60000", white, 6, LONG_GOAL, NONE},
        {"go wtime 60000 depth 6 movetime 100", white, 6, LONG_GOAL, NONE},
        {"go movetime 2000", white, 99, 2.0, 1.995},
        {"go movetime 2000 movestogo 3 wtime 8000", white, 99, 2.0, 1.995},
        {"go movetime 2000 wtime 1000", white, 99, 2.0, 0.95},  // the clock is shorter
        {"go movetime 10", white, 99, 0.01, 0.008},
        {"go movetime -250", white, 99, -0.25, 0.0},
        {"go infinite depth 3", white, 100, LONG_GOAL, NONE},
        {"go infinite wtime 1000", white, 100, LONG_GOAL, NONE},
        {"go nodes 1000", white, 99, 0.005, NONE},
        {"go searchmoves e2e4 wtime 60000", white, 99, 1.5, 59.95},
        {"go depth -1 wtime 10000", white, 99, 2.0, 9.95},
        {"go wtime 100 btime 100", white, 99, 0.0025, 0.05},
        {"go wtime 100 btime 100 movestogo 1", white, 99, 0.1 / 6, 0.05},
        {"go wtime 40 btime 40 winc 10 binc 10", white, 99, 0.008, 0.0},
        {"go wtime 1 winc 0", white, 99, 0.000025, 0.0},
        {"go wtime", white, 99, 0.0, 0.0},                         // missing value: 0
        {"go wtime 60000 winc", white, 99, 1.5, 59.95},            // missing increment: 0
        {"go depth", white, 99, 0.005, NONE},                      // missing depth: the clock rule
        {"go wtime 20000 movestogo -5", white, 99, 0.005, 19.95},  // no division by zero
        {"go wtime -100 btime -100 winc 2000 binc 2000", white, 99, 0.0, 0.0},  // overdrawn clock: 0
        {"go btime -1 movestogo 3", black, 99, 0.0, 0.0},
    };
    for (const GoalCase& c : cases) {
        Words w(c.line);
        int limit = -1;
        double goal = -1, timeLimit = -1;
        chooseSearch(parseGo(w.list, w.n), c.side, &limit, &goal, &timeLimit);
        EXPECT_EQ(limit, c.iterationLimit) << c.line;
        EXPECT_NEAR(goal, c.timeGoal, 1e-12 * (c.timeGoal + 1)) << c.line;
        EXPECT_NEAR(timeLimit, c.timeLimit, 1e-12 * (c.timeLimit + 1)) << c.line;
    }
}

TEST(GoCommand, WordsAndValues) {
    Words w("go ponder wtime 12345 btime -1 winc 7 binc 8 movestogo 9 movetime -250 depth 3 infinite");
    const GoParams p = parseGo(w.list, w.n);
    EXPECT_EQ(p.ponder, 1);
    EXPECT_EQ(p.infinite, 1);
    EXPECT_DOUBLE_EQ(p.wtime, 12.345);
    EXPECT_EQ(p.btime, 0.0);  // a negative clock reads as an empty one
    EXPECT_DOUBLE_EQ(p.winc, 0.007);
    EXPECT_DOUBLE_EQ(p.binc, 0.008);
    EXPECT_EQ(p.movestogo, 9);
    EXPECT_DOUBLE_EQ(p.movetime, -0.25);
    EXPECT_EQ(p.depth, 3);

    // A value word is consumed even when it looks like a keyword; unknown words are skipped.
    Words v("go wtime infinite mate 3 depth 4x");
    const GoParams q = parseGo(v.list, v.n);
    EXPECT_EQ(q.infinite, 0);
    EXPECT_EQ(q.wtime, 0.0);
    EXPECT_EQ(q.depth, 4);
}

// Rows of the search table in the log; the first is
// 1,500,000 nodes in 2.0 seconds with score 35: 746.3 thousand nodes per
// second (1500 / 2.01) and 0.35 pawns.
TEST(SearchLog, TableRows) {
    const struct {
        int iteration;
        double elapsed;
        uint64_t nodes;
        int score;
        const char* line;
        const char* row;
    } cases[] = {
        {5, 2.0, 1500000, 35, "e2e4 e7e5 ",
         "    5       2.0       1500000     746.3     0.35   e2e4 e7e5 \n"},
        {1, 0.0, 20, -51, "e2e3 ", "    1       0.0            20       2.0    -0.51   e2e3 \n"},
        {12, 75.0, 123456789012ULL, MATE - 1, "a1a8 ",
         "   12      75.0  123456789012  1645871.1   319.99   a1a8 \n"},
        {1, 0.0, 0, -MATE, "", "    1       0.0             0       0.0  -320.00   \n"},
    };
    for (const auto& c : cases) {
        char row[TABLE_ROW_SIZE];
        tableRow(row, c.iteration, c.elapsed, c.nodes, c.score, c.line);
        EXPECT_STREQ(row, c.row);
    }
}

class Checkpoint : public ::testing::Test {
protected:
    void SetUp() override {
        control.pollInput = false;
        control.stop = false;
        control.ponder = false;
        control.pollCounter = 0;
        control.start = readClock(0);
        setDeadlines(LONG_GOAL, NO_TIME_LIMIT);
    }
    // Calls checkpoint until the next poll (the 65536th call); true when any call said stop.
    bool runToPoll() {
        bool stop = false;
        for (int i = 0; i < 65536; i++) stop |= checkpoint();
        return stop;
    }
    Restore<SearchControl> keepControl{control};
    Restore<Settings> keepSettings{settings};
};

// A search without a time limit polls once every 65536 calls, as it always has.
TEST_F(Checkpoint, PollsOnceEvery65536Calls) {
    control.stop = true;
    for (int i = 0; i < 65535; i++) ASSERT_FALSE(checkpoint()) << i;
    EXPECT_TRUE(checkpoint());
    control.stop = false;
    EXPECT_FALSE(runToPoll());
}

TEST_F(Checkpoint, HardDeadlineStopsUnlessPondering) {
    control.hardDeadline = 0;  // long past
    control.ponder = true;
    EXPECT_FALSE(runToPoll());
    EXPECT_FALSE(control.stop);
    control.ponder = false;
    EXPECT_TRUE(runToPoll());
    EXPECT_TRUE(control.stop);
}

// A timed search reads the clock within its first 1024 nodes and then as often
// as the time left needs: on a machine where a node takes 20 us (65536 nodes
// 1.3 s), a limit of 0.2 s is kept to within one poll of 1024 nodes, with the wall
// clock and with the process's CPU clock.
TEST_F(Checkpoint, SlowNodesStopAtTheDeadline) {
    for (int cpu : {0, 1}) {
        settings.cpu = cpu;
        control.stop = false;
        control.start = readClock(cpu);
        setDeadlines(1.0, 0.2);
        const double start = wallClock(), cpuStart = readClock(1);
        long calls = 0;
        for (bool stop = false; !stop && calls < 100000; calls++) {
            for (const double t = wallClock(); wallClock() - t < 20e-6;) {
            }
            stop = checkpoint();
        }
        const double elapsed = cpu ? readClock(1) - cpuStart : wallClock() - start;
        EXPECT_TRUE(control.stop) << cpu;
        // At most one short interval late (its time as measured here), and a little
        // room for the scheduler.
        const double poll = 1024 * elapsed / double(calls);
        EXPECT_LE(elapsed, 0.2 + poll + 0.01) << cpu << ": " << calls << " nodes";
        EXPECT_GE(elapsed, 0.2 - 2 * poll - 0.01) << cpu << ": " << calls << " nodes";
    }
}

// iterate fixes the hard limit at four times the goal after the start, or at
// the time limit when that is sooner.
TEST_F(Checkpoint, HardLimitIsFourTimesTheGoal) {
    Restore<HashTable> keepTable{hashTable};
    hashTable = HashTable{0, 0, 0, nullptr};
    settings.hashMegabytes = 0;
    control.output = false;
    Position root = positionFromFen(START_FEN);
    for (double goal : {0.005, 2.0}) {
        iterate(root, 1, goal);
        EXPECT_NEAR(control.hardDeadline - control.start, 4 * goal, 1e-6) << goal;
        iterate(root, 1, goal, goal);
        EXPECT_NEAR(control.hardDeadline - control.start, goal, 1e-6) << goal;
    }
}

// Through the go command: a bare go gets 0.02 seconds, a movetime M less 5 ms,
// a clock its time left less 50 ms when that is sooner than 4 goals; a depth
// search has no limit worth the name.
TEST_F(Checkpoint, HardLimitOfTheGoWords) {
    Restore<HashTable> keepTable{hashTable};
    hashTable = HashTable{0, 0, 0, nullptr};
    settings.hashMegabytes = 0;
    control.output = false;
    game.stack[0] = positionFromFen(START_FEN);
    game.top = 0;
    const struct {
        const char* line;
        double hardLimit;
    } cases[] = {
        {"go", 0.02},
        {"go movetime 40", 0.035},
        {"go wtime 1000 btime 1000", 0.1},
        {"go wtime 100 btime 100 movestogo 1", 0.05},
        {"go wtime 30 btime 30", 0.0},
        {"go depth 2 movetime 40", 4 * LONG_GOAL},
    };
    for (const auto& c : cases) {
        Words w(c.line);
        goCommand(w.list, w.n, game.stack[game.top]);
        EXPECT_NEAR(control.hardDeadline - control.start, c.hardLimit, 1e-6) << c.line;
    }
}

namespace {

std::vector<std::string> splitText(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Plays the move text from pos into next; false unless it is a legal move there.
bool playLegal(const Position& pos, const std::string& text, Position& next) {
    return playMoveText(pos, next, text.c_str()) == 1 && !kingAttacked(next, sideToMove(pos));
}

}  // namespace

// A pondering search on a fresh 4 MB table whose standard input is a pipe that
// holds "stop": the poll of a chosen checkpoint call reads it, so the search
// ends at the same node every time.
class StopAtCall : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pipe(pipeEnds), 0);
        savedInput = dup(0);
        ASSERT_GE(savedInput, 0);
        ASSERT_EQ(dup2(pipeEnds[0], 0), 0);
        fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
        savedEnded = game.inputEnded;
        game.inputEnded = false;
        ASSERT_NE(hashTable.buckets, nullptr);
        control.pollInput = true;
        control.output = true;
    }
    void TearDown() override {
        dup2(savedInput, 0);
        close(savedInput);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        game.inputEnded = savedEnded;
    }
    // Standard output of the search of root stopped at the poll of checkpoint call `calls`.
    std::string ponderUntilStop(Position& root, uint32_t calls) {
        hashClearPending = true;
        clearEvalCache();
        clearPawnCache();
        EXPECT_EQ(write(pipeEnds[1], "stop\n", 5), 5);
        control.pollCounter = 0x10000u - calls;
        control.ponder = true;
        testing::internal::CaptureStdout();
        iterate(root, 99, 1.0);
        return testing::internal::GetCapturedStdout();
    }
    int pipeEnds[2] = {-1, -1};
    PrivateTable table{4};
    Restore<SearchControl> keepControl{control};
    int savedInput = -1;
    bool savedEnded = false;
};

// A stop can end an iteration after the root search has reported a new best
// move. The ponder move written with it must be a reply from that move's line,
// never the reply an earlier iteration recorded for another move.
TEST_F(StopAtCall, PonderMoveIsAReplyToTheBestMove) {
    Position root = positionFromFen(START_FEN);
    int newBestAtStop = 0;
    for (uint32_t calls = 1000; calls <= 20000; calls += 250) {
        std::istringstream out(ponderUntilStop(root, calls));
        std::vector<std::vector<std::string>> lines;  // pv of each info line, with its depth first
        std::vector<std::string> best;
        for (std::string line; std::getline(out, line);) {
            auto w = splitText(line);
            if (w.size() > 2 && w[0] == "info" && w[1] == "depth") {
                auto pv = std::find(w.begin(), w.end(), "pv");
                std::vector<std::string> entry{w[2]};
                if (pv != w.end()) entry.insert(entry.end(), pv + 1, w.end());
                lines.push_back(entry);
            } else if (!w.empty() && w[0] == "bestmove") {
                best = w;
            }
        }
        ASSERT_GE(best.size(), 2u) << calls;
        ASSERT_FALSE(lines.empty()) << calls;
        Position next, reply;
        ASSERT_TRUE(playLegal(root, best[1], next)) << calls << " " << best[1];
        if (best.size() == 4) {
            EXPECT_EQ(best[2], "ponder");
            EXPECT_TRUE(playLegal(next, best[3], reply)) << calls << " " << best[3];
            bool inALine = false;
            for (const auto& l : lines) inALine |= l.size() > 2 && l[1] == best[1] && l[2] == best[3];
            EXPECT_TRUE(inALine) << calls << ": bestmove " << best[1] << " ponder " << best[3];
        }
        // The case that matters: the last line of the previous depth began with another move.
        const std::string& lastDepth = lines.back()[0];
        for (size_t i = lines.size(); i-- > 0;)
            if (lines[i][0] != lastDepth) {
                newBestAtStop += lines[i].size() > 2 && lines[i][1] != best[1];
                break;
            }
    }
    EXPECT_GT(newBestAtStop, 0) << "no stop came after a change of the best move; choose other calls";
}

// A stop before the first iteration has finished: the answer is a legal move
// of this position, not the move an earlier search left behind (and ZZZZ for a
// position without moves).
TEST_F(StopAtCall, StopBeforeTheFirstLineAnswersALegalMove) {
    Position root = positionFromFen(START_FEN);
    for (uint32_t calls : {1u, 2u, 3u, 10u}) {
        snprintf(bestMoveText, sizeof bestMoveText, "%s", "a1a8");
        const std::string out = ponderUntilStop(root, calls);
        const auto w = splitText(out);
        ASSERT_EQ(w.size(), 2u) << calls << ": " << out;  // no info line, no ponder move
        EXPECT_EQ(w[0], "bestmove");
        Position next;
        EXPECT_TRUE(playLegal(root, w[1], next)) << calls << ": " << out;
    }
    Position mated = positionFromFen("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    snprintf(bestMoveText, sizeof bestMoveText, "%s", "a1a8");
    EXPECT_EQ(ponderUntilStop(mated, 1), "bestmove ZZZZ\n");
}

// Root searches in-process from a fresh 4 MB table, history and caches, without
// input polling and without report lines.
class RootSearch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(hashTable.buckets, nullptr);
        control.pollInput = false;
        control.output = false;
        control.hardDeadline = 1e18;
        control.ponder = false;
    }
    // The state of a new search, then its first iteration (which builds the list).
    void firstIteration(Position& root) {
        hashClear();
        clearKillers();
        resetHistory();
        clearEvalCache();
        clearPawnCache();
        control.stop = false;
        PvLine pv;
        searchRoot(root, 3, -INFINITE, INFINITE, pv);
    }
    PrivateTable table{4};
    Restore<SearchControl> keepControl{control};
};

// A first move that reaches beta ends the iteration at once: its score is the
// result, it is the line, and no other move is searched.
TEST_F(RootSearch, FailHighEndsTheIterationWithItsScore) {
    constexpr int BETA = -300;
    Position root = positionFromFen(START_FEN);

    firstIteration(root);
    const Move first = rootList.moves[0].move;
    const uint64_t afterFirst = nodeCount;
    PvLine pv;
    const int v = searchRoot(root, 5, -INFINITE, BETA, pv);
    const uint64_t failHighNodes = nodeCount - afterFirst;
    EXPECT_GE(v, BETA);
    EXPECT_EQ(pv.m[0], first);
    EXPECT_EQ(rootList.bestChanges, 1);
    EXPECT_EQ(rootList.moves[0].move, first);

    // The same state, and only the first move searched with the iteration's window.
    firstIteration(root);
    ASSERT_EQ(nodeCount, afterFirst);
    ASSERT_EQ(rootList.moves[0].move, first);
    Position child;
    make(root, child, first);
    child.reduced = 0;
    child.inCheck = kingAttacked(child, black);
    ASSERT_EQ(child.inCheck, 0);
    PvLine line;
    EXPECT_EQ(-searchPv(child, -BETA, INFINITE, 5 - 2, 1, line), v);
    EXPECT_EQ(nodeCount - afterFirst, failHighNodes);

    // The full window searches every move.
    firstIteration(root);
    searchRoot(root, 5, -INFINITE, INFINITE, pv);
    EXPECT_GT(nodeCount - afterFirst, failHighNodes);
}
