// Copy-make: incremental state equals the from-scratch state in every node of
// move trees, the special moves, the error paths, and the king-attack tests.
#include "gen/make.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/log.h"
#include "board/attacks.h"
#include "board/bits.h"
#include "board/fen.h"
#include "board/keys.h"
#include "eval/tables.h"
#include "gen/legal.h"
#include "gen/movegen.h"
#include "tests/support.h"

namespace {

// Checks every derived field of pos against its from-scratch value.
void expectConsistent(const Position& pos, const char* where) {
    // Adds the move line to every failure message raised below, so that a fault deep in a tree can
    // be traced to its moves.
    SCOPED_TRACE(where);
    EXPECT_EQ(pos.key, fullKey(pos));
    EXPECT_EQ(pos.pawnKey, fullPawnKey(pos));
    EXPECT_EQ(pos.psq, fullPsq(pos));
    EXPECT_EQ(pos.phase, fullPhase(pos));
    EXPECT_EQ(pos.inCheck, sideInCheck(pos, sideToMove(pos)));
    for (int k = 0; k < 2; ++k) {
        // Collects the type sets seen so far: a square found in two sets fails inside the loop,
        // and a square missing from or extra in index 0 fails after it.
        Bitboard all = 0;
        for (int t = pawn; t <= king; ++t) {
            EXPECT_EQ(all & pos.pieces[k][t], 0u) << "overlapping piece sets";
            all |= pos.pieces[k][t];
        }
        EXPECT_EQ(all, pos.pieces[k][0]);
    }
    EXPECT_EQ(pos.pieces[0][0] & pos.pieces[1][0], 0u);
}

// Walks the legal tree below pos with the search's calling protocol; returns
// the number of failures seen (stops descending after the first).
void walkTree(const Position& pos, int depth, const std::string& line) {
    // HasFailure covers the whole running test, so one failure also ends the trees that follow.
    // Otherwise one wrong state would be reported again in every node below it.
    if (::testing::Test::HasFailure()) return;
    Move moves[MAX_MOVES];
    const int n = genAllMoves(pos, moves);
    const int k = sideToMove(pos);
    for (int i = 0; i < n; ++i) {
        Position child;
        make(pos, child, moves[i]);
        // The generator may give moves that leave the mover's own king attacked. They are dropped
        // here, after make, and so before the child is checked or searched further.
        if (kingAttacked(child, k)) continue;
        // k ^ 1 is the side now to move. The flag has to be set before expectConsistent compares
        // it with sideInCheck, and before the child serves as a parent in the next level.
        child.inCheck = kingAttacked(child, k ^ 1);
        char text[8];
        moveToText(moves[i], text);
        const std::string here = line + " " + text;
        expectConsistent(child, here.c_str());
        // The child points at its parent instead of copying it, so the parent must outlive it;
        // here it lives in a calling frame for the whole walk.
        EXPECT_EQ(child.prev, &pos);
        EXPECT_EQ(child.move, moves[i]);
        EXPECT_EQ(child.ctm, pos.ctm + 1);

        // A null move from a position not in check keeps everything but the turn.
        if (!child.inCheck) {
            // With the side to move in check, passing the turn would leave its king open to
            // capture.
            Position null;
            // Move 0 is the null move. The turn changes and any en passant square is dropped, so
            // the key is compared with a full computation and not with the child's key.
            make(child, null, 0);
            EXPECT_EQ(null.key, fullKey(null)) << here << " null";
            EXPECT_EQ(null.ep, 0u);
            EXPECT_EQ(null.move, 0);
            EXPECT_EQ(null.inCheck, 0);
            EXPECT_EQ(null.touched, child.touched);
            EXPECT_EQ(null.psq, child.psq);
            EXPECT_EQ(null.pawnKey, child.pawnKey);
            for (int c = 0; c < 2; ++c)
                for (int t = 0; t < 7; ++t) EXPECT_EQ(null.pieces[c][t], child.pieces[c][t]);
        }
        if (depth > 1) walkTree(child, depth - 1, here);
    }
}

// A move that cannot be played is reported as a failure, but the function still returns, with next
// zeroed beforehand.
Position after(const Position& pos, const char* text) {
    Position next{};
    EXPECT_EQ(playMoveText(pos, next, text), 1) << text;
    return next;
}

}  // namespace

TEST(Make, IncrementalStateMatchesFullComputationInMoveTrees) {
    struct Tree {
        const char* fen;
        int depth;
    };
    // Between them the trees reach castling on both wings, en passant, promotions with and without
    // capture, and captures on rook squares that end castling rights.
    const Tree trees[] = {
        {"", 3},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 3},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 4},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2},
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 3},
        {"r3k2r/8/8/8/3pPp2/8/8/R3K1RR b KQkq e3 0 1", 3},
    };
    for (const Tree& t : trees) {
        const Position root = positionFromFen(t.fen);
        // The root is checked first, so a fault in reading the FEN is reported as such, and
        // walkTree then returns at once.
        expectConsistent(root, t.fen);
        walkTree(root, t.depth, t.fen);
    }
}

TEST(Make, DoublePushWithoutNeighbourLeavesNoEnPassant) {
    const Position start = positionFromFen("");
    const Position next = after(start, "e2e4");
    // No black pawn stands on d4 or f4 to capture on e3, so the square is not recorded.
    EXPECT_EQ(next.ep, 0u);
    EXPECT_EQ(next.move, makeMove(E2, E4, doublePush));
    // The two [white][0] entries account for the change of turn, and the pawn entries take the
    // pawn off e2 and put it on e4. No en passant term may appear.
    EXPECT_EQ(next.key, start.key ^ pieceKeys[white][0][0] ^ pieceKeys[white][0][1] ^
                            pieceKeys[white][pawn][E2] ^ pieceKeys[white][pawn][E4]);
}

TEST(Make, DoublePushBesideEnemyPawnSetsEnPassantAndNullMoveClearsIt) {
    const Position pos = positionFromFen("4k3/8/8/8/5p2/8/4P3/4K3 w - - 0 1");
    const Position next = after(pos, "e2e4");
    // The black pawn on f4 could capture on e3, so this time the square is recorded.
    EXPECT_EQ(next.ep, bit(E3));
    EXPECT_EQ(next.key, fullKey(next));
    // Given the equality above, this can fail only if epKey(E3) is zero; it shows that the en
    // passant square really changes the key.
    EXPECT_NE(next.key, fullKey(next) ^ epKey(E3));

    Position null;
    make(next, null, 0);
    EXPECT_EQ(null.ep, 0u);
    EXPECT_EQ(null.key, fullKey(null));
    // Passing counts as a turn like any other move, which hands the move to the other side.
    EXPECT_EQ(null.ctm, next.ctm + 1);
    EXPECT_EQ(null.prev, &next);
}

TEST(Make, CastlingMovesTheRookAndUpdatesTheCastlingTerm) {
    struct Case {
        const char* fen;
        Move m;
        int rookFrom, rookTo;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", CASTLE_WK, H1, F1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", CASTLE_WQ, A1, D1},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", CASTLE_BK, H8, F8},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", CASTLE_BQ, A8, D8},
    };
    for (const Case& c : cases) {
        const Position pos = positionFromFen(c.fen);
        const int k = sideToMove(pos);
        Position next;
        make(pos, next, c.m);
        // The exclusive or takes the rook off its corner and the or puts it on its new square; the
        // rook on the other wing must stay where it was.
        EXPECT_EQ(next.pieces[k][rook], (pos.pieces[k][rook] ^ bit(c.rookFrom)) | bit(c.rookTo));
        EXPECT_EQ(next.pieces[k][king], bit(moveTo(c.m)));
        // touched only gains squares. For white's short castling these are e1 and g1 for the king,
        // h1 and f1 for the rook.
        EXPECT_EQ(next.touched,
                  pos.touched | bit(moveFrom(c.m)) | bit(moveTo(c.m)) | bit(c.rookFrom) | bit(c.rookTo));
        // The castling term is worked out from touched: zero while nothing has moved, and non-zero
        // once the king and rook squares are marked. The key check below depends on make applying
        // that change.
        EXPECT_EQ(castleTerm(pos.touched), 0u);
        EXPECT_NE(castleTerm(next.touched), 0u);
        EXPECT_EQ(next.key, fullKey(next));
        EXPECT_EQ(next.pawnKey, fullPawnKey(next));
        EXPECT_EQ(next.psq, fullPsq(next));
    }
}

TEST(Make, EnPassantRemovesThePawnBesideTheOrigin) {
    const Position pos = positionFromFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    // The capture below relies on this square; it is recorded because the pawn on e5 can capture
    // there.
    ASSERT_EQ(pos.ep, bit(D6));
    Position next;
    make(pos, next, makeMove(E5, D6, enPassant));
    // The captured pawn stood on d5, on the rank of the origin and the file of the target, so
    // clearing only the target square d6 would leave it on the board.
    EXPECT_EQ(next.pieces[black][pawn], 0u);
    EXPECT_EQ(next.pieces[white][pawn], bit(D6));
    EXPECT_EQ(next.key, fullKey(next));
    EXPECT_EQ(next.pawnKey, fullPawnKey(next));
}

TEST(Make, CapturePromotionChangesPhaseByBothPieces) {
    const Position pos = positionFromFen("3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1");
    ASSERT_EQ(pos.phase, 2);
    const Position next = after(pos, "e7d8q");
    // The phase gets from 2 to 6 only if make both takes off the captured rook's share and adds
    // the new queen's.
    EXPECT_EQ(next.phase, 6);
    EXPECT_EQ(next.pieces[white][queen], bit(D8));
    EXPECT_EQ(next.pieces[white][pawn], 0u);
    EXPECT_EQ(next.pieces[black][rook], 0u);
    // The queen on d8 stands next to the king on e8.
    EXPECT_EQ(next.inCheck, 1);
    expectConsistent(next, "e7d8q");
}

TEST(Make, NodeCountCountsEveryMake) {
    const Position pos = positionFromFen("");
    // The counter runs on across the whole program, so only the difference is meaningful.
    const uint64_t before = nodeCount;
    Position a, b, c;
    make(pos, a, makeMove(E2, E4, doublePush));
    make(a, b, 0);
    make(b, c, makeMove(E1, E2));  // illegal for black's turn: its king is on e8
    EXPECT_EQ(nodeCount, before + 3);
}

// Logs to a temporary file for the length of a test.
class MakeLog : public TempLogTest {};

TEST_F(MakeLog, MissingMovingPieceIsLoggedAndOnlyPassesTheTurn) {
    const Position pos = positionFromFen("4k3/8/8/3p4/8/8/8/4K3 w - - 0 1");
    Position child;
    // White is to move, but d5 holds a black pawn, so the moving side has no piece on the origin
    // square.
    make(pos, child, makeMove(D5, D4));
    const std::string log = logText();
    // find must return 0, so the report has to be the first thing in the log.
    EXPECT_EQ(log.find("\n ILLEGAL MOVE IN SEARCH\n  move in question: d5d4"), 0u) << log;
    EXPECT_NE(log.find("CTM = 0"), std::string::npos) << log;
    for (int k = 0; k < 2; ++k)
        for (int t = 0; t < 7; ++t) EXPECT_EQ(child.pieces[k][t], pos.pieces[k][t]);
    EXPECT_EQ(child.ctm, pos.ctm + 1);
    EXPECT_EQ(child.touched, pos.touched);
    // The key still has to follow the change of turn, although no piece moved.
    EXPECT_EQ(child.key, fullKey(child));
}

TEST_F(MakeLog, KingCaptureIsLoggedAndCarriedOut) {
    const Position pos = positionFromFen("4k3/8/8/8/8/8/8/4K2r b - - 0 1");
    Position child;
    // Black's rook takes the white king. Unlike a missing moving piece, this is logged and the
    // move is still made.
    make(pos, child, makeMove(H1, E1));
    EXPECT_EQ(logText(), "ERROR: king capture here\n");
    EXPECT_EQ(child.pieces[white][king], 0u);
    EXPECT_EQ(child.pieces[white][0], 0u);
    EXPECT_EQ(child.key, fullKey(child));
    // Both attack tests answer 0 for a side that has no king.
    EXPECT_EQ(kingAttacked(child, white), 0);
    EXPECT_EQ(sideInCheck(child, white), 0);
}

TEST(MakeDeathTest, CapturedPieceMissingFromEveryTypeSetStops) {
    Position pos = positionFromFen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    pos.pieces[black][0] |= bit(A8);  // colour set and type sets disagree
    Position child;
    // EXPECT_DEATH runs the statement in a child process, so the test program itself goes on. The
    // pattern leaves the line number open, so edits to the source do not break it.
    EXPECT_DEATH(make(pos, child, makeMove(A1, A8)), "ty != noPiece, module gen, line [0-9]+, function make");
}

TEST(KingAttacked, SliderChecksNeedAnEmptyLine) {
    struct Case {
        const char* fen;
        int attacked;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/B3K3 b - - 0 1", 0},     // a1 bishop does not reach e8
        {"4k3/8/8/8/B7/8/8/4K3 b - - 0 1", 1},     // a4-e8 diagonal empty
        {"4k3/3p4/8/8/B7/8/8/4K3 b - - 0 1", 0},   // own pawn on d7 blocks
        {"4k3/3N4/8/8/B7/8/8/4K3 b - - 0 1", 0},   // a white knight on d7 blocks as well
        {"4k3/8/8/8/8/8/8/4R1K1 b - - 0 1", 1},    // rook up the e-file
        {"4k3/8/8/4n3/8/8/8/4R1K1 b - - 0 1", 0},  // blocked by own knight
        {"4k3/8/3N4/8/8/8/8/6K1 b - - 0 1", 1},    // knight d6
        {"4k3/5P2/8/8/8/8/8/6K1 b - - 0 1", 1},    // pawn f7
        {"4k3/4P3/8/8/8/8/8/6K1 b - - 0 1", 0},    // pawn e7 in front does not attack
        {"8/8/8/8/8/8/3p4/4K2k w - - 0 1", 1},     // black pawn d2 attacks e1
        {"8/8/8/8/8/8/4p3/4K2k w - - 0 1", 0},
        {"8/8/8/8/8/8/8/p3K2k w - - 0 1", 0},   // a-file pawn does not wrap to h-file
        {"8/8/8/8/8/8/8/4Kk2 w - - 0 1", 1},    // adjacent kings
        {"4k3/8/8/8/Q7/8/8/4K3 b - - 0 1", 1},  // queen on a diagonal
        {"4k3/8/8/8/8/8/8/Q3K3 b - - 0 1", 0},
    };
    for (const Case& c : cases) {
        const Position pos = positionFromFen(c.fen);
        // The side to move in each FEN selects the king under test. Both functions and the flag
        // stored with the position must give the same answer.
        const int k = sideToMove(pos);
        EXPECT_EQ(kingAttacked(pos, k), c.attacked) << c.fen;
        EXPECT_EQ(sideInCheck(pos, k), c.attacked) << c.fen;
        EXPECT_EQ(pos.inCheck, c.attacked) << c.fen;
    }
}

TEST(AttacksOf, PawnsSlidersAndSteps) {
    const Position pos = positionFromFen("4k3/8/8/8/8/8/P7/R3K2N w - - 0 1");
    const Bitboard a = attacksOf(pos, white);
    // Squares held by White's own pieces count as attacked, so the result also shows which pieces
    // are defended: the rook's line ends on e1 and its file on a2, both included.
    const Bitboard expected = bit(B3)                                            // pawn a2
                              | bit(A2) | bit(B1) | bit(C1) | bit(D1) | bit(E1)  // rook a1, blockers included
                              | bit(F2) | bit(G3)                                // knight h1
                              | bit(D2) | bit(E2) | bit(F1);                     // king e1 (d1, f2 above)
    EXPECT_EQ(a, expected);
}
