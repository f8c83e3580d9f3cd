// Static exchange evaluation: values, recapture order, x-rays and stop rules.
#include "gen/see.h"

#include <gtest/gtest.h>

#include <string>

#include "board/attacks.h"
#include "gen/make.h"
#include "gen/movegen.h"
#include "tests/support.h"

namespace {

int squareOf(const char* t) { return (t[0] - 'a') + 8 * (t[1] - '1'); }

Move moveOf(const char* text) { return makeMove(squareOf(text), squareOf(text + 2)); }

// The same position with colours swapped and the board turned upside down.
Position colourFlipped(const Position& p) {
    Position f = p;
    for (int k = 0; k < 2; k++)
        for (int t = 0; t < 7; t++) f.pieces[k][t] = __builtin_bswap64(p.pieces[k ^ 1][t]);
    f.ctm = p.ctm ^ 1;
    return f;
}

Move flippedMove(Move m) { return makeMove(moveFrom(m) ^ 56, moveTo(m) ^ 56); }

// The side not to move is the mover: same position, other side to move.
Position otherSideToMove(const Position& p) {
    Position f = p;
    f.ctm ^= 1;
    return f;
}

struct SeeCase {
    const char* name;
    const char* fen;  // white to move, white makes the move
    const char* move;
    bool threat;  // seeThreat instead of see
    int expected;
};

const SeeCase seeCases[] = {
    {"PawnTakesUndefendedKnight", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", false, 3},
    {"KnightTakesPawnDefendedByPawn", "4k3/8/4p3/3p4/8/2N5/8/4K3 w - - 0 1", "c3d5", false, -2},
    {"QueenTakesPawnDefendedByPawn", "4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", false, -8},
    // The rook behind the queen recaptures the knight.
    {"QueenWithRookBehindTakesPawnDefendedByKnight", "4k3/8/5n2/3p4/8/3Q4/8/3RK3 w - - 0 1", "d3d5", false,
     -5},
    // The rear rook becomes usable once the front rook has moved.
    {"DoubledRooksTakePawnDefendedByKnight", "4k3/8/5n2/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", false, -1},
    {"QuietMoveToUnattackedSquare", "4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "g1f3", false, 0},
    {"KnightMovesIntoPawnAttack", "4k3/8/8/8/4p3/8/8/4K1N1 w - - 0 1", "g1f3", false, -3},
    {"KnightMovesIntoPawnAttackDefended", "4k3/8/8/8/4p3/8/6P1/4K1N1 w - - 0 1", "g1f3", false, -2},
    // The threat table: a pawn attacked by an undefended knight loses 2.
    {"ThreatPawnOwnSquareAttackedByKnight", "4k3/8/5n2/8/4P3/8/8/4K3 w - - 0 1", "e4e4", true, -2},
    {"ThreatKnightOwnSquareAttackedByPawn", "4k3/8/8/4p3/3N4/8/8/4K3 w - - 0 1", "d4d4", true, -6},
    {"ThreatKnightOwnSquareDefendedAttackedByPawn", "4k3/8/8/4p3/3N4/4P3/8/4K3 w - - 0 1", "d4d4", true, -5},
    {"OwnSquareNotAttacked", "4k3/8/8/8/3N4/8/8/4K3 w - - 0 1", "d4d4", false, 0},
    // A king defends: the queen may not take twice.
    {"KingRecapturesQueen", "8/8/4k3/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", false, -8},
    {"KingCannotRecaptureDefendedRook", "8/8/4k3/3p4/8/1B6/8/3RK3 w - - 0 1", "d1d5", false, 1},
    // A recapturing queen counts 10, not 9.
    {"QueenRecapturesKingAndIsTaken", "3qk3/8/8/3p4/4K3/8/8/3R4 w - - 0 1", "e4d5", false, -988},
    // The queen behind the bishop keeps the defender from recapturing.
    {"QueenBehindBishopXray", "3rk3/8/8/3r4/8/1B6/Q7/4K3 w - - 0 1", "b3d5", false, 5},
    {"BishopTakesRookDefendedByRook", "3rk3/8/8/3r4/8/1B6/8/4K3 w - - 0 1", "b3d5", false, 2},
};

class SeeTest : public testing::TestWithParam<SeeCase> {};

int runSee(const SeeCase& c, const Position& p, Move m, int who) {
    return c.threat ? seeThreat(p, m, who) : see(p, m, who);
}

TEST_P(SeeTest, ValueForMoverEitherWay) {
    const SeeCase& c = GetParam();
    const Position p = positionFromFen(c.fen);
    const Move m = moveOf(c.move);
    EXPECT_EQ(runSee(c, p, m, 0), c.expected) << c.fen << " " << c.move;
    // who = 1: the side not to move makes the move.
    EXPECT_EQ(runSee(c, otherSideToMove(p), m, 1), c.expected);
    // Black doing the same on the flipped board (pawns attack the other way).
    const Position f = colourFlipped(p);
    EXPECT_EQ(runSee(c, f, flippedMove(m), 0), c.expected);
    EXPECT_EQ(runSee(c, otherSideToMove(f), flippedMove(m), 1), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SeeTest, testing::ValuesIn(seeCases),
                         [](const testing::TestParamInfo<SeeCase>& i) { return std::string(i.param.name); });

// Only the lowest-numbered bishop is looked at in a step: with a2 blocked the
// bishop on g8 is not tried. Flipped, the free bishop is the lower one and recaptures.
TEST(See, LowestSquareRuleIsNotColourSymmetric) {
    const Position p = positionFromFen("6bk/8/8/3p4/8/1P6/b7/3RK3 w - - 0 1");
    EXPECT_EQ(see(p, moveOf("d1d5"), 0), 1);
    EXPECT_EQ(see(colourFlipped(p), flippedMove(moveOf("d1d5")), 0), -4);
}

// The exchange step by step as first written: the attackers of each side by kind
// from the full lines, the mover and the target taken out, and the cheapest usable
// one removed at each capture.
int plainExchange(const Position& pos, Move m, int who, bool threat) {
    static const int value[2][8] = {{0, 1, 3, 3, 5, 9, 999, 0}, {0, 2, 6, 6, 9, 17, 999, 0}};
    static const int recapture[8] = {0, 1, 3, 3, 5, 10, 999, 0};
    const int us = sideToMove(pos) ^ who, them = us ^ 1;
    const int to = moveTo(m), from = moveFrom(m);
    const int captured = from == to ? 0 : typeAt(pos, them, to);
    const int mover = typeAt(pos, us, from);
    int g = value[threat][captured], v = value[threat][mover];
    Bitboard set[2][7];
    for (int r = 0; r < 2; r++) {
        const int k = r == 0 ? us : them;
        const Bitboard* p = pos.pieces[k];
        set[r][0] = 0;
        set[r][pawn] = p[pawn] & pawnAttacks(bit(to), k ^ 1);
        set[r][knight] = p[knight] & knightAttacks[to];
        set[r][bishop] = p[bishop] & bishopLines[to];
        set[r][rook] = p[rook] & rookLines[to];
        set[r][queen] = p[queen] & queenLines[to];
        set[r][king] = p[king] & kingAttacks[to];
    }
    set[0][mover] &= ~bit(from);
    set[1][captured] &= ~bit(to);
    Bitboard occ = occupancy(pos) & ~(bit(from) | bit(to));
    int best[2] = {-9999, -9999};
    for (int s = 0;;) {
        const int o = s ^ 1;
        if (-g >= best[o]) {
            if (g <= best[s]) {
                best[o] = -best[s];
                break;
            }
            best[o] = -g;
        }
        int t = 0, sq = 0;
        if (set[o][pawn]) {
            t = pawn;
        } else if (set[o][knight]) {
            t = knight;
        } else {
            for (int k = bishop; k <= queen && !t; k++)
                if (set[o][k] && !(between[__builtin_ctzll(set[o][k])][to] & occ)) t = k;
            if (!t && set[o][king]) t = king;
        }
        if (!t) {
            if (g >= best[s]) best[s] = -best[o];
            break;
        }
        sq = __builtin_ctzll(set[o][t]);
        occ &= ~bit(sq);
        set[o][t] &= ~bit(sq);
        g = v - g;
        v = recapture[t];
        s = o;
    }
    return best[0];
}

// The exchange, the generator's losing test and the threat exchange agree with the
// plain procedure for every move of both sides and every piece's own square, in
// every position two plies from a few tactical middle games (captures of every kind,
// pins, x-rays, checks).
TEST(See, AgreesWithThePlainExchange) {
    const char* const fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "2rq1rk1/pp1bppbp/3p1np1/8/2BNP3/2N1BP2/PPPQ2PP/2KR3R b - - 0 12",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "3r2k1/1b3pp1/p3qn1p/1pr1n3/4PB2/1BN2Q1P/PP4P1/3RR1K1 w - - 0 22",
    };
    auto checkPosition = [&](const Position& p) {
        for (int who = 0; who < 2; who++) {
            Position side = p;
            side.ctm ^= who;  // the other side's moves, made by who = 1
            Move moves[256];
            const int n = genAllMoves(side, moves);
            for (int i = 0; i < n; i++) {
                const Move m = moves[i];
                ASSERT_EQ(see(p, m, who), plainExchange(p, m, who, false)) << m;
                ASSERT_EQ(seeThreat(p, m, who), plainExchange(p, m, who, true)) << m;
                if (who == 0 && moveKind(moves[i]) <= doublePush) {
                    ASSERT_EQ(seeLoses(p, m), plainExchange(p, m, 0, false) < 0) << m;
                }
            }
            for (Bitboard b = side.pieces[sideToMove(side)][0]; b; b &= b - 1) {
                const int q = __builtin_ctzll(b);
                ASSERT_EQ(seeThreat(p, makeMove(q, q), who), plainExchange(p, makeMove(q, q), who, true));
            }
        }
    };
    for (const char* fen : fens) {
        const Position root = positionFromFen(fen);
        Move first[256], second[256];
        const int n1 = genAllMoves(root, first);
        for (int i = 0; i < n1; i++) {
            Position child;
            make(root, child, first[i]);
            if (kingAttacked(child, sideToMove(root))) continue;
            checkPosition(child);
            const int n2 = genAllMoves(child, second);
            for (int j = 0; j < n2; j++) {
                Position grandchild;
                make(child, grandchild, second[j]);
                if (!kingAttacked(grandchild, sideToMove(child))) checkPosition(grandchild);
            }
        }
    }
}

}  // namespace
