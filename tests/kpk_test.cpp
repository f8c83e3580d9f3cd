// King and pawn against king: the table against a direct position-by-position
// analysis, and the scores the evaluation takes from it.
#include "eval/kpk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support.h"

namespace {

int fileOfSq(int s) { return s & 7; }
int rankOfSq(int s) { return s >> 3; }

// Comparing files and ranks separately stops wrap-around: 7 and 8 are consecutive numbers, but
// their files are 7 and 0, so they do not touch.
bool nextTo(int a, int b) {
    return a != b && std::abs(fileOfSq(a) - fileOfSq(b)) <= 1 && std::abs(rankOfSq(a) - rankOfSq(b)) <= 1;
}

// The attacker's pawn on p (moving toward rank index 0) attacks s.
bool pawnHits(int p, int s) {
    return rankOfSq(s) == rankOfSq(p) - 1 && std::abs(fileOfSq(s) - fileOfSq(p)) == 1;
}

// Squares next to s, on the board.
const std::vector<int>& neighbours(int s) {
    // Filled on first use. Even a corner has three neighbours, so an empty list can only mean one
    // not filled yet. A list does not change after that, so the returned reference stays valid.
    static std::vector<int> lists[64];
    if (lists[s].empty())
        for (int n = 0; n < 64; n++)
            if (nextTo(s, n)) lists[s].push_back(n);
    return lists[s];
}

// DRAW also marks illegal placements. A position still UNDECIDED when the analysis stops is one
// where no win could be shown.
enum : uint8_t { UNDECIDED, WIN, DRAW };

// The retrograde analysis done one position at a time, as plainly as the rules
// read: states indexed like the table bits.
class KpkOracle {
public:
    // 24 pawn squares (four files, six ranks) times 64 times 64 king squares times 2 sides to move
    // make 196608 states. All of them are seeded before the first sweep, because decide() reads
    // the results of other positions.
    KpkOracle() : state(24 * 64 * 64 * 2, UNDECIDED) {
        for (int pi = 0; pi < 24; pi++)
            for (int a = 0; a < 64; a++)
                for (int d = 0; d < 64; d++)
                    for (int atm = 0; atm < 2; atm++) seed(pi, a, d, atm);
        bool changed = true;
        // Sweeps until one changes nothing. A decided state is not revisited, so this ends, and a
        // result found early in a sweep may already serve later positions of the same sweep.
        while (changed) {
            changed = false;
            for (int pi = 0; pi < 24; pi++)
                for (int a = 0; a < 64; a++)
                    for (int d = 0; d < 64; d++)
                        for (int atm = 0; atm < 2; atm++) changed |= decide(pi, a, d, atm);
        }
    }
    bool wins(int pi, int a, int d, int atm) const { return state[index(pi, a, d, atm)] == WIN; }

    // pawnSq and slot undo each other on files 0 to 3 and ranks 1 to 6: pi 5 gives (5 / 4 + 1) * 8
    // + 1 = 17, and slot(17) gives (2 - 1) * 4 + 1 = 5.
    static int pawnSq(int pi) { return (pi / 4 + 1) * 8 + pi % 4; }
    static int slot(int p) { return (rankOfSq(p) - 1) * 4 + fileOfSq(p); }

private:
    static size_t index(int pi, int a, int d, int atm) { return size_t(((pi * 64 + a) * 64 + d) * 2 + atm); }
    // The pawn may attack the defending king only when the defender is to move; with the attacker
    // to move, that king would have been left in check.
    static bool legal(int a, int p, int d, int atm) {
        return a != p && a != d && p != d && !nextTo(a, d) && !(atm && pawnHits(p, d));
    }
    uint8_t at(int p, int a, int d, int atm) const { return state[index(slot(p), a, d, atm)]; }

    // Settles the positions that need no look at a successor: illegal ones, a promotion that wins
    // at once, and a defender who is without a move or can take the pawn.
    void seed(int pi, int a, int d, int atm) {
        const int p = pawnSq(pi);
        uint8_t& s = state[index(pi, a, d, atm)];
        if (!legal(a, p, d, atm)) {
            s = DRAW;
            return;
        }
        if (atm) {
            const int q = p - 8;
            // The promotion square must be free, and the new piece must survive: the defending
            // king is either not beside it, or the attacking king guards it.
            if (rankOfSq(p) == 1 && q != a && q != d && (!nextTo(q, d) || nextTo(q, a))) s = WIN;
            return;
        }
        bool canMove = false;
        for (int n : neighbours(d))
            if (!nextTo(n, a) && !pawnHits(p, n)) canMove = true;
        // Either the defender has no step at all, or the pawn is unguarded and can be taken, which
        // leaves two bare kings.
        if (!canMove || (nextTo(p, d) && !nextTo(p, a))) s = DRAW;
    }

    // Returns true only if this call settled the state; the constructor uses that to know whether
    // another sweep is needed.
    bool decide(int pi, int a, int d, int atm) {
        uint8_t& s = state[index(pi, a, d, atm)];
        if (s != UNDECIDED) return false;
        const int p = pawnSq(pi);
        // The all-flags start true, so an attacker without any move ends as DRAW. A defender
        // without any move would end as WIN, which is why seed() has to mark that case as DRAW
        // first.
        bool anyWin = false, anyDraw = false, allWin = true, allDraw = true;
        auto look = [&](uint8_t r) {
            anyWin |= r == WIN;
            anyDraw |= r == DRAW;
            allWin &= r == WIN;
            allDraw &= r == DRAW;
        };
        if (atm) {
            for (int n : neighbours(a))
                if (!nextTo(n, d) && n != p) look(at(p, n, d, 0));
            const int r = rankOfSq(p);
            // From rank 1 the step would be a promotion, which seed() judges; slot() would also
            // turn negative for a pawn on rank 0.
            if (r >= 2 && p - 8 != a && p - 8 != d) {
                look(at(p - 8, a, d, 0));
                // Nested in the single step because a double step needs both squares free.
                if (r == 6 && p - 16 != a && p - 16 != d) look(at(p - 16, a, d, 0));
            }
            // The attacker needs one winning move, and draws only if every move draws. The
            // defender's rule below is the reverse, so one drawing move is enough.
            if (anyWin)
                s = WIN;
            else if (allDraw)
                s = DRAW;
        } else {
            for (int n : neighbours(d))
                if (!nextTo(n, a) && !pawnHits(p, n) && n != p) look(at(p, a, n, 1));
            if (anyDraw)
                s = DRAW;
            else if (allWin)
                s = WIN;
        }
        return s != UNDECIDED;
    }

    std::vector<uint8_t> state;
};

TEST(Kpk, TableMatchesPositionByPositionAnalysis) {
    const KpkOracle oracle;
    // Mismatches are summed up because each position is compared three times, and a wrong table
    // could otherwise print up to 589824 failures.
    int mismatches = 0, wins = 0;
    for (int pi = 0; pi < 24; pi++)
        for (int a = 0; a < 64; a++)
            for (int d = 0; d < 64; d++)
                for (int atm = 0; atm < 2; atm++) {
                    const int p = KpkOracle::pawnSq(pi);
                    const bool want = oracle.wins(pi, a, d, atm);
                    wins += want;
                    if (kpkProbe(a, p, d, atm) != want) mismatches++;
                    // The probe mirrors pawns on the e- to h-file.
                    if (kpkProbe(a ^ 7, p ^ 7, d ^ 7, atm) != want) mismatches++;
                    const int n = ((pi * 64 + a) * 64 + d) * 2 + atm;
                    // Reads the packed bit directly, past the probe: state 21 is bit 5 of byte 2.
                    if (((kpkTable[n >> 3] >> (n & 7)) & 1) != want) mismatches++;
                }
    EXPECT_EQ(mismatches, 0);
    // Rules out an agreement that only comes from both sides holding no wins at all.
    EXPECT_GT(wins, 0);
}

TEST(Kpk, BuildingAgainGivesTheSameTable) {
    std::vector<uint8_t> before(kpkTable, kpkTable + sizeof kpkTable);
    initKpk();
    EXPECT_EQ(std::memcmp(before.data(), kpkTable, sizeof kpkTable), 0);
}

TEST(Kpk, ProbeRejectsPawnsOffTheirRanks) {
    EXPECT_FALSE(kpkProbe(A8, A1, H8, true));
    EXPECT_FALSE(kpkProbe(A1, A8, H8, true));
    EXPECT_FALSE(kpkProbe(A1, H8, H1, false));
}

// s ^ 7 reverses the file and keeps the rank, so square 12 goes to 11.
Bitboard mirrorFiles(Bitboard b) {
    Bitboard m = 0;
    for (int s = 0; s < 64; s++)
        if (b >> s & 1) m |= bit(s ^ 7);
    return m;
}

// The expected score is seen from White's side whoever is to move: a black win is negative.
struct KpkScoreCase {
    const char* fen;
    int expected;
};

TEST(Kpk, EvaluationScores) {
    const KpkScoreCase cases[] = {
        {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", 404},
        {"4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", 404},
        {"8/4k3/8/3KP3/8/8/8/8 w - - 0 1", 3},
        {"8/4k3/8/3KP3/8/8/8/8 b - - 0 1", 3},
        // A rook pawn with the defender in the corner.
        {"k7/8/PK6/8/8/8/8/8 w - - 0 1", 3},
        {"k7/8/PK6/8/8/8/8/8 b - - 0 1", 3},
        // The defender is too far away: the smallest win score.
        {"8/8/8/8/8/8/P7/K6k w - - 0 1", 356},
        // Black's pawn: the opposition decides.
        {"8/8/8/4p3/4k3/8/4K3/8 w - - 0 1", -388},
        {"8/8/8/4p3/4k3/8/4K3/8 b - - 0 1", -3},
        // On the seventh rank and unstoppable: the largest win scores.
        {"8/P7/8/8/8/8/8/K6k w - - 0 1", 436},
        {"k6K/8/8/8/8/8/p7/8 b - - 0 1", -436},
    };
    for (const KpkScoreCase& c : cases) {
        Position p = positionFromFen(c.fen);
        EXPECT_EQ(evalKpk(p), c.expected) << c.fen;
        // Index 0, the set of all pieces of a colour, is mirrored along with the type sets so that
        // they still agree.
        for (int k = 0; k < 2; k++)
            for (int t = 0; t < 7; t++) p.pieces[k][t] = mirrorFiles(p.pieces[k][t]);
        EXPECT_EQ(evalKpk(p), c.expected) << c.fen << " mirrored";
    }
}

// Only a hand-built position can lack a king or the pawn; it scores 0.
TEST(Kpk, MissingPieceScoresZero) {
    const struct { int colour, type; } removed[] = {{white, king}, {black, king}, {white, pawn}};
    for (const auto& r : removed) {
        Position p = positionFromFen("4k3/8/4K3/4P3/8/8/8/8 w - - 0 1");
        // Must come before the next line, which empties the type set that this mask is taken from.
        p.pieces[r.colour][0] &= ~p.pieces[r.colour][r.type];
        p.pieces[r.colour][r.type] = 0;
        EXPECT_EQ(evalKpk(p), 0) << "colour " << r.colour << " type " << r.type;
    }
}

}  // namespace
