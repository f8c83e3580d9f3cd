// Square numbering, bit helpers, attack tables, line index and hash keys.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/words.h"
#include "board/attacks.h"
#include "board/bits.h"
#include "board/keys.h"
#include "board/packed.h"

// Checks the lowest layer of the engine: square numbers and bit scans, mate scores, packed score
// pairs, attack tables, hash keys and command words. Expected values are fixed constants, slow
// recomputations such as slowRay, or the standard library's own generator. The tables are read as
// they stand, with no set-up call in the tests. The number generator behind mtSeed and mtNext
// keeps shared state, so each test that draws from it seeds it first.
TEST(Bits, SquaresAndScans) {
    EXPECT_EQ(A1, 0);
    EXPECT_EQ(H1, 7);
    EXPECT_EQ(A8, 56);
    EXPECT_EQ(H8, 63);
    EXPECT_EQ(nextBit(0x8000000000000000ULL), 63);
    // With two bits set the lower one must win. The partner is bit 63, which is also the sign bit
    // of a 64-bit number, and at s = 63 the two fall together.
    for (int s = 0; s < 64; s++) {
        EXPECT_EQ(XnextBit(bit(s)), s);
        EXPECT_EQ(XnextBit(bit(s) | bit(63)), s);
        EXPECT_EQ(nextBit(bit(s) | 0x8000000000000000ULL), s);
    }
    EXPECT_EQ(popCount(0), 0);
    EXPECT_EQ(popCount(~0ULL), 64);
    EXPECT_EQ(popCount(0x8100000000000081ULL), 4);
}

// The portable scan refuses an empty set with an assertion naming its module and function.
TEST(BitsDeathTest, PortableScanOfAnEmptySetStops) {
    EXPECT_DEATH(XnextBit(0), "bb != 0, module general, line [0-9]+, function XnextBit");
}

TEST(Bits, MateScoreConversions) {
    // From 31800 upward a score counts as a mate and is moved by the ply, so that the stored value
    // measures the distance from the node and not from the root. At ply 10, -31990 is stored as
    // -32000, mated at that very node; read back at ply 4, it becomes -31996. One point below the
    // limit, 31799 is left alone.
    EXPECT_EQ(scoreToHash(31800, 5), 31805);
    EXPECT_EQ(scoreToHash(31799, 5), 31799);
    EXPECT_EQ(scoreFromHash(-31800, 5), -31795);
    EXPECT_EQ(scoreToHash(-(MATE - 10), 10), -MATE);
    EXPECT_EQ(scoreFromHash(-MATE, 4), -(MATE - 4));
    EXPECT_EQ(matedIn(0), -32000);
}

TEST(Packed, ArithmeticOnNegativeHalvesAndCarries) {
    // The pairs are picked for borrows and carries between the halves: a negative or overflowing
    // lower half must not disturb the upper one. The row with 0x3fffffff and -0x40000000 sits at
    // both ends of the 31-bit range.
    struct Case {
        int mg1, eg1, mg2, eg2;
    } cases[] = {
        {850, 1150, -50, -80},  {-1, -1, 1, 1}, {-1000, 5, -7, -2000}, {0x3fffffff, -0x40000000, 1, -1},
        {12345, -1, -12345, 1}, {-1, 0, 0, -1},
    };
    for (auto& c : cases) {
        PackedScore a = pack(c.mg1, c.eg1), b = pack(c.mg2, c.eg2);
        // Each half is a signed 31-bit number, so the expected value is shifted up by one and back
        // down to copy bit 30 into the sign. For example 0x3fffffff + 1 gives 0x40000000, which
        // wraps to -0x40000000. The sum is made in 64 bits so that the check itself cannot
        // overflow.
        auto wrap = [](int64_t v) { return int32_t(uint32_t(uint64_t(v) << 1)) >> 1; };
        EXPECT_EQ(mgOf(packedAdd(a, b)), wrap(int64_t(c.mg1) + c.mg2));
        EXPECT_EQ(egOf(packedAdd(a, b)), wrap(int64_t(c.eg1) + c.eg2));
        EXPECT_EQ(mgOf(packedSub(a, b)), wrap(int64_t(c.mg1) - c.mg2));
        EXPECT_EQ(egOf(packedSub(a, b)), wrap(int64_t(c.eg1) - c.eg2));
        // The top bit of each half has to stay clear after an addition, or it would spill into
        // later arithmetic and break plain comparison of packed values.
        EXPECT_EQ(packedAdd(a, b) & 0x8000000080000000ULL, 0u);
        EXPECT_EQ(mgOf(packedScale(-3, a)), wrap(int64_t(c.mg1) * -3));
        EXPECT_EQ(egOf(packedScale(-3, a)), wrap(int64_t(c.eg1) * -3));
        EXPECT_EQ(packedScale(-3, a), pack(wrap(int64_t(mgOf(a)) * -3), wrap(int64_t(egOf(a)) * -3)));
    }
}

TEST(Attacks, StepAndLineTables) {
    EXPECT_EQ(kingAttacks[A1], bit(B1) | bit(A2) | bit(B2));
    EXPECT_EQ(knightAttacks[A1], bit(C2) | bit(B3));
    EXPECT_EQ(bishopLines[A1], 0x8040201008040201ULL);
    // Both end squares are left out, so a1 to h8 gives b2 to g7. Squares that share no line,
    // neighbours and a square with itself all give an empty set, so zero does not tell whether two
    // squares are aligned.
    EXPECT_EQ(between[A1][H8], 0x0040201008040200ULL);
    EXPECT_EQ(between[H8][A1], between[A1][H8]);
    EXPECT_EQ(between[A1][B3], 0u);
    EXPECT_EQ(between[E4][E4], 0u);
    EXPECT_EQ(between[E4][E5], 0u);
    EXPECT_EQ(between[A1][A8], 0x0001010101010100ULL);
    // Ranks count from each colour's own side: index 1 is the second rank for white and the
    // seventh for black.
    EXPECT_EQ(relRank[1][white], 0xff00ULL);
    EXPECT_EQ(relRank[1][black], 0x00ff000000000000ULL);
    EXPECT_EQ(relRank[6][white], 0x00ff000000000000ULL);
    EXPECT_EQ(queenLines[D4], bishopLines[D4] | rookLines[D4]);
}

TEST(Attacks, FileWindow) {
    const Bitboard fa = 0x0101010101010101ULL;
    // The window is always three files wide. At the edge it slides inward and does not shrink, so
    // the a-file gives a to c and the h-file f to h.
    EXPECT_EQ(fileWindow[A5], fa | fa << 1 | fa << 2);
    EXPECT_EQ(fileWindow[H2], fa << 5 | fa << 6 | fa << 7);
    EXPECT_EQ(fileWindow[D7], fa << 2 | fa << 3 | fa << 4);
}

static std::vector<int> walk(int l, int s, Bitboard occ) {
    const SquareList& list = lineList(l, s, occ);
    return std::vector<int>(list.sq, list.sq + list.n);
}

TEST(Attacks, LineWalksAscending) {
    Bitboard occ = bit(A4) | bit(D1) | bit(A1);
    EXPECT_EQ(walk(2, A1, occ), (std::vector<int>{A2, A3, A4}));
    EXPECT_EQ(walk(3, A1, occ), (std::vector<int>{B1, C1, D1}));
    EXPECT_EQ(walk(2, H8, bit(H8)), (std::vector<int>{H1, H2, H3, H4, H5, H6, H7}));
    EXPECT_EQ(walk(3, H8, bit(H8)), (std::vector<int>{A8, B8, C8, D8, E8, F8, G8}));
    // The other diagonal through a1 is a1 alone, so its list is empty.
    EXPECT_TRUE(walk(1, A1, 0).empty());
}

// Brute-force ray walk for comparison.
static Bitboard slowRay(int s, int df, int dr, Bitboard occ) {
    Bitboard b = 0;
    int f = fileOf(s) + df, r = rankOf(s) + dr;
    while (f >= 0 && f < 8 && r >= 0 && r < 8) {
        // The square is added before the test for a blocker, so the blocker itself counts as
        // attacked, whichever colour it has.
        b |= bit(f + 8 * r);
        if (occ & bit(f + 8 * r)) break;
        f += df;
        r += dr;
    }
    return b;
}

TEST(Attacks, LineIndexIsCollisionFreeOverEveryOccupancy) {
    const int df[4] = {1, -1, 0, 1}, dr[4] = {1, 1, 1, 0};
    for (int l = 0; l < 4; l++)
        for (int s = 0; s < 64; s++) {
            // Every subset of the whole line (far ends included) through s.
            Bitboard line = slowRay(s, df[l], dr[l], 0) | slowRay(s, -df[l], -dr[l], 0);
            Bitboard sub = 0;
            do {
                Bitboard expect = slowRay(s, df[l], dr[l], sub) | slowRay(s, -df[l], -dr[l], sub);
                Bitboard occ = sub | bit(s) | 0x0000100000080000ULL;  // noise off the line is ignored
                // The two extra men on d3 and e6 are wiped where they fall on the line, then the
                // chosen subset and s itself are put back. What remains of them lies off the line
                // and must not change the result.
                occ = (occ & ~line) | sub | bit(s);
                ASSERT_EQ(lineAttack(l, s, occ), expect) << "line " << l << " square " << s;
                const SquareList& list = lineList(l, s, occ);
                Bitboard fromList = 0;
                for (int i = 0; i < list.n; i++) {
                    if (i) {
                        // Strictly rising squares also rule out duplicates, which the set built
                        // below could not show.
                        ASSERT_LT(list.sq[i - 1], list.sq[i]);
                    }
                    fromList |= bit(list.sq[i]);
                }
                ASSERT_EQ(fromList, expect);
                // Steps to the next subset of line and ends at zero again. With line = 5 the
                // values run 0, 1, 4, 5, 0. The loop tests at its end because the first subset is
                // empty, and a line without squares still needs its one pass.
                sub = (sub - line) & line;
            } while (sub);
        }
}

TEST(Keys, ReferenceGeneratorSequence) {
    // The default seed of the standard 32-bit Mersenne Twister, whose first outputs are well
    // known.
    mtSeed(5489);
    EXPECT_EQ(mtNext(), 3499211612u);
    EXPECT_EQ(mtNext(), 581869302u);
    EXPECT_EQ(mtNext(), 3890346734u);
}

TEST(Keys, DrawOrder) {
    mtSeed(1027);
    // Draws are counted from 1 to match the table order, and 4 * 80 of them reach past the last
    // entry looked at. Each entry takes four draws, high word first: two for the piece key, two
    // for the pawn key. The last two are drawn even where the pawn key stays 0, otherwise all
    // later entries would shift.
    std::vector<uint64_t> d(4 * 80 + 1);
    for (size_t i = 1; i < d.size(); i++) d[i] = mtNext();
    EXPECT_EQ(pieceKeys[white][0][0], (d[1] << 32) | d[2]);
    EXPECT_EQ(pieceKeys[white][0][1], (d[5] << 32) | d[6]);
    EXPECT_EQ(pawnKeys[white][0][0], 0u);
    // Type 1, square 8 comes after 64 entries of type 0 and 8 of its own, so 72 * 4 = 288 draws
    // precede it.
    const int n = 4 * (64 + 8);
    EXPECT_EQ(pieceKeys[white][1][8], (d[n + 1] << 32) | d[n + 2]);
    EXPECT_EQ(pawnKeys[white][1][8], (d[n + 3] << 32) | d[n + 4]);
    EXPECT_EQ(pawnKeys[white][2][8], 0u);
    EXPECT_NE(pawnKeys[black][6][60], 0u);
}

// The standard library's MT19937 follows the same reference: every table entry,
// four draws per colour, type and square in that loop order.
TEST(Keys, EveryEntryFromTheStandardGenerator) {
    std::mt19937 reference(1027);
    for (int k = 0; k < 2; k++)
        for (int t = 0; t < 8; t++)
            for (int s = 0; s < 64; s++) {
                // Declarators in one declaration are evaluated from left to right. Calling the
                // generator twice inside one | expression would leave the order of the draws open.
                const uint64_t d1 = reference(), d2 = reference(), d3 = reference(), d4 = reference();
                ASSERT_EQ(pieceKeys[k][t][s], (d1 << 32) | d2) << k << " " << t << " " << s;
                ASSERT_EQ(pawnKeys[k][t][s], t == pawn || t == king ? (d3 << 32) | d4 : 0)
                    << k << " " << t << " " << s;
            }
    mtSeed(5489);
    uint32_t last = 0;
    // The generator refills its 624-word state many times on the way to the 10000th number, so
    // this covers the refill and not just the seeding.
    for (int i = 0; i < 10000; i++) last = mtNext();
    EXPECT_EQ(last, 4123659995u);
}

TEST(Keys, CastleTerm) {
    EXPECT_EQ(castleTerm(0), 0u);
    // The term is the corner bits times a constant, cut to 64 bits on both sides of the
    // comparison. A king square adds no bit of its own, but a corner shows up once its king's
    // square is set too.
    EXPECT_EQ(castleTerm(0xff000000000000ffULL), 0x8100000000000081ULL * 290837401ULL);
    // King side only and queen side only give the same term.
    EXPECT_EQ(castleTerm(bit(A1)), castleTerm(bit(H1)));
    EXPECT_EQ(castleTerm(bit(E1)), 0u);
    EXPECT_EQ(castleTerm(bit(E1) | bit(H1)), bit(H1) * 290837401ULL);
    EXPECT_EQ(castleTerm(bit(E8) | bit(A8)), bit(A8) * 290837401ULL);
}

#include "uci/uci.h"

TEST(Words, CommandHashesAndSplitting) {
    struct Case { const char* word; uint32_t hash; } cases[] = {
        {"uci", 0x0b88b1c6}, {"isready", 0xaaebbe96}, {"ucinewgame", 0x0964e38a}, {"position", 0x4cef7aba},
        {"go", 0x005977fb}, {"stop", 0x7c9e1b4b}, {"ponderhit", 0x5d4738f2}, {"quit", 0x7c9d0608},
        {"setoption", 0x687891ea},
    };
    for (auto& c : cases) EXPECT_EQ(stringHash(c.word), c.hash) << c.word;
    EXPECT_NE(stringHash("UCI"), 0x0b88b1c6u);
    // Characters count as signed 8-bit numbers: 5381 * 33 - 23, not + 233.
    EXPECT_EQ(stringHash("\xe9"), 0x0002b58eu);
    char line[] = "  go\tdepth  6 \r\n";
    // Room for 4095 words and the null pointer that closes the list.
    char* words[4096];
    ASSERT_EQ(splitWords(line, words), 3);
    EXPECT_STREQ(words[0], "go");
    EXPECT_STREQ(words[1], "depth");
    EXPECT_STREQ(words[2], "6");
    EXPECT_EQ(words[3], nullptr);
    char blank[] = " \t \n";
    EXPECT_EQ(splitWords(blank, words), 0);
    // At most 4095 words; the rest of the line is ignored.
    std::string many;
    // Numbering starts at w0, so the 4095th word is w4094 and the slot after it holds the closing
    // null pointer.
    for (int i = 0; i < 5000; i++) many += "w" + std::to_string(i) + " ";
    ASSERT_EQ(splitWords(&many[0], words), 4095);
    EXPECT_STREQ(words[4094], "w4094");
    EXPECT_EQ(words[4095], nullptr);
    char mixed[] = "HaSh Value";
    lowerInPlace(mixed);
    EXPECT_STREQ(mixed, "hash value");
}
