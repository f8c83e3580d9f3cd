// Killer slots and the history counters: updates after a cut-off, ageing, resets.
#include "gen/history.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/settings.h"
#include "board/fen.h"
#include "search/control.h"
#include "search/iterate.h"
#include "search/report.h"
#include "search/tt.h"
#include "tests/support.h"
#include "uci/go.h"

namespace {

// Runs on zeroed tables and puts the process-wide tables back afterwards.
class HistoryTest : public testing::Test {
protected:
    void SetUp() override {
        memcpy(savedCut, cutoffHistory, sizeof savedCut);
        memcpy(savedFail, failHistory, sizeof savedFail);
        memcpy(savedK1, killer1, sizeof savedK1);
        memcpy(savedK2, killer2, sizeof savedK2);
        memcpy(savedE1, evasionKiller1, sizeof savedE1);
        memcpy(savedE2, evasionKiller2, sizeof savedE2);
        memset(cutoffHistory, 0, sizeof cutoffHistory);
        memset(failHistory, 0, sizeof failHistory);
        clearKillers();
    }
    void TearDown() override {
        memcpy(cutoffHistory, savedCut, sizeof savedCut);
        memcpy(failHistory, savedFail, sizeof savedFail);
        memcpy(killer1, savedK1, sizeof savedK1);
        memcpy(killer2, savedK2, sizeof savedK2);
        memcpy(evasionKiller1, savedE1, sizeof savedE1);
        memcpy(evasionKiller2, savedE2, sizeof savedE2);
    }
    uint64_t savedCut[2][8][64], savedFail[2][8][64];
    Move savedK1[MAX_PLY], savedK2[MAX_PLY], savedE1[MAX_PLY], savedE2[MAX_PLY];
};

constexpr Move A = makeMove(G1, F3), B = makeMove(B1, C3), C = makeMove(F1, C4);

}  // namespace

TEST_F(HistoryTest, KillerSlotsAreAMostRecentPairWithoutDuplicates) {
    struct Case {
        Move k1, k2, m, want1, want2;
    } cases[] = {
        {0, 0, A, A, 0},  // first killer of the ply
        {A, B, A, A, B},  // the current killer 1: unchanged
        {A, B, B, B, A},  // the current killer 2: the two swap
        {A, B, C, C, A},  // a new move: killer 2 drops out
    };
    for (bool inCheck : {false, true}) {
        Move* first = inCheck ? evasionKiller1 : killer1;
        Move* second = inCheck ? evasionKiller2 : killer2;
        Move* otherFirst = inCheck ? killer1 : evasionKiller1;
        Move* otherSecond = inCheck ? killer2 : evasionKiller2;
        for (auto& c : cases) {
            clearKillers();
            first[9] = c.k1;
            second[9] = c.k2;
            updateKillers(9, c.m, inCheck);
            EXPECT_EQ(first[9], c.want1) << inCheck;
            EXPECT_EQ(second[9], c.want2) << inCheck;
            EXPECT_EQ(first[8] | second[8] | first[10] | second[10], 0);  // other plies untouched
            EXPECT_EQ(otherFirst[9] | otherSecond[9], 0);                 // the other pair too
        }
    }
    updateKillers(MAX_PLY, A, false);  // beyond the table: ignored
    updateKillers(-1, A, true);
}

TEST_F(HistoryTest, ClearKillersEmptiesEveryPly) {
    for (int ply = 0; ply < MAX_PLY; ply++) {
        updateKillers(ply, A, false);
        updateKillers(ply, B, false);
        updateKillers(ply, C, true);
    }
    clearKillers();
    for (int ply = 0; ply < MAX_PLY; ply++)
        EXPECT_EQ(killer1[ply] | killer2[ply] | evasionKiller1[ply] | evasionKiller2[ply], 0) << ply;
}

// A cut-off by the fifth quiet move: the four before it fail once each.
TEST_F(HistoryTest, CutoffEntryIsTheLastOfTheQuietList) {
    const QuietEntry list[5] = {{knight, F3}, {bishop, C4}, {pawn, E4}, {queen, H5}, {rook, E1}};
    updateHistory(black, list, 5);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(failHistory[black][list[i].piece][list[i].to], 1u) << i;
        EXPECT_EQ(cutoffHistory[black][list[i].piece][list[i].to], 0u) << i;
    }
    EXPECT_EQ(cutoffHistory[black][rook][E1], 1u);
    EXPECT_EQ(failHistory[black][rook][E1], 0u);
    EXPECT_EQ(failHistory[white][knight][F3], 0u);  // only the side that moved

    // An earlier entry of the same piece and square counts as a failure.
    const QuietEntry twice[3] = {{knight, D4}, {bishop, B5}, {knight, D4}};
    updateHistory(white, twice, 3);
    EXPECT_EQ(failHistory[white][knight][D4], 1u);
    EXPECT_EQ(cutoffHistory[white][knight][D4], 1u);
    EXPECT_EQ(failHistory[white][bishop][B5], 1u);

    updateHistory(white, twice, 0);  // an empty list changes nothing
    EXPECT_EQ(cutoffHistory[white][knight][D4], 1u);
}

TEST_F(HistoryTest, AgeingHalvesAndKeepsEveryCounterAtLeastOne) {
    struct Case {
        uint64_t before, after;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {7, 3}, {20001, 10000}};
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        cutoffHistory[i & 1][pawn + i][10 + i] = cases[i].before;
        failHistory[i & 1][king - i][20 + i] = cases[i].before;
    }
    cutoffHistory[0][0][5] = 40;  // type 0 and 7 slots are not part of the tables' use
    failHistory[1][7][5] = 40;
    historyAge();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        EXPECT_EQ(cutoffHistory[i & 1][pawn + i][10 + i], cases[i].after) << cases[i].before;
        EXPECT_EQ(failHistory[i & 1][king - i][20 + i], cases[i].after) << cases[i].before;
    }
    EXPECT_EQ(cutoffHistory[0][0][5], 40u);
    EXPECT_EQ(failHistory[1][7][5], 40u);
}

// Passing 20000 halves both tables once, after the whole update.
TEST_F(HistoryTest, UpdatePassingTheLimitAgesOnce) {
    struct Case {
        uint64_t fail, cut;
        bool aged;
    } cases[] = {
        {0, 20000, true},       // the cut-off counter goes 20000 -> 20001
        {20000, 0, true},       // a failure counter does the same
        {19999, 19999, false},  // 20000 is not beyond the limit
    };
    for (auto& c : cases) {
        memset(cutoffHistory, 0, sizeof cutoffHistory);
        memset(failHistory, 0, sizeof failHistory);
        failHistory[white][knight][F3] = c.fail;
        cutoffHistory[white][bishop][B5] = c.cut;
        cutoffHistory[black][queen][D8] = 9;
        const QuietEntry list[2] = {{knight, F3}, {bishop, B5}};
        updateHistory(white, list, 2);
        auto halved = [](uint64_t x) { return (x < 2 ? 2 : x) / 2; };
        if (c.aged) {
            EXPECT_EQ(failHistory[white][knight][F3], halved(c.fail + 1));
            EXPECT_EQ(cutoffHistory[white][bishop][B5], halved(c.cut + 1));
            EXPECT_EQ(cutoffHistory[black][queen][D8], 4u);
            EXPECT_EQ(failHistory[black][pawn][A2], 1u);
        } else {
            EXPECT_EQ(failHistory[white][knight][F3], c.fail + 1);
            EXPECT_EQ(cutoffHistory[white][bishop][B5], c.cut + 1);
            EXPECT_EQ(cutoffHistory[black][queen][D8], 9u);
            EXPECT_EQ(failHistory[black][pawn][A2], 0u);
        }
    }
}

TEST_F(HistoryTest, ResetLeavesEveryUsedCounterAtOne) {
    cutoffHistory[1][queen][33] = 123456;
    failHistory[0][pawn][8] = 5;
    resetHistory();
    for (int side = 0; side < 2; side++)
        for (int t = pawn; t <= king; t++)
            for (int s = 0; s < 64; s++) {
                ASSERT_EQ(cutoffHistory[side][t][s], 1u);
                ASSERT_EQ(failHistory[side][t][s], 1u);
            }
}

// Search start: the killers of every ply are emptied; the history counters are reset to
// ones only while the table is still to be cleared, which the first search with a table
// ends and a search without a table does not.
TEST_F(HistoryTest, SearchStartClearsKillersAndHistoryOnlyWhilePending) {
    PrivateTable table{1};
    ASSERT_NE(hashTable.buckets, nullptr);
    Restore<SearchControl> keepControl{control};
    control.pollInput = false;
    control.output = false;

    struct Case {
        int megabytes;  // 0: no table
        int pending;
        bool reset;
        int pendingAfter;
    } cases[] = {
        {1, 1, true, 0},   // the first search: history reset, flag cleared
        {1, 0, false, 0},  // later searches: history carries over
        {0, 1, true, 1},   // without a table: reset at every search, flag kept
    };
    for (auto& c : cases) {
        settings.hashMegabytes = c.megabytes;
        hashClearPending = c.pending;
        // Slots and counters that a one-iteration search of the start position never reaches.
        killer1[100] = killer2[100] = makeMove(E2, E4);
        evasionKiller1[MAX_PLY - 1] = evasionKiller2[0] = makeMove(E1, E2);
        cutoffHistory[white][queen][H8] = 12345;
        failHistory[black][king][A1] = 7;
        Position root = positionFromFen(START_FEN);
        iterate(root, 1, LONG_GOAL);
        EXPECT_EQ(killer1[100] | killer2[100] | evasionKiller1[MAX_PLY - 1] | evasionKiller2[0], 0);
        EXPECT_EQ(cutoffHistory[white][queen][H8], c.reset ? 1u : 12345u) << c.megabytes << c.pending;
        EXPECT_EQ(failHistory[black][king][A1], c.reset ? 1u : 7u) << c.megabytes << c.pending;
        EXPECT_EQ(hashClearPending, c.pendingAfter) << c.megabytes << c.pending;
    }
}
