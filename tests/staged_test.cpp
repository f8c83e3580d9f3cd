// Staged generator: delivery order of every stage and mode, completeness against
// the full generator over shallow game trees, and the stored-move test.
#include "gen/staged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/fen.h"
#include "gen/history.h"
#include "gen/make.h"
#include "gen/movegen.h"
#include "gen/see.h"
#include "tests/support.h"

namespace {

std::string text(Move m) {
    char buf[8];
    moveToText(m, buf);
    return buf;
}

// A capture (an enemy piece on the destination), en passant or a queen promotion.
bool isCaptureOrQueening(const Position& pos, Move m) {
    const int kind = moveKind(m);
    return kind == enPassant || kind == promoteQueen ||
           (pos.pieces[sideToMove(pos) ^ 1][0] & bit(moveTo(m))) != 0;
}

// "e2e4 e7e5 ..." of a move list.
std::string joined(const std::vector<Move>& moves) {
    std::string s;
    for (Move m : moves) s += (s.empty() ? "" : " ") + text(m);
    return s;
}

// The move of pos whose text is t (all four promotion pieces and castling included).
Move moveOf(const Position& pos, const std::string& t) {
    Move moves[MAX_MOVES];
    const int n = genAllMoves(pos, moves);
    for (int i = 0; i < n; i++)
        if (text(moves[i]) == t) return moves[i];
    ADD_FAILURE() << "no move " << t;
    return 0;
}

// Every move the generator hands out, in order.
std::vector<Move> drain(const Position& pos, int mode, Move hash = 0, Move k1 = 0, Move k2 = 0) {
    MoveGen g;
    initMoveGen(g, pos, GenMode(mode), hash, k1, k2);
    std::vector<Move> out;
    while (Move m = nextMove(g)) {
        out.push_back(m);
        if (out.size() > 600) break;
    }
    return out;
}

bool isLegal(const Position& pos, Move m) {
    Position child;
    make(pos, child, m);
    return !kingAttacked(child, sideToMove(pos));
}

// Sorted legal moves of the search's move set: no under-promotions.
std::vector<Move> legalMoves(const Position& pos) {
    Move moves[MAX_MOVES];
    const int n = genAllMoves(pos, moves);
    std::vector<Move> out;
    for (int i = 0; i < n; i++)
        if (moveKind(moves[i]) <= promoteQueen && isLegal(pos, moves[i])) out.push_back(moves[i]);
    std::sort(out.begin(), out.end());
    return out;
}

// Sorted pseudo-legal moves that a stored move may match: the full list without en passant.
std::vector<Move> storableMoves(const Position& pos) {
    Move moves[MAX_MOVES];
    const int n = genAllMoves(pos, moves);
    std::vector<Move> out;
    for (int i = 0; i < n; i++)
        if (moveKind(moves[i]) != enPassant) out.push_back(moves[i]);
    std::sort(out.begin(), out.end());
    return out;
}

bool contains(const std::vector<Move>& sorted, Move m) {
    return std::binary_search(sorted.begin(), sorted.end(), m);
}

// Zeroed killers and equal history for every move; the process-wide tables come back afterwards.
class StagedTest : public testing::Test {
protected:
    void SetUp() override {
        memcpy(savedCut, cutoffHistory, sizeof savedCut);
        memcpy(savedFail, failHistory, sizeof savedFail);
        resetHistory();
    }
    void TearDown() override {
        memcpy(cutoffHistory, savedCut, sizeof savedCut);
        memcpy(failHistory, savedFail, sizeof savedFail);
    }
    uint64_t savedCut[2][8][64], savedFail[2][8][64];
};

// White: Qd1 Ke1 Nc3 Pa2 Pe4; black: Ke8 Nb5 Pd5 Pe6 Pf6. Nxb5 wins a knight, exd5 is
// even; Nxd5 and Qxd5 lose material to e6xd5.
const char* const ORDER_FEN = "4k3/8/4pp2/1n1p4/4P3/2N5/P7/3QK3 w - - 0 1";

}  // namespace

// Mode 0: quiet hash move, good captures by score, the two killers, quiet moves in
// generation order (equal history), then the losing captures in the order deferred.
TEST_F(StagedTest, NormalModeOrder) {
    const Position pos = positionFromFen(ORDER_FEN);
    const std::vector<Move> got =
        drain(pos, 0, moveOf(pos, "a2a3"), moveOf(pos, "c3e2"), moveOf(pos, "d1d4"));
    EXPECT_EQ(joined(got),
              "a2a3 "                                                         // hash move
              "c3b5 e4d5 "                                                    // captures: 28, 14
              "c3e2 d1d4 "                                                    // killers
              "e4e5 c3b1 c3a4 "                                               // pushes, knight
              "d1e2 d1f3 d1g4 d1h5 d1c2 d1b3 d1a4 d1d2 d1d3 d1a1 d1b1 d1c1 "  // queen by line
              "e1f1 e1d2 e1e2 e1f2 "                                          // king
              "a2a4 "                                                         // double push
              "c3d5 d1d5");                                                   // losing: 12, 6

    // Mode 2 stops after the good captures; the losing ones never come.
    EXPECT_EQ(joined(drain(pos, 2)), "c3b5 e4d5");
    EXPECT_EQ(see(pos, moveOf(pos, "c3d5"), 0), -1);
}

// Stored moves against the stage sequences: a killer that is a losing capture here comes
// as the killer and not again among the losing moves; mode 1 tries no killers and drops
// the losing captures.
TEST_F(StagedTest, StoredMovesAgainstTheStages) {
    const Position pos = positionFromFen(ORDER_FEN);
    EXPECT_EQ(joined(drain(pos, 0, 0, moveOf(pos, "c3d5"))),
              "c3b5 e4d5 "
              "c3d5 "                      // killer
              "a2a3 e4e5 c3b1 c3e2 c3a4 "  // pushes, knight
              "d1e2 d1f3 d1g4 d1h5 d1c2 d1b3 d1a4 d1d2 d1d3 d1d4 d1a1 d1b1 d1c1 "
              "e1f1 e1d2 e1e2 e1f2 "
              "a2a4 "
              "d1d5");
    EXPECT_EQ(joined(drain(pos, 1, moveOf(pos, "a2a3"), moveOf(pos, "c3e2"), moveOf(pos, "d1d4"))),
              "a2a3 c3b5 e4d5 d1e2 d1h5 d1a4");  // hash, captures, queen moves onto the king's lines
}

// Equal history: castling (king side first) before every other quiet move, double pushes last.
TEST_F(StagedTest, EqualHistoryKeepsGenerationOrder) {
    const Position pos = positionFromFen("4k3/8/8/8/8/8/P7/R3K2R w KQ - 0 1");
    EXPECT_EQ(joined(drain(pos, 0)),
              "e1g1 e1c1 a2a3 "
              "a1b1 a1c1 a1d1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 h1f1 h1g1 "
              "e1d1 e1f1 e1d2 e1e2 e1f2 "
              "a2a4");
}

// More than 32 deferred losing captures (the quiet moves are written behind them, however
// many there are): every one still comes, once, after all quiet moves and in the order of
// the capture stage.
TEST_F(StagedTest, ManyLosingCapturesAllComeLast) {
    // Eight queens and eight knights against two ranks of pawns: every capture loses.
    const Position pos = positionFromFen("7k/pppppppp/pppppppp/QQQQQQQQ/NNNNNNNN/8/8/K7 w - - 0 1");
    Move captures[MAX_MOVES];
    const int n = genCaptures(pos, captures);
    ASSERT_GT(n, 32);
    for (int i = 0; i < n; i++) ASSERT_LT(see(pos, captures[i], 0), 0) << text(captures[i]);
    EXPECT_EQ(joined(drain(pos, 0)),
              // quiet: knights, king
              "a4b2 a4c3 b4a2 b4c2 b4d3 c4b2 c4d2 c4a3 c4e3 d4c2 d4e2 d4b3 d4f3 e4d2 e4f2 e4c3 e4g3 "
              "f4e2 f4g2 f4d3 f4h3 g4f2 g4h2 g4e3 h4g2 h4f3 a1b1 a1a2 a1b2 "
              // losing: knights take pawns (12), queens along diagonals, then files (6)
              "a4b6 b4a6 b4c6 c4b6 c4d6 d4c6 d4e6 e4d6 e4f6 f4e6 f4g6 g4f6 g4h6 h4g6 "
              "a5b6 b5c6 b5a6 c5d6 c5b6 d5e6 d5c6 e5f6 e5d6 f5g6 f5e6 g5h6 g5f6 h5g6 "
              "a5a6 b5b6 c5c6 d5d6 e5e6 f5f6 g5g6 h5h6");
    EXPECT_EQ(drain(pos, 2).size(), 0u);
}

// Quiet moves by 2048 * cut / (cut + fail + 1), per side, piece type and destination.
TEST_F(StagedTest, QuietMovesByHistory) {
    const Position pos = positionFromFen(ORDER_FEN);
    struct Counts {
        int piece, to;
        uint64_t cut, fail;
    } counts[] = {
        {knight, A4, 10, 0},  // 1861
        {knight, B1, 1, 0},   // 1024, tied with e1f1 and generated first
        {king, F1, 2, 1},     // 1024
        {queen, D2, 5, 5},    // 930, generated before the king's f2
        {king, F2, 5, 5},     // 930
        {pawn, A3, 0, 1},     // 0; every other counter is 1: 682
    };
    for (auto& c : counts) {
        cutoffHistory[white][c.piece][c.to] = c.cut;
        failHistory[white][c.piece][c.to] = c.fail;
    }
    cutoffHistory[black][queen][E2] = 1000;   // the other side: no effect
    cutoffHistory[white][bishop][H5] = 1000;  // no bishop: no effect on d1h5
    EXPECT_EQ(joined(drain(pos, 0)),
              "c3b5 e4d5 "
              "c3a4 c3b1 e1f1 d1d2 e1f2 "
              "e4e5 c3e2 d1e2 d1f3 d1g4 d1h5 d1c2 d1b3 d1a4 d1d3 d1d4 d1a1 d1b1 d1c1 e1d2 e1e2 a2a4 "
              "a2a3 "
              "c3d5 d1d5");
}

TEST_F(StagedTest, HashAndKillerStages) {
    struct Case {
        const char* fen;
        int mode;
        const char *hash, *k1, *k2;  // move texts, "" for none
        const char* expected;        // the first moves delivered
    } cases[] = {
        // A killer equal to the hash move comes a second time; an unplayable killer is skipped.
        {START_FEN, 0, "g1f3", "g1f3", "", "g1f3 g1f3 a2a3"},
        {START_FEN, 0, "", "g1h3", "b1c3", "g1h3 b1c3 a2a3"},
        // Killers of a sibling: from-square empty (e4e5), path blocked (d1h5).
        {START_FEN, 0, "", "e4e5", "d1h5", "a2a3 b2b3"},
        // Mode 1: the hash move, then captures and checks only.
        {ORDER_FEN, 1, "a2a3", "c3e2", "", "a2a3 c3b5 e4d5"},
    };
    for (auto& c : cases) {
        const Position pos = positionFromFen(c.fen);
        const Position other = positionFromFen("4k3/8/8/8/4P3/8/8/3QK3 w - - 0 1");
        auto stored = [&](const char* t) -> Move {
            if (!*t) return 0;
            Move moves[MAX_MOVES];
            for (const Position* p : {&pos, &other}) {
                const int n = genAllMoves(*p, moves);
                for (int i = 0; i < n; i++)
                    if (text(moves[i]) == t) return moves[i];
            }
            ADD_FAILURE() << "no move " << t;
            return 0;
        };
        const std::vector<Move> got = drain(pos, c.mode, stored(c.hash), stored(c.k1), stored(c.k2));
        const std::string all = joined(got);
        EXPECT_EQ(all.substr(0, strlen(c.expected)), c.expected) << c.fen << " mode " << c.mode;
        if (c.mode == 0) {
            // Every legal move still comes, and only the stated duplicate.
            std::vector<Move> sorted = got;
            std::sort(sorted.begin(), sorted.end());
            sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
            EXPECT_EQ(sorted, legalMoves(pos)) << c.fen;
        }
    }
}

// A hash move stored as en passant is dropped; the capture comes with the others at 14.
TEST_F(StagedTest, EnPassantHashMoveIsIgnored) {
    // gxh3 30, exd6 e.p. 14, Nxd5 12.
    const Position pos = positionFromFen("4k3/8/8/3pP3/1N6/7n/6P1/4K3 w - d6 0 1");
    const Move ep = moveOf(pos, "e5d6");
    ASSERT_EQ(moveKind(ep), enPassant);
    EXPECT_EQ(isPseudoLegal(pos, ep), 0);
    for (int mode : {0, 2}) {
        const std::vector<Move> got = drain(pos, mode, ep);
        ASSERT_GE(got.size(), 3u);
        EXPECT_EQ(joined({got[0], got[1], got[2]}), "g2h3 e5d6 b4d5") << mode;
        EXPECT_EQ(std::count(got.begin(), got.end(), ep), 1) << mode;
    }
}

// Queen promotions score 29998 and skip the exchange test: b7b8q onto a square the
// rook guards still comes in the capture-only mode, ahead of Nxh5 (76).
TEST_F(StagedTest, PromotionsAreNotTestedWithSee) {
    const Position pos = positionFromFen("r3k3/1P6/8/7q/8/6N1/8/4K3 w - - 0 1");
    EXPECT_LT(see(pos, makeMove(B7, B8, normal), 0), 0);
    EXPECT_EQ(joined(drain(pos, 2)), "b7a8q b7b8q g3h5");
}

// Mode 3: captures of the checker by score, the evasion killers (2, 1), the other
// evasions in generation order, then those onto attacked squares (negative see).
TEST_F(StagedTest, EvasionOrder) {
    // White Ke1 in check from Re5; d4xe5 62, Nc4xe5 60; blocks Nc4-e3, Bc2-e4, Rh3-e3.
    const Position pos = positionFromFen("4k3/8/8/4r3/2NP4/7R/2B5/4K3 w - - 0 1");
    ASSERT_EQ(pos.inCheck, 1);
    const Move k1 = moveOf(pos, "h3e3"), k2 = moveOf(pos, "e1d2");
    EXPECT_EQ(joined(drain(pos, 3, 0, k1, k2)),
              "d4e5 c4e5 h3e3 e1d2 e1d1 e1f1 e1f2 c4e3 "
              "e1e2 c2e4");
    // The hash move goes first; killers that are not evasions here change nothing.
    EXPECT_EQ(joined(drain(pos, 3, moveOf(pos, "c4e3"), makeMove(A1, A2), makeMove(H3, H4))),
              "c4e3 d4e5 c4e5 e1d1 e1f1 e1d2 e1f2 h3e3 e1e2 c2e4");

    // A king taking the checking pawn is the lowest capture score (4), above the killers.
    const Position pawnCheck = positionFromFen("4k3/8/8/8/8/8/3p4/4K2R w - - 0 1");
    ASSERT_EQ(pawnCheck.inCheck, 1);
    const std::vector<Move> got = drain(pawnCheck, 3, 0, moveOf(pawnCheck, "e1f2"));
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(text(got[0]), "e1d2");
    EXPECT_EQ(text(got[1]), "e1d2");  // listed by the king moves and by the checker's captures
    EXPECT_EQ(text(got[2]), "e1f2");
}

// The hash move of an evasion node is scored among the evasions: above a promotion
// (30000 against 29998), but as an en-passant capture only 14.
TEST_F(StagedTest, EvasionHashMoveScores) {
    // Kh8 in check from Ra8; c7c8q blocks, Ne6-d8 blocks guarded by c7, Ne6-f8 loses the knight.
    const Position rank = positionFromFen("r6K/2P5/4N3/8/8/8/8/k7 w - - 0 1");
    ASSERT_EQ(rank.inCheck, 1);
    EXPECT_EQ(joined(drain(rank, 3)), "c7c8q h8g7 h8h7 e6d8 h8g8 e6f8");
    EXPECT_EQ(joined(drain(rank, 3, moveOf(rank, "e6d8"))), "e6d8 c7c8q h8g7 h8h7 h8g8 e6f8");

    // Kf4 in check from e5 just arrived; Kxg4 20, dxe6 e.p. 14 (the hash move), Kxe5 4 twice
    // but guarded by the knight.
    const Position ep = positionFromFen("k7/8/8/3Pp3/5Kn1/8/8/8 w - e6 0 1");
    ASSERT_EQ(ep.inCheck, 1);
    EXPECT_EQ(joined(drain(ep, 3, moveOf(ep, "d5e6"))),
              "f4g4 d5e6 f4f3 f4g3 f4e4 f4f5 f4g5 "  // Kxg4, e.p., the safe king moves
              "f4e5 f4e5 f4e3");                     // onto squares the knight guards
}

TEST(StagedPseudoLegal, StoredMoves) {
    struct Case {
        const char* fen;
        Move m;
        int expected;
    } cases[] = {
        {START_FEN, makeMove(E2, E4, doublePush), 1},
        {START_FEN, makeMove(E2, E4, normal), 0},      // a two-square step needs its kind
        {START_FEN, makeMove(E2, E3, doublePush), 0},  // and the kind needs the two squares
        {START_FEN, makeMove(E2, E3), 1},
        {START_FEN, makeMove(G1, F3), 1},
        {START_FEN, makeMove(F1, C4), 0},              // blocked
        {START_FEN, makeMove(E7, E5, doublePush), 0},  // the other side's pawn
        {START_FEN, makeMove(D1, D2), 0},              // onto an own piece
        {START_FEN, CASTLE_WK, 0},
        {START_FEN, makeMove(G1, F3) | (7 << 16), 0},  // stray score bits
        {START_FEN, 0, 0},
        {"4k3/P7/8/8/8/8/8/4K2R w K - 0 1", makeMove(A7, A8, promoteQueen), 1},
        {"4k3/P7/8/8/8/8/8/4K2R w K - 0 1", makeMove(A7, A8, promoteKnight), 1},
        {"4k3/P7/8/8/8/8/8/4K2R w K - 0 1", makeMove(A7, A8), 0},  // a pawn never stays on rank 8
        {"4k3/P7/8/8/8/8/8/4K2R w K - 0 1", makeMove(H1, H3, promoteQueen), 0},  // only pawns promote
        {"4k3/P7/8/8/8/8/8/4K2R w K - 0 1", CASTLE_WK, 1},
        {"4k3/P7/8/8/8/8/8/4K2R w K - 0 1", makeMove(E1, G1), 0},
        {"4k3/P7/8/8/8/8/8/4K2R w K - 0 1", CASTLE_WQ, 0},
        {"4k3/8/8/8/1P5P/8/8/4K3 w - - 0 1", makeMove(B4, B5, promoteQueen), 0},
        {"4k3/8/8/n5p1/7P/8/8/4K3 w - - 0 1", makeMove(H4, G5), 1},
        {"4k3/8/8/n5p1/7P/8/8/4K3 w - - 0 1", makeMove(H4, A5), 0},  // no wrap across the board
        {"4k3/8/8/n5p1/7P/8/8/4K3 w - - 0 1", makeMove(H4, H5, doublePush), 0},
        {"4k3/8/8/n5p1/7P/8/8/4K3 w - - 0 1", makeMove(H4, G5, doublePush), 0},  // no double-push capture
        {"4k3/8/8/8/3pPp2/8/8/4K3 w - - 0 1", makeMove(E4, F4), 0},              // sideways
        {"4k3/8/8/8/3pPp2/8/8/4K3 w - - 0 1", makeMove(E4, D4), 0},
        {"4k3/8/8/8/4P3/3p4/8/4K3 w - - 0 1", makeMove(E4, D3), 0},  // backwards
        {"4k3/8/8/8/4P3/3p4/8/4K3 b - - 0 1", makeMove(D3, E2), 0},  // onto an empty square
        {"4k3/8/8/8/7p/8/8/4K3 b - - 0 1", makeMove(H4, H3), 1},
        {"4k3/8/8/8/7p/8/8/4K3 b - - 0 1", makeMove(H4, H5), 0},  // black pawns go down
    };
    for (auto& c : cases) {
        const Position pos = positionFromFen(c.fen);
        EXPECT_EQ(isPseudoLegal(pos, c.m), c.expected) << c.fen << " " << text(c.m);
    }
}

namespace {

// Walks a game tree and checks every node: the moves of mode 0 (mode 3 in check) are
// exactly the legal moves, whatever hash move and killers a neighbouring node passes;
// isPseudoLegal agrees with the full generator on this node's and its neighbour's moves;
// modes 1 and 2 hand out pseudo-legal moves only, never a losing normal capture.
struct TreeCheck {
    std::vector<Move> previous[8];  // storable moves of the last node seen at each ply
    int nodes = 0;

    void visit(const Position& pos, int ply, int depth) {
        nodes++;
        const std::vector<Move> legal = legalMoves(pos);
        const std::vector<Move> storable = storableMoves(pos);
        // Stored moves never include under-promotions: the search generates none.
        std::vector<Move> before;
        for (Move m : previous[ply])
            if (moveKind(m) <= promoteQueen) before.push_back(m);

        // 1. Stored-move test against the full list, for own and neighbouring moves.
        for (Move m : storable) ASSERT_EQ(isPseudoLegal(pos, m), 1) << text(m);
        for (Move m : previous[ply]) ASSERT_EQ(isPseudoLegal(pos, m), int(contains(storable, m))) << text(m);

        // 2. Completeness with several hash move and killer choices.
        const int mode = pos.inCheck ? 3 : 0;
        const Move choices[][3] = {
            {0, 0, 0},
            {before.empty() ? 0 : before[nodes % before.size()], before.size() > 1 ? before[1] : 0,
             before.size() > 2 ? before[before.size() - 1] : 0},
            {legal.empty() ? 0 : legal[nodes % legal.size()], legal.empty() ? 0 : legal[0],
             before.empty() ? 0 : before[0]},
        };
        for (auto& c : choices) {
            std::vector<Move> got = drain(pos, mode, c[0], c[1], c[2]);
            if (mode == 0 && c[0] && isPseudoLegal(pos, c[0])) {
                ASSERT_EQ(got[0], c[0]);
            }
            if (mode == 0 && !c[0] && !c[1] && !c[2]) {
                // Nothing can come twice without stored moves outside check.
                std::vector<Move> s = got;
                std::sort(s.begin(), s.end());
                ASSERT_EQ(std::adjacent_find(s.begin(), s.end()), s.end()) << joined(got);
            }
            std::vector<Move> legalGot;
            for (Move m : got) {
                ASSERT_EQ(m & ~0xffff, 0);
                if (isLegal(pos, m)) legalGot.push_back(m);
            }
            std::sort(legalGot.begin(), legalGot.end());
            legalGot.erase(std::unique(legalGot.begin(), legalGot.end()), legalGot.end());
            ASSERT_EQ(legalGot, legal) << "mode " << mode << " hash " << text(c[0]);
        }

        // 3. Tactical modes: pseudo-legal moves only; no losing normal capture.
        if (!pos.inCheck) {
            for (int m2 : {1, 2}) {
                const Move hash = legal.empty() ? 0 : legal[nodes % legal.size()];
                std::vector<Move> got = drain(pos, m2, hash);
                for (size_t i = 0; i < got.size(); i++) {
                    const Move m = got[i];
                    ASSERT_TRUE(contains(storable, m) || moveKind(m) == enPassant) << text(m);
                    if (i > 0 || m != hash) {
                        if (moveKind(m) <= doublePush) {
                            ASSERT_GE(see(pos, m, 0), 0) << text(m);
                        }
                        if (m2 == 2) {
                            ASSERT_TRUE(isCaptureOrQueening(pos, m)) << text(m);
                        }
                    }
                }
            }
        }
        previous[ply] = storable;

        if (depth <= 1) return;
        for (Move m : legal) {
            Position child;
            make(pos, child, m);
            child.inCheck = kingAttacked(child, sideToMove(child));
            visit(child, ply + 1, depth - 1);
            if (testing::Test::HasFatalFailure()) return;
        }
    }
};

struct TreeCase {
    const char* fen;
    int depth;  // plies of nodes checked
};

// Names the cases in test listings by their position rather than by their bytes.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.fen << " depth " << c.depth; }

class StagedTree : public testing::TestWithParam<TreeCase> {
protected:
    void SetUp() override {
        memcpy(savedCut, cutoffHistory, sizeof savedCut);
        memcpy(savedFail, failHistory, sizeof savedFail);
        resetHistory();
        cutoffHistory[white][knight][F3] = 40;  // some uneven history
        failHistory[black][pawn][D5] = 90;
    }
    void TearDown() override {
        memcpy(cutoffHistory, savedCut, sizeof savedCut);
        memcpy(failHistory, savedFail, sizeof savedFail);
    }
    uint64_t savedCut[2][8][64], savedFail[2][8][64];
};

}  // namespace

TEST_P(StagedTree, DeliversExactlyTheLegalMoves) {
    TreeCheck check;
    const Position root = positionFromFen(GetParam().fen);
    check.visit(root, 0, GetParam().depth);
    EXPECT_GT(check.nodes, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, StagedTree,
    testing::Values(TreeCase{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3},
                    TreeCase{"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 3},
                    TreeCase{"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 4},
                    TreeCase{"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4},
                    TreeCase{"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3},
                    TreeCase{"8/PPP4k/8/8/8/8/4Kppp/8 w - - 0 1", 4},
                    TreeCase{"4k3/8/8/2pP4/8/8/8/4K2R w K c6 0 1", 4}));

namespace {

// The delivery order written out plainly: every tactical list scored by the table
// (en passant, the hash move, promotions, victim and attacker, the evasion killers),
// stable-sorted by descending score and tested with see when handed out; the quiet
// list scored by history and stable-sorted; tried moves skipped at every delivery.
std::vector<Move> plainOrder(const Position& pos, int mode, Move hash, Move k1, Move k2) {
    static const int stages[4][7] = {{1, 2, 3, 4, 5, 8, 9}, {1, 7, 9}, {1, 2, 9}, {6, 8, 9}};
    const int k = sideToMove(pos);
    std::vector<Move> out, tried, bad;
    auto deliver = [&](const std::vector<std::pair<int, Move>>& scored, bool test) {
        std::vector<std::pair<int, Move>> list = scored;
        std::stable_sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.first > b.first; });
        for (auto& e : list) {
            const Move m = e.second;
            if (std::find(tried.begin(), tried.end(), m) != tried.end()) continue;
            if (test && moveKind(m) <= doublePush && see(pos, m, 0) < 0)
                bad.push_back(m);
            else
                out.push_back(m);
        }
    };
    for (int i = 0; stages[mode][i] != 9; i++) {
        const int stage = stages[mode][i];
        Move moves[MAX_MOVES];
        int n = 0;
        std::vector<std::pair<int, Move>> scored;
        switch (stage) {
            case 1:
            case 3:
            case 4: {
                Move& m = stage == 1 ? hash : stage == 3 ? k1 : k2;
                if (m == 0) break;
                if (moveKind(m) == enPassant) {
                    m = 0;
                    break;
                }
                tried.push_back(m);
                if (isPseudoLegal(pos, m)) out.push_back(m);
                break;
            }
            case 2:
            case 6:
            case 7:
                n = stage == 2   ? genCaptures(pos, moves)
                    : stage == 6 ? genEvasions(pos, moves)
                                 : genChecks(pos, moves);
                for (int j = 0; j < n; j++) {
                    const Move m = moves[j];
                    const int victim = typeAt(pos, k ^ 1, moveTo(m));
                    const int score = moveKind(m) == enPassant ? 14
                                      : m == hash              ? 30000
                                      : isPromotion(m)         ? 29998
                                      : victim                 ? 16 * victim - 2 * typeAt(pos, k, moveFrom(m))
                                      : stage == 6 && m == k1  ? 2
                                      : stage == 6 && m == k2  ? 1
                                                               : 0;
                    scored.push_back({score, m});
                }
                deliver(scored, true);
                break;
            case 5: {
                n = genCastling(pos, k, moves);
                n += genPawnPushes(pos, k, moves + n);
                n += genKnightQuiet(pos, k, moves + n);
                n += genBishopQuiet(pos, k, moves + n);
                n += genRookQuiet(pos, k, moves + n);
                n += genQueenQuiet(pos, k, moves + n);
                n += genKingQuiet(pos, k, moves + n);
                n += genDoublePushes(pos, k, moves + n);
                for (int j = 0; j < n; j++) {
                    const int t = typeAt(pos, k, moveFrom(moves[j])), to = moveTo(moves[j]);
                    const uint64_t c = cutoffHistory[k][t][to], f = failHistory[k][t][to];
                    scored.push_back({int(c * 2048 / (c + f + 1)), moves[j]});
                }
                deliver(scored, false);
                break;
            }
            case 8:
                for (Move m : bad)
                    if (std::find(tried.begin(), tried.end(), m) == tried.end()) out.push_back(m);
                break;
        }
    }
    return out;
}

// Uneven history from a fixed sequence; the process-wide tables come back afterwards.
class StagedOrder : public testing::Test {
protected:
    void SetUp() override {
        memcpy(savedCut, cutoffHistory, sizeof savedCut);
        memcpy(savedFail, failHistory, sizeof savedFail);
        uint32_t x = 12345;
        for (int s = 0; s < 2; s++)
            for (int t = 0; t < 8; t++)
                for (int q = 0; q < 64; q++) {
                    x = x * 1103515245u + 12345u;
                    cutoffHistory[s][t][q] = (x >> 16) % 7 == 0 ? 1 : (x >> 16) % 300;
                    x = x * 1103515245u + 12345u;
                    failHistory[s][t][q] = (x >> 16) % 500;
                }
    }
    void TearDown() override {
        memcpy(cutoffHistory, savedCut, sizeof savedCut);
        memcpy(failHistory, savedFail, sizeof savedFail);
    }
    uint64_t savedCut[2][8][64], savedFail[2][8][64];
};

}  // namespace

// Every mode hands out exactly the plain order, with hash moves and killers taken from
// the node's own moves (captures, quiet moves, en passant) and from its neighbours, in
// every node two plies from tactical positions.
TEST_F(StagedOrder, MatchesThePlainProcedure) {
    const char* const fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "2rq1rk1/pp1bppbp/3p1np1/8/2BNP3/2N1BP2/PPPQ2PP/2KR3R b - - 0 12",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    };
    int nodes = 0;
    std::vector<Move> neighbour;
    auto check = [&](const Position& pos) {
        nodes++;
        Move moves[MAX_MOVES];
        const int n = genAllMoves(pos, moves);
        std::vector<Move> own;
        for (int i = 0; i < n; i++)
            if (moveKind(moves[i]) <= promoteQueen) own.push_back(moves[i]);
        auto pick = [&](const std::vector<Move>& v, int i) {
            return v.empty() ? 0 : v[(nodes * 7 + i) % v.size()];
        };
        const Move choices[][3] = {
            {0, 0, 0},
            {pick(own, 0), pick(own, 1), pick(own, 2)},
            {pick(own, 3), pick(neighbour, 0), pick(own, 3)},
            {pick(neighbour, 1), pick(own, 4), pick(neighbour, 2)},
        };
        for (int mode = 0; mode < 4; mode++) {
            if ((mode == 3) != (pos.inCheck != 0)) continue;
            for (auto& c : choices) {
                ASSERT_EQ(joined(drain(pos, mode, c[0], c[1], c[2])),
                          joined(plainOrder(pos, mode, c[0], c[1], c[2])))
                    << "mode " << mode << " hash " << text(c[0]) << " killers " << text(c[1]) << " "
                    << text(c[2]);
            }
        }
        neighbour = own;
    };
    for (const char* fen : fens) {
        const Position root = positionFromFen(fen);
        Move first[MAX_MOVES], second[MAX_MOVES];
        const int n1 = genAllMoves(root, first);
        for (int i = 0; i < n1; i++) {
            Position child;
            make(root, child, first[i]);
            if (kingAttacked(child, sideToMove(root))) continue;
            child.inCheck = kingAttacked(child, sideToMove(child));
            check(child);
            const int n2 = genAllMoves(child, second);
            for (int j = 0; j < n2; j++) {
                Position grandchild;
                make(child, grandchild, second[j]);
                if (kingAttacked(grandchild, sideToMove(child))) continue;
                grandchild.inCheck = kingAttacked(grandchild, sideToMove(grandchild));
                check(grandchild);
                if (testing::Test::HasFatalFailure()) return;
            }
        }
    }
    EXPECT_GT(nodes, 1000);
}
