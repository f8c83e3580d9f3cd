// The searches in-process: repetition walk, quiescence, mate and stalemate
// scores, the pruning rules, the ply bound, stopping, the root list, the reports
// and determinism.
#include "search/search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/settings.h"
#include "board/attacks.h"
#include "board/fen.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "gen/history.h"
#include "gen/legal.h"
#include "gen/make.h"
#include "gen/staged.h"
#include "gen/threats.h"
#include "search/control.h"
#include "search/iterate.h"
#include "search/report.h"
#include "search/root.h"
#include "search/tt.h"
#include "tests/support.h"
#include "uci/go.h"

namespace {

const char* const MATE_IN_ONE = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
const char* const CHECKMATED = "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1";
const char* const STALEMATE = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";

// A game line: set-up position, then each move made from the previous record.
struct GameLine {
    GameLine(const char* fen, const std::vector<const char*>& moves) {
        pos[0] = positionFromFen(fen);
        for (const char* m : moves) {
            EXPECT_EQ(playMoveText(pos[top], pos[top + 1], m), 1) << m;
            top++;
        }
    }
    Position& last() { return pos[top]; }
    Position pos[32];
    int top = 0;
};

}  // namespace

// Searches from a clean state: own small table (cleared), caches empty, no
// input polling and no report lines.
class Search : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(hashTable.buckets, nullptr);
        hashClear();
        hashClearPending = true;
        control.pollInput = false;
        control.output = false;
        control.stop = false;
        control.ponder = false;
        clearKillers();
        resetHistory();
        clearEvalCache();
        clearPawnCache();
    }
    // A search of a fixed number of iterations from a fresh table and history.
    int searchIterations(Position& root, int iterations) {
        hashClearPending = true;
        clearEvalCache();
        clearPawnCache();
        return iterate(root, iterations, LONG_GOAL);
    }
    PrivateTable table{4};
    Restore<SearchSettings> keepSettings{searchSettings};
    Restore<SearchControl> keepControl{control};
};

struct WalkCase {
    const char* name;
    int pliesBack;  // the child's key equals the position this many plies before it
    int nullAt;     // plies before the child of a position reached by a null move; 0 none
    bool repeated;
};

// Synthetic chains of keys: compared at even distances up to 40 plies; a null
// move ends the walk, and the position it produced is not itself compared.
TEST(Repetition, WalkOverKeyChains) {
    const WalkCase cases[] = {
        {"two plies back", 2, 0, true},
        {"four plies back", 4, 0, true},
        {"one ply back", 1, 0, false},
        {"three plies back", 3, 0, false},
        {"forty plies back", 40, 0, true},
        {"forty-two plies back", 42, 0, false},
        {"node reached by a null move", 4, 1, false},
        {"null move in between", 4, 3, false},
        {"the earlier position came from a null move", 4, 4, false},
        {"null move beyond the earlier position", 4, 5, true},
    };
    constexpr int N = 50;
    for (const WalkCase& c : cases) {
        Position chain[N + 1] = {};
        for (int i = 0; i <= N; i++) {
            chain[i].key = 1000 + uint64_t(i);
            chain[i].move = i == 0 ? 0 : makeMove(E2, E4);
            chain[i].prev = i == 0 ? nullptr : &chain[i - 1];
        }
        if (c.nullAt) chain[N + 1 - c.nullAt].move = 0;
        Position child{};
        child.prev = &chain[N];
        child.move = makeMove(E2, E4);
        child.key = chain[N + 1 - c.pliesBack].key;
        EXPECT_EQ(isRepetition(child), c.repeated) << c.name;
    }
}

// The walk never compares the position set up by position (its move is 0).
TEST(Repetition, GameLineStopsAtTheSetUpPosition) {
    GameLine game(START_FEN, {"g1f3", "g8f6", "f3g1"});
    Position child;
    ASSERT_EQ(playMoveText(game.last(), child, "f6g8"), 1);
    EXPECT_EQ(child.key, game.pos[0].key);
    EXPECT_FALSE(isRepetition(child));

    GameLine longer(START_FEN, {"g1f3", "g8f6", "f3g1", "f6g8"});
    ASSERT_EQ(playMoveText(longer.last(), child, "g1f3"), 1);
    EXPECT_EQ(child.key, longer.pos[1].key);
    EXPECT_TRUE(isRepetition(child));
}

// A side far behind that can repeat the game's position scores a draw; from
// the same position without the history it is lost.
TEST_F(Search, RepetitionInTheGameHistoryScoresZero) {
    const char* fen = "7k/8/8/q7/r7/8/8/6NK w - - 0 1";
    GameLine game(fen, {"g1f3", "h8g8", "f3g1", "g8h8"});
    EXPECT_EQ(searchIterations(game.last(), 4), 0);
    EXPECT_STREQ(bestMoveText, "g1f3");

    Position fresh = positionFromFen(fen);
    EXPECT_LT(searchIterations(fresh, 4), -500);
}

TEST(Reports, ScoreTexts) {
    const struct {
        int score;
        const char* text;
    } cases[] = {
        {MATE - 1, "mate 1"},     {MATE - 3, "mate 2"}, {MATE - 5, "mate 3"}, {-(MATE - 2), "mate -1"},
        {-(MATE - 4), "mate -2"}, {-MATE, "mate -1"},   {31800, "cp 31800"},  {-31800, "cp -31800"},
        {31801, "mate 100"},      {0, "cp 0"},          {-35, "cp -35"},
    };
    for (const auto& c : cases) {
        char text[16];
        scoreText(c.score, text);
        EXPECT_STREQ(text, c.text) << c.score;
    }
}

TEST(Reports, LineTextRecordsTheFirstMove) {
    PvLine line{};
    line.m[0] = makeMove(E2, E4);
    line.m[1] = makeMove(E7, E8, promoteQueen);
    char text[LINE_TEXT_SIZE];
    lineToText(line, text);
    EXPECT_STREQ(text, "e2e4 e7e8q ");
    EXPECT_STREQ(bestMoveText, "e2e4");

    line.m[0] = 0;
    lineToText(line, text);
    EXPECT_STREQ(text, "");
    EXPECT_STREQ(bestMoveText, "ZZZZ");

    // A full line of 63 moves fits the text.
    for (int i = 0; i < 63; i++) line.m[i] = makeMove(A7, A8, promoteQueen);
    line.m[63] = 0;
    lineToText(line, text);
    EXPECT_EQ(strlen(text), 63u * 6);
}

TEST_F(Search, QuiescenceStandsPatAndLimitsItsDepth) {
    PvLine pv;
    // A quiet position returns its static evaluation.
    Position quiet = positionFromFen(START_FEN);
    EXPECT_EQ(quiesce(quiet, -INFINITE, INFINITE, 0, 1, pv), evaluate(quiet));
    EXPECT_EQ(pv.m[0], 0);

    // A hanging queen is taken, except beyond thirteen quiescence plies.
    Position hanging = positionFromFen("4k3/8/8/3q4/4P3/8/8/R3K3 w - - 0 1");
    const int eval = evaluate(hanging);
    EXPECT_GT(quiesce(hanging, -INFINITE, INFINITE, -24, 1, pv), eval + 500);
    EXPECT_EQ(pv.m[0], makeMove(E4, D5));
    EXPECT_EQ(quiesce(hanging, -INFINITE, INFINITE, -26, 1, pv), eval);

    // In check without a move: mated at this ply, at any quiescence depth.
    Position mated = positionFromFen(CHECKMATED);
    ASSERT_EQ(mated.inCheck, 1);
    EXPECT_EQ(quiesce(mated, -INFINITE, INFINITE, 0, 7, pv), matedIn(7));
    EXPECT_EQ(quiesce(mated, -INFINITE, INFINITE, -30, 7, pv), matedIn(7));

    // A quiet mating check is seen on the first quiescence ply only.
    Position mateInOne = positionFromFen(MATE_IN_ONE);
    EXPECT_EQ(quiesce(mateInOne, -INFINITE, INFINITE, 0, 1, pv), MATE - 2);
    EXPECT_EQ(pv.m[0], makeMove(A1, A8));
    EXPECT_EQ(quiesce(mateInOne, -INFINITE, INFINITE, -2, 1, pv), evaluate(mateInOne));
}

TEST_F(Search, NodesWithoutMovesScoreMateOrStalemate) {
    PvLine pv;
    Position mated = positionFromFen(CHECKMATED);
    Position stalemate = positionFromFen(STALEMATE);
    EXPECT_EQ(searchPv(mated, -INFINITE, INFINITE, 8, 3, pv), matedIn(3));
    EXPECT_EQ(searchZw(mated, 0, 8, 3, pv, 0), matedIn(3));
    EXPECT_EQ(searchPv(stalemate, -INFINITE, INFINITE, 8, 3, pv), 0);
    EXPECT_EQ(searchZw(stalemate, 1, 8, 3, pv, 0), 0);
    EXPECT_EQ(pv.m[0], 0);
}

// At the last ply the tables hold, every search returns the static evaluation;
// a deep search started near it stays inside the per-ply tables.
TEST_F(Search, PlyBoundReturnsTheStaticEvaluation) {
    PvLine pv;
    Position check = positionFromFen("4k3/8/8/8/8/8/4r3/4K3 w - - 0 1");
    ASSERT_EQ(check.inCheck, 1);
    const int eval = evaluate(check);
    EXPECT_EQ(searchPv(check, -INFINITE, INFINITE, 12, MAX_PLY - 1, pv), eval);
    EXPECT_EQ(pv.m[0], 0);
    EXPECT_EQ(searchZw(check, 0, 12, MAX_PLY - 1, pv, 0), eval);
    EXPECT_EQ(quiesce(check, -INFINITE, INFINITE, -40, MAX_PLY - 1, pv), eval);

    Position rook = positionFromFen("8/8/8/3k4/8/8/8/R3K3 w - - 0 1");
    const int v = searchPv(rook, -INFINITE, INFINITE, 40, MAX_PLY - 10, pv);
    EXPECT_LT(v > 0 ? v : -v, MATE_BAND);
}

// A stopped search returns 0 at every level and stores nothing.
TEST_F(Search, StoppedSearchReturnsZeroAndStoresNothing) {
    PvLine pv;
    Position root = positionFromFen("r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4");
    control.stop = true;
    EXPECT_EQ(searchPv(root, -INFINITE, INFINITE, 9, 1, pv), 0);
    EXPECT_EQ(searchZw(root, 1, 9, 1, pv, 0), 0);
    EXPECT_EQ(hashProbe(root.key), nullptr);
    control.stop = false;
    EXPECT_GT(searchPv(root, -INFINITE, INFINITE, 3, 1, pv), MATE_BAND);  // Qxf7 mates
    EXPECT_NE(hashProbe(root.key), nullptr);
}

TEST_F(Search, MatesAndPositionsWithoutMoves) {
    const struct {
        const char* fen;
        int score;
        const char* best;
    } cases[] = {
        {MATE_IN_ONE, MATE - 1, "a1a8"},
        {"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", MATE - 3, "a1a6"},
        {CHECKMATED, -MATE, "ZZZZ"},
        {STALEMATE, 0, "ZZZZ"},
    };
    for (const auto& c : cases) {
        Position root = positionFromFen(c.fen);
        EXPECT_EQ(searchIterations(root, 20), c.score) << c.fen;
        EXPECT_STREQ(bestMoveText, c.best) << c.fen;
    }
}

// Iteration 1 orders the list by score; later iterations put the best move first.
TEST_F(Search, RootListOrderAndEasyMove) {
    Position root = positionFromFen("r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/8/PPP2PPP/RNBQKBNR w KQkq - 1 3");
    searchIterations(root, 1);
    ASSERT_GT(rootList.count, 20);
    for (int i = 0; i + 1 < rootList.count; i++)
        EXPECT_GE(rootList.moves[i].score, rootList.moves[i + 1].score) << i;

    searchIterations(root, 5);
    char text[8];
    moveToText(rootList.moves[0].move, text);
    EXPECT_STREQ(text, bestMoveText);

    // A forced move is the easy move; a queen won outright stands out by more than 150.
    Position forced = positionFromFen("k7/8/8/8/8/8/1r6/K7 w - - 0 1");
    searchIterations(forced, 1);
    EXPECT_EQ(rootList.count, 1);
    EXPECT_EQ(rootList.easyMove, makeMove(A1, B2));
    Position winning = positionFromFen("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
    searchIterations(winning, 1);
    EXPECT_EQ(rootList.easyMove, makeMove(E4, D5));
    Position start = positionFromFen(START_FEN);
    searchIterations(start, 1);
    EXPECT_EQ(rootList.easyMove, 0);
}

// The same search from the same state visits the same nodes and answers alike.
TEST_F(Search, SameSearchSameNodes) {
    Position root = positionFromFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const int first = searchIterations(root, 6);
    const uint64_t nodes = nodeCount;
    const std::string best = bestMoveText;
    EXPECT_EQ(searchIterations(root, 6), first);
    EXPECT_EQ(nodeCount, nodes);
    EXPECT_EQ(best, bestMoveText);
}

namespace {

// White, a knight against queen and rook, is lost unless it can repeat.
const char* const LOST_WITH_KNIGHT = "7k/8/8/q7/r7/8/8/6NK w - - 0 1";

// The best static score over the legal moves of pos, each child judged by
// its own evaluation (what a node one ply before the last must return).
int bestChildEvaluation(const Position& pos, Move& bestMove) {
    MoveGen g;
    Position child;
    initMoveGen(g, pos, pos.inCheck ? GEN_EVASIONS : GEN_ALL, 0, 0, 0);
    int best = -INFINITE;
    bestMove = 0;
    for (Move m; (m = nextMove(g)) != 0;) {
        make(pos, child, m);
        if (kingAttacked(child, sideToMove(pos))) continue;
        const int v = -evaluate(child);
        if (v > best) {
            best = v;
            bestMove = m;
        }
    }
    return best;
}

}  // namespace

// A move back to the position four plies before the child, in the game history
// before the node, scores 0 in both searches; the walk runs before the pruning
// (at depth 7 every quiet move of this lost side is futile, the repeating one
// included). Without the history the same node is lost.
TEST_F(Search, RepetitionFourPliesBackScoresZeroInBothSearches) {
    GameLine game(LOST_WITH_KNIGHT, {"g1f3", "h8g8", "f3g1", "g8h8"});
    Position child;
    make(game.last(), child, makeMove(G1, F3));
    ASSERT_EQ(child.key, game.pos[1].key);

    PvLine pv;
    EXPECT_EQ(searchPv(game.last(), -INFINITE, INFINITE, 7, 1, pv), 0);
    EXPECT_EQ(pv.m[0], makeMove(G1, F3));
    EXPECT_EQ(pv.m[1], 0);
    hashClear();
    EXPECT_EQ(searchZw(game.last(), 0, 7, 1, pv, 0), 0);  // fails high on the repetition
    EXPECT_EQ(pv.m[0], makeMove(G1, F3));
    hashClear();
    EXPECT_EQ(searchZw(game.last(), 1, 7, 1, pv, 0), 0);  // fails low with the draw as best

    Position fresh = positionFromFen(LOST_WITH_KNIGHT);
    hashClear();
    EXPECT_LT(searchPv(fresh, -INFINITE, INFINITE, 7, 1, pv), -500);
}

// A key equal to the position two plies before the child (a synthetic record in
// the game history: the node's parent) is a repetition as well; the same record
// reached by a null move ends the walk before it is compared.
TEST_F(Search, RepetitionTwoPliesBackScoresZeroInBothSearches) {
    Position node = positionFromFen(LOST_WITH_KNIGHT);
    Position child;
    make(node, child, makeMove(G1, F3));
    Position parent{};
    parent.key = child.key;
    parent.move = makeMove(H2, H1);
    node.prev = &parent;
    node.move = makeMove(G2, H1);

    PvLine pv;
    EXPECT_EQ(searchPv(node, -INFINITE, INFINITE, 7, 1, pv), 0);
    EXPECT_EQ(pv.m[0], makeMove(G1, F3));
    hashClear();
    EXPECT_EQ(searchZw(node, 0, 7, 1, pv, 0), 0);
    EXPECT_EQ(pv.m[0], makeMove(G1, F3));

    parent.move = 0;
    hashClear();
    EXPECT_LT(searchPv(node, -INFINITE, INFINITE, 7, 1, pv), -500);
}

// The position set up by position, and a position reached by a null move, end
// the walk and are not themselves compared.
TEST_F(Search, RepetitionWalkStopsAtTheSetUpPositionAndAtNullMoves) {
    PvLine pv;
    // Set up after g1f3: the node's g1f3 gives the set-up position again.
    GameLine setUp("7k/8/8/q7/r7/5N2/8/7K b - - 1 1", {"h8g8", "f3g1", "g8h8"});
    Position child;
    make(setUp.last(), child, makeMove(G1, F3));
    ASSERT_EQ(child.key, setUp.pos[0].key);
    EXPECT_LT(searchPv(setUp.last(), -INFINITE, INFINITE, 7, 1, pv), -500);

    // g1f3, two null moves, h8g8 f3g1 g8h8: the earlier occurrence four plies back
    // came from a null move, the one behind it is out of reach.
    Position chain[7];
    chain[0] = positionFromFen(LOST_WITH_KNIGHT);
    ASSERT_EQ(playMoveText(chain[0], chain[1], "g1f3"), 1);
    make(chain[1], chain[2], 0);
    make(chain[2], chain[3], 0);
    ASSERT_EQ(chain[3].key, chain[1].key);
    ASSERT_EQ(playMoveText(chain[3], chain[4], "h8g8"), 1);
    ASSERT_EQ(playMoveText(chain[4], chain[5], "f3g1"), 1);
    ASSERT_EQ(playMoveText(chain[5], chain[6], "g8h8"), 1);
    make(chain[6], child, makeMove(G1, F3));
    ASSERT_EQ(child.key, chain[3].key);
    EXPECT_FALSE(isRepetition(child));
    hashClear();
    EXPECT_LT(searchPv(chain[6], -INFINITE, INFINITE, 7, 1, pv), -500);
}

// One ply before the last, every child returns its static evaluation, so the
// node scores the best of them (in check and not, with the internal iterative
// deepening and the singular test of a deep PV node running at that ply); the
// killer updates there stay inside the 128-ply tables.
TEST_F(Search, NodeBeforeTheLastPlyScoresItsBestChildEvaluation) {
    PvLine pv;
    const char* const fens[] = {
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "4k3/8/8/8/8/8/4r3/4K3 w - - 0 1",  // in check
    };
    for (const char* fen : fens) {
        Position pos = positionFromFen(fen);
        Move best = 0;
        const int expected = bestChildEvaluation(pos, best);
        hashClear();
        EXPECT_EQ(searchPv(pos, -INFINITE, INFINITE, 14, MAX_PLY - 2, pv), expected) << fen;
        EXPECT_EQ(pv.m[0], best) << fen;
        EXPECT_EQ(pv.m[1], 0) << fen;
        hashClear();
        const int z = searchZw(pos, expected, 14, MAX_PLY - 2, pv, 0);
        EXPECT_LT(z > 0 ? z : -z, MATE_BAND) << fen;
    }
    // Quiescence in check searches every evasion, each child at the last ply.
    Position check = positionFromFen(fens[1]);
    Move best = 0;
    EXPECT_EQ(quiesce(check, -INFINITE, INFINITE, -30, MAX_PLY - 2, pv), bestChildEvaluation(check, best));
    EXPECT_EQ(pv.m[0], best);
}

// A deep search started a few plies before the end never indexes a per-ply
// table past ply 127 (run under the sanitizers) and gives an ordinary score.
TEST_F(Search, DeepSearchNearTheLastPlyStaysInsideTheTables) {
    PvLine pv;
    const char* const fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    for (const char* fen : fens)
        for (int ply = MAX_PLY - 6; ply < MAX_PLY; ply++) {
            Position pos = positionFromFen(fen);
            hashClear();
            const int v = searchPv(pos, -INFINITE, INFINITE, 16, ply, pv);
            EXPECT_LT(v > 0 ? v : -v, MATE_BAND) << fen << " at ply " << ply;
            const int z = searchZw(pos, 0, 16, ply, pv, 0);
            EXPECT_LT(z > 0 ? z : -z, MATE_BAND) << fen << " at ply " << ply;
        }
}

// Every line is at most 63 moves: a move followed by a full child line drops
// the child's last move and keeps slot 63 at 0.
TEST(Lines, CopyLineKeepsSixtyThreeMoves) {
    PvLine child, pv;
    for (int i = 0; i < 63; i++) child.m[i] = makeMove(A2, A3) + i;
    child.m[63] = 0;
    for (int i = 0; i < 64; i++) pv.m[i] = -1;
    copyLine(pv, makeMove(E2, E4), child);
    EXPECT_EQ(pv.m[0], makeMove(E2, E4));
    for (int i = 1; i < 63; i++) EXPECT_EQ(pv.m[i], child.m[i - 1]) << i;
    EXPECT_EQ(pv.m[63], 0);
    static_assert(sizeof(PvLine) == 64 * sizeof(Move), "a line has 64 slots");
}

// Moves searched counts every legal move, also those then cut by the move-count
// limit; so with hd1 (or hd2) below 2 every move of a node can be cut. Such a node
// fails low on its static score, never with -INFINITE (a score its parent would
// take for more than a mate).
TEST_F(Search, EveryMoveCutByTheMoveCountLimitFailsLowOnTheStaticScore) {
    PvLine pv;
    Position kings = positionFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    const int eval = evaluate(kings);
    searchSettings.hd1 = 1;
    EXPECT_EQ(searchZw(kings, eval + 1, 2, 1, pv, 0), eval);
    EXPECT_EQ(searchZw(kings, eval - 5, 2, 1, pv, 0), eval - 6);
    searchSettings.hd1 = 10;
    searchSettings.hd2 = 1;
    hashClear();
    EXPECT_EQ(searchZw(kings, eval + 1, 4, 1, pv, 0), eval);
    searchSettings.hd2 = 14;
    hashClear();
    const int v = searchZw(kings, eval + 1, 4, 1, pv, 0);
    EXPECT_GT(v, -MATE_BAND);
    EXPECT_LT(v, eval + 1);
}

// A PV node never returns the table score; a zero-window node cuts on it. A
// search with an excluded move neither probes nor stores.
TEST_F(Search, TableScoresCutZeroWindowNodesOnly) {
    PvLine pv;
    Position pos = positionFromFen(START_FEN);
    hashStore(pos.key, 100, 1234, BOUND_EXACT, 0);
    EXPECT_EQ(searchZw(pos, 1000, 6, 1, pv, 0), 1234);
    EXPECT_LT(searchPv(pos, -INFINITE, INFINITE, 6, 1, pv), 200);

    hashStore(pos.key, 100, 1234, BOUND_EXACT, 0);
    EXPECT_LT(searchZw(pos, 1000, 6, 1, pv, makeMove(E2, E4)), 1000);
    const HashEntry* e = hashProbe(pos.key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->score, 1234);
    EXPECT_EQ(e->depth, 100);
}

// Quiescence stores at zero-window nodes only: a fail high as a lower bound with
// its move, at depth 0 on the first quiescence ply and -2 below it.
TEST_F(Search, QuiescenceStoresZeroWindowNodesOnly) {
    PvLine pv;
    Position hanging = positionFromFen("4k3/8/8/3q4/4P3/8/8/R3K3 w - - 0 1");
    ASSERT_LT(evaluate(hanging), 1);
    EXPECT_GE(quiesce(hanging, 0, 1, 0, 1, pv), 1);
    const HashEntry* e = hashProbe(hanging.key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->bound, BOUND_LOWER);
    EXPECT_EQ(e->move, makeMove(E4, D5));
    EXPECT_EQ(e->depth, 0);

    hashClear();
    EXPECT_GE(quiesce(hanging, 0, 1, -4, 1, pv), 1);
    e = hashProbe(hanging.key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->depth, -2);

    hashClear();
    EXPECT_GT(quiesce(hanging, -INFINITE, INFINITE, 0, 1, pv), 1);
    EXPECT_EQ(hashProbe(hanging.key), nullptr);
}

namespace {

// Kings only: every move is a quiet king move, none can give check.
const char* const BARE_KINGS = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";

// Score of a zero-window search from a cleared table, and the nodes it made.
int zeroWindow(const Position& pos, int beta, int depth, uint64_t& nodes) {
    PvLine pv;
    hashClear();
    const uint64_t before = nodeCount;
    const int v = searchZw(pos, beta, depth, 1, pv, 0);
    nodes = nodeCount - before;
    return v;
}

}  // namespace

// Beta more than the margin above the static score: below depth 6 the node is
// futile (tactical moves only, none here, so the static score); from depth 6 to
// 11 each quiet move is pruned and the node returns the futility base. With beta
// at the margin itself, and from depth 12 on, the moves are searched.
TEST_F(Search, FutileNodesAndFutilityPrunedMoves) {
    const Position kings = positionFromFen(BARE_KINGS);
    const int eval = evaluate(kings);
    for (int depth = 2; depth <= 11; depth++) {
        const int margin = futilityMargin[depth - 2];
        uint64_t nodes = 0;
        const int v = zeroWindow(kings, eval + margin + 1, depth, nodes);
        if (depth <= 5) {
            EXPECT_EQ(v, eval) << depth;
            EXPECT_EQ(nodes, 0u) << depth;
        } else {
            EXPECT_EQ(v, eval + margin) << depth;
            EXPECT_EQ(nodes, 5u) << depth;  // the five king moves, made and pruned
        }
        zeroWindow(kings, eval + margin, depth, nodes);
        if (depth <= 5) {
            EXPECT_GE(nodes, 5u) << depth;
        } else {
            EXPECT_GT(nodes, 5u) << depth;
        }
    }
    uint64_t nodes = 0;
    zeroWindow(kings, eval + 1000, 12, nodes);
    EXPECT_GT(nodes, 5u);
}

// The static null move returns beta without making a move when the static score
// reaches beta (beta + 16 from depth 4); never with searchSettings.nullMove off, with no bishop, rook
// or queen on the board, with beta beyond the mate bound, or in check.
TEST_F(Search, StaticNullMove) {
    const char* const withBishop = "4k3/pppp4/8/8/8/8/PPPP4/2B1K3 w - - 0 1";
    const char* const pawnsOnly = "4k3/pppp4/8/8/8/8/PPPP4/4K3 w - - 0 1";
    const struct {
        const char* fen;
        int nmpOn;
        int depth;
        int beta;  // over the static score
        bool cut;
    } cases[] = {
        {withBishop, 1, 2, 0, true},   {withBishop, 1, 3, 0, true},    {withBishop, 1, 4, -16, true},
        {withBishop, 1, 5, -16, true}, {withBishop, 1, 4, -15, false}, {withBishop, 1, 5, 0, false},
        {withBishop, 1, 3, 1, false},  {withBishop, 0, 3, 0, false},   {withBishop, 0, 4, -100, false},
        {pawnsOnly, 1, 3, 0, false},
    };
    for (const auto& c : cases) {
        const Position pos = positionFromFen(c.fen);
        ASSERT_EQ(threatLevel(pos), 0);
        searchSettings.nullMove = c.nmpOn;
        const int beta = evaluate(pos) + c.beta;
        uint64_t nodes = 0;
        const int v = zeroWindow(pos, beta, c.depth, nodes);
        if (c.cut) {
            EXPECT_EQ(v, beta) << c.fen << " depth " << c.depth << " beta " << c.beta;
            EXPECT_EQ(nodes, 0u) << c.fen << " depth " << c.depth << " beta " << c.beta;
        } else {
            EXPECT_GT(nodes, 0u) << c.fen << " nmp " << c.nmpOn << " depth " << c.depth << " beta " << c.beta;
        }
    }
    searchSettings.nullMove = true;

    // Beta at the mate bound still allows it, one beyond does not.
    const Position pos = positionFromFen(withBishop);
    uint64_t nodes = 0;
    EXPECT_EQ(zeroWindow(pos, -MATE_BAND, 3, nodes), -MATE_BAND);
    EXPECT_EQ(nodes, 0u);
    zeroWindow(pos, -MATE_BAND - 1, 3, nodes);
    EXPECT_GT(nodes, 0u);
}

// In check neither the null move (static or searched) nor the futile-node rule
// applies, whatever the static score: the mated side is mated.
TEST_F(Search, NoNullMoveOrFutileNodeInCheck) {
    const Position mated = positionFromFen(CHECKMATED);
    ASSERT_EQ(mated.inCheck, 1);
    const int eval = evaluate(mated);
    const struct {
        int depth;
        int beta;  // over the static score
    } cases[] = {{3, -100}, {5, -100}, {8, -100}, {14, -100}, {2, 200}, {4, 300}};
    for (const auto& c : cases) {
        uint64_t nodes = 0;
        EXPECT_EQ(zeroWindow(mated, eval + c.beta, c.depth, nodes), matedIn(1)) << c.depth;
    }
}

// Razoring below the razor depth, with the static score more than the margin
// under beta, a move leading to the node, no hash move and no own pawn on the
// seventh rank: the quiescence score (here the static score) comes back instead
// of the futility base the unrazored node returns.
TEST_F(Search, Razoring) {
    GameLine blocked("4k3/7b/7P/8/8/8/8/4K3 b - - 0 1", {"e8d8"});
    GameLine seventh("4k2b/7P/8/8/8/8/8/4K3 b - - 0 1", {"e8d8"});
    const Position setUp = positionFromFen("3k4/7b/7P/8/8/8/8/4K3 w - - 1 2");
    ASSERT_EQ(setUp.key, blocked.last().key);
    const struct {
        const char* name;
        const Position* pos;
        int razor;
        int depth;
        int beta;  // over the static score and the razor margin
        bool razored;
    } cases[] = {
        {"depth 6", &blocked.last(), 8, 6, 1, true},
        {"depth 7", &blocked.last(), 8, 7, 1, true},
        {"razoring off", &blocked.last(), 0, 6, 1, false},
        {"depth not below the razor depth", &blocked.last(), 6, 6, 1, false},
        {"static score at the margin", &blocked.last(), 8, 6, 0, false},
        {"position set up without a move", &setUp, 8, 6, 1, false},
        {"pawn on the seventh rank", &seventh.last(), 8, 6, 1, false},
    };
    for (const auto& c : cases) {
        searchSettings.razor = c.razor;
        const int eval = evaluate(*c.pos);
        uint64_t nodes = 0;
        const int v = zeroWindow(*c.pos, eval + razorMargin[c.depth - 2] + c.beta, c.depth, nodes);
        EXPECT_EQ(v, c.razored ? eval : eval + futilityMargin[c.depth - 2]) << c.name;
    }
}

// Delta pruning skips a capture that cannot lift the score to alpha, counting it
// as a node; en passant is prunable (its destination is empty).
TEST_F(Search, DeltaPruningOfEnPassant) {
    const Position pos = positionFromFen("1r2k3/8/8/3pP3/8/8/8/R3K3 w - d6 0 1");
    ASSERT_NE(pos.ep, 0u);
    const Move ep = makeMove(E5, D6, enPassant);
    Position child;
    make(pos, child, ep);
    const int eval = evaluate(pos), captured = -evaluate(child);
    ASSERT_GT(captured, eval + 61);
    const struct {
        int deltaOn;
        int alpha;  // over the static score
        bool pruned;
    } cases[] = {{1, 61, true}, {1, 60, false}, {0, 61, false}};
    for (const auto& c : cases) {
        searchSettings.deltaPruning = c.deltaOn;
        PvLine pv;
        hashClear();
        const uint64_t before = nodeCount;
        const int v = quiesce(pos, eval + c.alpha, INFINITE, -2, 1, pv);
        EXPECT_EQ(nodeCount - before, 1u) << c.alpha;
        EXPECT_EQ(v, c.pruned ? eval : captured) << c.deltaOn << " " << c.alpha;
        EXPECT_EQ(pv.m[0], c.pruned ? 0 : ep) << c.deltaOn << " " << c.alpha;
    }
}

namespace {

// Nodes of a PV search from a table holding only hashMove for pos, with empty
// killers and fresh history, and the singular test from singularFrom on. The
// stored score puts the singular search's beta 50 above the static score, where
// neither the static null move nor the futile-node rule ends it at once.
uint64_t pvNodesWithHashMove(const Position& pos, Move hashMove, int depth, int singularFrom) {
    searchSettings.singularDepth = singularFrom;
    hashClear();
    clearKillers();
    resetHistory();
    hashStore(pos.key, 2, evaluate(pos) + searchSettings.singularMargin + 50, BOUND_EXACT, hashMove);
    PvLine pv;
    const uint64_t before = nodeCount;
    searchPv(pos, -INFINITE, INFINITE, depth, 1, pv);
    return nodeCount - before;
}

}  // namespace

// The singular test runs for the hash move from depth 10 on, and only when step
// 2 granted it no extension (a check, a good capture of a piece): switching the
// test off changes nothing at depth 9 or for such a hash move, and changes the
// search of a quiet one at depth 10.
TEST_F(Search, SingularTestFromDepthTenForAHashMoveWithoutExtension) {
    const char* const rook = "4k3/1p3ppp/8/8/8/8/1P3PPP/R3K3 w - - 0 1";
    const char* const knightToTake = "4k3/1p3ppp/8/n7/8/8/1P3PPP/R3K3 w - - 0 1";
    const struct {
        const char* name;
        const char* fen;
        Move hashMove;
        int depth;
        bool tested;
    } cases[] = {
        {"quiet move at depth 10", rook, makeMove(A1, D1), 10, true},
        {"quiet move at depth 9", rook, makeMove(A1, D1), 9, false},
        {"checking move", rook, makeMove(A1, A8), 10, false},
        {"good capture of a knight", knightToTake, makeMove(A1, A5), 10, false},
    };
    constexpr int OFF = 1000;
    for (const auto& c : cases) {
        const Position pos = positionFromFen(c.fen);
        const uint64_t on = pvNodesWithHashMove(pos, c.hashMove, c.depth, 10);
        const uint64_t off = pvNodesWithHashMove(pos, c.hashMove, c.depth, OFF);
        if (c.tested) {
            EXPECT_NE(on, off) << c.name;
        } else {
            EXPECT_EQ(on, off) << c.name;
        }
    }
}
