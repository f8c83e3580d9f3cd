// The go command's words, the time goals, the checkpoint and the deadlines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/fen.h"
#include "search/control.h"
#include "search/iterate.h"
#include "search/tt.h"
#include "shell/settings.h"
#include "tests/support.h"
#include "uci/go.h"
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
};

}  // namespace

// The first rule that applies decides: infinite, depth, movetime, moves to go, clock.
TEST(GoCommand, TimeGoals) {
    const GoalCase cases[] = {
        {"go", white, 99, 0.005},
        {"go wtime 60000 winc 0", white, 99, 1.5},
        {"go wtime 60000 winc 1000", white, 99, 59.0 / 30 + 0.9},
        {"go wtime 1000 winc 2000", white, 99, 0.2},
        {"go btime 30000 movestogo 10", black, 99, 2.0},
        {"go wtime 30000 movestogo 10", black, 99, 0.005},  // black's clock is empty
        {"go wtime 30000 btime 90000 winc 500 binc 1500", black, 99, 88.5 / 30 + 1.35},
        {"go depth 6 wtime 60000", white, 6, LONG_GOAL},
        {"go wtime 60000 depth 6 movetime 100", white, 6, LONG_GOAL},
        {"go movetime 2000", white, 99, 2.0},
        {"go movetime 2000 movestogo 3 wtime 8000", white, 99, 2.0},
        {"go infinite depth 3", white, 100, LONG_GOAL},
        {"go nodes 1000", white, 99, 0.005},
        {"go searchmoves e2e4 wtime 60000", white, 99, 1.5},
        {"go depth -1 wtime 10000", white, 99, 2.0},
        {"go wtime 1 winc 0", white, 99, 0.005},
        {"go wtime", white, 99, 0.005},                  // missing value: 0
        {"go wtime 60000 winc", white, 99, 1.5},         // missing increment: 0
        {"go depth", white, 99, 0.005},                  // missing depth: the clock rule
        {"go wtime 20000 movestogo -5", white, 99, 0.005},  // no division by zero
    };
    for (const GoalCase& c : cases) {
        Words w(c.line);
        int limit = -1;
        double goal = -1;
        chooseSearch(parseGo(w.list, w.n), c.side, &limit, &goal);
        EXPECT_EQ(limit, c.iterationLimit) << c.line;
        EXPECT_NEAR(goal, c.timeGoal, 1e-12 * (c.timeGoal + 1)) << c.line;
    }
}

TEST(GoCommand, WordsAndValues) {
    Words w("go ponder wtime 12345 btime -1 winc 7 binc 8 movestogo 9 movetime -250 depth 3 infinite");
    const GoParams p = parseGo(w.list, w.n);
    EXPECT_EQ(p.ponder, 1);
    EXPECT_EQ(p.infinite, 1);
    EXPECT_DOUBLE_EQ(p.wtime, 12.345);
    EXPECT_DOUBLE_EQ(p.btime, 18446744073709551615.0 * 0.001);  // a negative clock reads as a huge one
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

class Checkpoint : public ::testing::Test {
protected:
    void SetUp() override {
        pollInput = 0;
        stopFlag = 0;
        ponderFlag = 0;
        pollCounter = 0;
        hardDeadline = 1e18;
    }
    void TearDown() override {
        pollInput = 1;
        stopFlag = 0;
        ponderFlag = 0;
    }
    // Calls checkpoint until the next poll (the 65536th call); true when any call said stop.
    bool runToPoll() {
        bool stop = false;
        for (int i = 0; i < 65536; i++) stop |= checkpoint();
        return stop;
    }
};

TEST_F(Checkpoint, PollsOnceEvery65536Calls) {
    stopFlag = 1;
    for (int i = 0; i < 65535; i++) ASSERT_FALSE(checkpoint()) << i;
    EXPECT_TRUE(checkpoint());
    stopFlag = 0;
    EXPECT_FALSE(runToPoll());
}

TEST_F(Checkpoint, HardDeadlineStopsUnlessPondering) {
    hardDeadline = 0;  // long past
    ponderFlag = 1;
    EXPECT_FALSE(runToPoll());
    EXPECT_EQ(stopFlag, 0);
    ponderFlag = 0;
    EXPECT_TRUE(runToPoll());
    EXPECT_EQ(stopFlag, 1);
}

// iterate fixes the hard limit at four times the goal after the start.
TEST_F(Checkpoint, HardLimitIsFourTimesTheGoal) {
    HashTable saved = hashTable;
    Settings savedSettings = settings;
    hashTable = HashTable{0, 0, 0, nullptr};
    settings.hashMegabytes = 0;
    searchOutput = 0;
    Position root = positionFromFen(START_FEN);
    for (double goal : {0.005, 2.0}) {
        iterate(root, 1, goal);
        EXPECT_NEAR(hardDeadline - searchStart, 4 * goal, 1e-6) << goal;
    }
    searchOutput = 1;
    hashTable = saved;
    settings = savedSettings;
}
