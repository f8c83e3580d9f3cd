// Threat and check tests: threat level, direct checks, threats of the last
// move, connected null-move threats and single-piece attacks.
#include "gen/threats.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support.h"

namespace {

int squareOf(const char* t) { return (t[0] - 'a') + 8 * (t[1] - '1'); }

Move moveOf(const char* text, int kind = normal) {
    return makeMove(squareOf(text), squareOf(text + 2), kind);
}

struct LevelCase {
    const char* fen;
    int expected;
};

TEST(ThreatLevel, MaterialAtRisk) {
    const LevelCase cases[] = {
        // An enemy pawn on its seventh rank wins over everything else.
        {"4k3/8/8/8/8/8/p7/4K3 w - - 0 1", 15},
        {"4k3/8/8/3q4/8/8/p3Q3/4K3 w - - 0 1", 15},
        {"4k3/7P/8/8/8/8/8/4K3 b - - 0 1", 15},
        {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", 0},  // our own pawn
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
        // A knight hanging to a pawn: the threat table values it at 6.
        {"4k3/8/8/4p3/3N4/8/8/4K3 w - - 0 1", 6},
        {"4k3/8/8/4p3/3N4/4P3/8/4K3 w - - 0 1", 5},
        {"4k3/8/8/8/3n4/4P3/8/4K3 b - - 0 1", 6},
        {"4k3/8/8/8/4r3/8/8/4Q1K1 w - - 0 1", 17},
        {"4k3/8/8/8/4r3/8/8/R3Q1K1 w - - 0 1", 12},
        // The rook loses 4, which ends the scan before the hanging knight (6) is seen.
        {"3rk3/8/8/6p1/3R3N/2P5/8/K7 w - - 0 1", 4},
        // With the rook safe the knight is found (defended by the rook: 6 - 1).
        {"4k3/8/8/6p1/3R3N/2P5/8/K7 w - - 0 1", 5},
    };
    for (const LevelCase& c : cases) EXPECT_EQ(threatLevel(positionFromFen(c.fen)), c.expected) << c.fen;
}

struct CheckCase {
    const char* fen;
    Move move;
    int expected;
};

TEST(GivesCheck, DirectChecksOnly) {
    const CheckCase cases[] = {
        {"8/8/3k4/8/4P3/8/8/4K3 w - - 0 1", moveOf("e4e5"), 1},
        {"8/3k4/8/8/4P3/8/8/4K3 w - - 0 1", moveOf("e4e5"), 0},
        {"4k3/8/8/3p4/8/4K3/8/8 b - - 0 1", moveOf("d5d4"), 1},
        {"4k3/8/8/3p4/8/3K4/8/8 b - - 0 1", moveOf("d5d4"), 0},
        {"8/7k/8/8/8/5N2/8/4K3 w - - 0 1", moveOf("f3g5"), 1},
        {"8/6k1/8/8/8/5N2/8/4K3 w - - 0 1", moveOf("f3g5"), 0},
        {"3k4/8/8/8/8/8/8/2B1K3 w - - 0 1", moveOf("c1g5"), 1},
        {"3k4/4p3/8/8/8/8/8/2B1K3 w - - 0 1", moveOf("c1g5"), 0},
        {"7k/8/8/8/8/8/8/R3K3 w - - 0 1", moveOf("a1a8"), 1},
        {"7k/8/8/8/8/8/8/R3K3 w - - 0 1", moveOf("a1a7"), 0},
        {"8/6k1/8/8/8/8/8/3QK3 w - - 0 1", moveOf("d1d4"), 1},
        {"8/6k1/8/8/8/8/8/3QK3 w - - 0 1", moveOf("d1d7"), 1},
        {"8/6k1/8/8/8/8/8/3QK3 w - - 0 1", moveOf("d1d3"), 0},
        {"8/8/8/3k4/8/3K4/8/8 w - - 0 1", moveOf("d3d4"), 1},
        {"8/8/8/3k4/8/8/3K4/8 w - - 0 1", moveOf("d2d3"), 0},
        // Discovered check: the rook's line opens, but that is not seen.
        {"4k3/8/8/8/4B3/8/8/4R1K1 w - - 0 1", moveOf("e4d5"), 0},
        // Sliding away from the king along the line: the old square still blocks.
        {"4k3/8/8/8/8/8/4R3/6K1 w - - 0 1", moveOf("e2e1"), 0},
        // A rook stepping onto the king's open file.
        {"k7/8/8/8/8/8/8/1R2K3 w - - 0 1", moveOf("b1a1"), 1},
        // A promoting pawn is judged as a pawn, not as the new queen.
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", moveOf("e7e8", promoteQueen), 0},
        // Nothing on the from-square, or the opponent's piece there.
        {"8/7k/8/8/8/8/8/4K3 w - - 0 1", moveOf("f3g5"), 0},
        {"8/7k/8/8/8/5n2/8/4K3 w - - 0 1", moveOf("f3g5"), 0},
    };
    for (const CheckCase& c : cases) {
        char text[8];
        snprintf(text, sizeof text, "%04x", c.move);
        EXPECT_EQ(givesCheck(positionFromFen(c.fen), c.move), c.expected) << c.fen << " " << text;
    }
}

struct MoveThreatCase {
    const char* fen;   // the position after the move, the victim to move
    const char* last;  // the move that led to it
    int expected;
};

TEST(MoveThreat, ByMovingPiece) {
    const MoveThreatCase cases[] = {
        // Pawn pushes: 2 for any attacked piece but a pawn, defended or not.
        {"4k3/5p2/4n3/3P4/8/8/8/4K3 b - - 0 1", "d4d5", 2},
        {"4k3/8/4p3/3P4/8/8/8/4K3 b - - 0 1", "d4d5", 0},
        {"8/8/4k3/3P4/8/8/8/4K3 b - - 0 1", "d4d5", 2},
        {"4k3/8/8/8/3p4/2N5/8/4K3 w - - 0 1", "d5d4", 2},
        // King moves never count.
        {"4k3/8/8/8/8/2r5/3K4/8 b - - 0 1", "e1d2", 0},
        // Knights: rooks and queens outright, bishops and pawns by exchange.
        {"4k3/p7/8/1r6/8/2N5/8/4K3 b - - 0 1", "e2c3", 2},
        {"4k3/8/8/1q6/8/2N5/8/4K3 b - - 0 1", "e2c3", 2},
        {"4k3/8/8/1b6/8/2N5/8/4K3 b - - 0 1", "e2c3", 1},
        {"4k3/8/p7/1b6/8/2N5/8/4K3 b - - 0 1", "e2c3", 0},
        {"4k3/8/8/1p6/8/2N5/8/4K3 b - - 0 1", "e2c3", 1},
        {"4k3/8/8/1n6/8/2N5/8/4K3 b - - 0 1", "e2c3", 0},
        // Bishops: rooks and queens on an open diagonal; knights and pawns by exchange.
        {"4k3/8/5r2/8/8/2B5/8/4K3 b - - 0 1", "a1c3", 2},
        {"4k3/8/5q2/8/8/2B5/8/4K3 b - - 0 1", "a1c3", 2},
        {"4k3/8/3p1r2/4p3/8/2B5/8/4K3 b - - 0 1", "a1c3", 0},
        {"4k3/8/5r2/4p3/8/2B5/8/4K3 b - - 0 1", "a1c3", 1},
        {"4k3/8/5n2/8/8/2B5/8/4K3 b - - 0 1", "a1c3", 1},
        {"4k3/8/5b2/8/8/2B5/8/4K3 b - - 0 1", "a1c3", 0},
        // Rooks: queens outright; knights, pawns and bishops by exchange.
        {"4k3/8/2q5/8/8/8/8/2R1K3 b - - 0 1", "a1c1", 2},
        {"4k3/8/2q5/2p5/8/8/8/2R1K3 b - - 0 1", "a1c1", 0},  // blocked; the pawn is defended
        {"4k3/8/8/8/2p5/8/8/2R1K3 b - - 0 1", "a1c1", 1},
        {"4k3/8/2b5/8/8/8/8/2R1K3 b - - 0 1", "a1c1", 1},
        {"4k3/1p6/2b5/8/8/8/8/2R1K3 b - - 0 1", "a1c1", 0},
        {"4k3/8/2r5/8/8/8/8/2R1K3 b - - 0 1", "a1c1", 0},
        // Queens: any piece but a queen (the king included) by exchange.
        {"7k/8/8/8/r7/8/8/4Q1K1 b - - 0 1", "e2e1", 0},
        {"7k/8/8/8/1r6/8/8/4Q1K1 b - - 0 1", "e2e1", 1},
        {"7k/8/8/2p5/1r6/8/8/4Q1K1 b - - 0 1", "e2e1", 0},
        {"7k/8/8/8/1q6/8/8/4Q1K1 b - - 0 1", "e2e1", 0},
        {"4k3/8/8/8/4Q3/8/8/6K1 b - - 0 1", "a4e4", 1},
    };
    for (const MoveThreatCase& c : cases) {
        Position p = positionFromFen(c.fen);
        p.move = moveOf(c.last);
        EXPECT_EQ(moveThreat(p), c.expected) << c.fen << " after " << c.last;
    }
    Position p = positionFromFen("4k3/5p2/4n3/3P4/8/8/8/4K3 b - - 0 1");
    p.move = 0;
    EXPECT_EQ(moveThreat(p), 0);
}

// Positions set up by hand may lack a king: no check can be given, the other tests
// judge the pieces that are there.
TEST(ThreatTests, PositionsWithoutKings) {
    auto withoutKings = [](const char* fen) {
        Position p = positionFromFen(fen);
        for (int k = 0; k < 2; k++) {
            p.pieces[k][0] &= ~p.pieces[k][king];
            p.pieces[k][king] = 0;
        }
        return p;
    };
    EXPECT_EQ(givesCheck(withoutKings("8/8/3k4/8/4P3/8/8/4K3 w - - 0 1"), moveOf("e4e5")), 0);
    EXPECT_EQ(threatLevel(withoutKings("4k3/8/8/4p3/3N4/8/8/4K3 w - - 0 1")), 6);
    Position p = withoutKings("4k3/5p2/4n3/3P4/8/8/8/4K3 b - - 0 1");
    p.move = moveOf("d4d5");
    EXPECT_EQ(moveThreat(p), 2);
}

// pos after white's last move, with its parent linked for the defender test.
class ThreatConnectedTest : public testing::Test {
protected:
    void SetUp() override {
        prev = positionFromFen("4k3/8/2n5/1B6/8/8/8/4RK2 w - - 0 1");
        pos = positionFromFen("4k3/8/2B5/8/8/8/8/4RK2 b - - 0 1");
        pos.prev = &prev;
        pos.move = moveOf("b5c6");
    }
    int connected(const char* threat) { return threatConnected(pos, white, pos.move, moveOf(threat)); }
    Position prev, pos;
};

TEST_F(ThreatConnectedTest, Rules) {
    EXPECT_EQ(threatConnected(pos, white, pos.move, 0), 0);
    // The piece that just moved makes the threat.
    EXPECT_EQ(connected("c6e8"), 1);
    // The threat goes to the square just left.
    EXPECT_EQ(connected("e1b5"), 1);
    // The capture on c6 removed the knight that guarded e7, not e6.
    EXPECT_EQ(connected("e1e7"), 1);
    EXPECT_EQ(connected("e1e6"), 0);
    EXPECT_EQ(connected("f1g2"), 0);
}

TEST_F(ThreatConnectedTest, LineOpenedByLastMove) {
    prev = positionFromFen("r3k3/8/8/8/N7/8/8/R3K3 w - - 0 1");
    auto after = [&](const char* fen, const char* last) {
        pos = positionFromFen(fen);
        pos.prev = &prev;
        pos.move = moveOf(last);
    };
    after("r3k3/8/1N6/8/8/8/8/R3K3 b - - 0 1", "a4b6");
    EXPECT_EQ(connected("a1a8"), 1);
    // A king on the from-square opens no line.
    after("r7/8/1N6/8/8/8/8/K3k3 b - - 0 1", "a4b6");
    EXPECT_EQ(connected("a1a8"), 0);
    // The square left is not between the slider and its target.
    after("r3k3/8/1N6/8/8/8/8/R3K3 b - - 0 1", "c4b6");
    EXPECT_EQ(connected("a1a8"), 0);
    // Without a parent the defender test cannot apply.
    pos.prev = nullptr;
    EXPECT_EQ(connected("a1a8"), 0);
}

struct AttackCase {
    const char* fen;
    int side;
    const char* squares;  // from, to
    int expected;
};

TEST(PieceAttacks, ByPieceType) {
    const AttackCase cases[] = {
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", white, "e4d5", 1},
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", white, "e4e5", 0},
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", white, "e4d3", 0},
        {"4k3/8/8/8/P7/8/8/4K3 w - - 0 1", white, "a4h4", 0},  // no wrap across the edge
        {"4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", black, "d5e4", 1},
        {"4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", black, "d5c6", 0},
        {"4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", white, "d5e4", 0},  // not white's piece
        {"4k3/8/8/8/8/5N2/8/4K3 w - - 0 1", white, "f3e5", 1},
        {"4k3/8/8/8/8/5N2/8/4K3 w - - 0 1", white, "f3f5", 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", white, "e1d2", 1},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", white, "e1e3", 0},
        {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", white, "c1h6", 1},
        {"4k3/8/8/8/8/4p3/8/2B1K3 w - - 0 1", white, "c1h6", 0},
        {"4k3/8/8/8/8/4p3/8/2B1K3 w - - 0 1", white, "c1e3", 1},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", white, "a1a8", 1},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", white, "a1h1", 0},  // blocked by the king
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", white, "a1b2", 0},
        {"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", white, "a1h8", 1},
        {"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", white, "a1a1", 0},
        {"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", white, "b1b8", 0},  // empty square
    };
    for (const AttackCase& c : cases)
        EXPECT_EQ(pieceAttacks(positionFromFen(c.fen), c.side, squareOf(c.squares), squareOf(c.squares + 2)),
                  c.expected)
            << c.fen << " " << c.squares;
}

}  // namespace
