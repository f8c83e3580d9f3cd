// Evaluation tables built from the default parameters, and the from-scratch psq and phase.
#include "eval/tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/packed.h"
#include "eval/params.h"
#include "tests/support.h"

namespace {

// Pins the evaluation tables to fixed numbers for the default parameters, so that a change in a
// formula, its rounding or a default shows up as a named entry. Most tests walk a list of cases
// and pass each packed score to expectPacked, which checks the two halves separately. Others check
// rules that hold across a whole table, such as colour symmetry, and the last one compares the
// sums positionFromFen computes with the table entries they come from. The tests only read the
// global tables, so these must have been built before the first test runs.
struct Pair {
    int mg, eg;
};

// Uses EXPECT rather than ASSERT, so one wrong entry does not hide the ones after it; where names
// the entry, since most calls sit in loops.
void expectPacked(PackedScore actual, Pair expected, const std::string& where) {
    EXPECT_EQ(mgOf(actual), expected.mg) << where << " (middle game)";
    EXPECT_EQ(egOf(actual), expected.eg) << where << " (end game)";
    EXPECT_EQ(actual & 0x8000000080000000ULL, 0u) << where << " (sign bits 31 and 63 clear)";
}

// Position from a placement field, white to move, nothing else set.
Position positionFromPlacement(const std::string& placement) {
    return positionFromFen(placement + " w - - 0 1");
}

// The same placement with colours swapped and ranks mirrored.
std::string flippedPlacement(const std::string& placement) {
    // Starts with one empty rank to take the characters before the first slash. Digits pass
    // through and files keep their order, so "8/5k2/8/3P4/8/8/1K6/7q" becomes
    // "7Q/1k6/8/8/3p4/8/5K2/8".
    std::vector<std::string> ranks(1);
    for (char c : placement) {
        if (c == '/')
            ranks.emplace_back();
        else if (c >= 'a' && c <= 'z')
            ranks.back() += char(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            ranks.back() += char(c - 'A' + 'a');
        else
            ranks.back() += c;
    }
    std::string out;
    // Joins from the last rank to the first; i is already decremented here, so the rank at index 0
    // gets no slash after it.
    for (size_t i = ranks.size(); i-- > 0;) out += ranks[i] + (i ? "/" : "");
    return out;
}

}  // namespace

// Each table is zero at index ref, negative below it and positive above, and climbs ever more
// slowly: in the knight's middle-game column the first step, from -480 to -367, is worth 113 and
// the last, from 381 to 420, only 39. The length of the expected list decides how many entries are
// checked, 16 for three of the tables and 32 for the queen.
TEST(EvalTables, MobilityCurvesWithDefaults) {
    struct Case {
        const char* name;
        const PackedScore* table;
        int ref;
        std::vector<Pair> expected;
    } cases[] = {
        // clang-format off
        {"knightMob", knightMob, 6,
         {{-480, -414}, {-367, -317}, {-275, -238}, {-196, -169}, {-125, -108}, {-60, -52}, {0, 0}, {56, 48},
          {109, 94}, {159, 137}, {207, 178}, {253, 218}, {297, 256}, {340, 293}, {381, 328}, {420, 362}}},
        {"bishopMob", bishopMob, 7,
         {{-532, -532}, {-420, -420}, {-329, -329}, {-250, -250}, {-180, -180}, {-116, -116}, {-56, -56},
          {0, 0}, {52, 52}, {102, 102}, {149, 149}, {195, 195}, {238, 238}, {281, 281}, {321, 321},
          {360, 360}}},
        {"rookMob", rookMob, 8,
         {{-274, -549}, {-222, -444}, {-179, -358}, {-142, -284}, {-109, -218}, {-79, -158}, {-51, -102},
          {-24, -49}, {0, 0}, {24, 47}, {46, 91}, {67, 134}, {88, 175}, {108, 215}, {127, 253}, {145, 290}}},
        {"queenMob", queenMob, 14,
         {{-384, -555}, {-334, -483}, {-293, -423}, {-257, -372}, {-226, -326}, {-197, -284}, {-170, -246},
          {-145, -209}, {-121, -175}, {-99, -143}, {-77, -112}, {-57, -82}, {-37, -54}, {-18, -27},
          {0, 0}, {18, 25}, {35, 50}, {51, 74}, {68, 98}, {84, 121}, {99, 143}, {114, 165}, {129, 186},
          {143, 207}, {158, 227}, {171, 248}, {185, 267}, {198, 287}, {212, 306}, {225, 324}, {237, 343},
          {250, 361}}},
        // clang-format on
    };
    for (const Case& c : cases) {
        for (size_t j = 0; j < c.expected.size(); j++)
            expectPacked(c.table[j], c.expected[j], std::string(c.name) + "[" + std::to_string(j) + "]");
        EXPECT_EQ(c.table[c.ref], 0u) << c.name << " is 0 at its reference count";
    }
    // The curve itself: truncated toward zero, odd in the slope.
    EXPECT_EQ(mobilityCurve(0, 6, 58), 0.0);
    EXPECT_EQ(mobilityCurve(6, 6, 58), 480.0);
    EXPECT_EQ(mobilityCurve(6, 6, -58), -480.0);
}

// Ranks count from 0 on the pawn's own side. From rank 2 to rank 6 the middle-game bonus is 14
// plus 100 times 0, 1, 3, 6 and 10, which gives 14, 114, 314, 614 and 1014. The other three rows
// grow by the same multiples, in steps of 40, -10 and 75. Rank 1 repeats rank 2, and ranks 0 and 7
// are zero.
TEST(EvalTables, PassedPawnTablesByRelativeRank) {
    const Pair bonus[8] = {{0, 0},     {14, 23},   {14, 23},     {114, 183},
                           {314, 503}, {614, 983}, {1014, 1623}, {0, 0}};
    const Pair freeV[8] = {{0, 0}, {5, 9}, {5, 9}, {45, 73}, {125, 201}, {245, 393}, {405, 649}, {0, 0}};
    const Pair stuck[8] = {{0, 0},     {-1, -2},   {-1, -2},     {-11, -18},
                           {-31, -50}, {-61, -98}, {-101, -162}, {0, 0}};
    const Pair cand[8] = {{0, 0}, {10, 17}, {10, 17}, {85, 137}, {235, 377}, {460, 737}, {760, 1217}, {0, 0}};
    for (int r = 0; r < 8; r++)
        expectPacked(passedBonus[r], bonus[r], "passedBonus[" + std::to_string(r) + "]");
    for (int c = white; c <= black; c++)
        for (int s = 0; s < 64; s++) {
            // Turns a square into the rank seen from the pawn's side: a black pawn on E5 has
            // rankOf 4, so rel is 3, the same as a white pawn on E4.
            int rel = c == white ? rankOf(s) : 7 - rankOf(s);
            std::string where = "[" + std::to_string(c) + "][" + std::to_string(s) + "]";
            expectPacked(passedScore[c][s], bonus[rel], "passedScore" + where);
            expectPacked(passedFree[c][s], freeV[rel], "passedFree" + where);
            expectPacked(passedStuck[c][s], stuck[rel], "passedStuck" + where);
            expectPacked(candidateScore[c][s], cand[rel], "candidateScore" + where);
        }
}

// The tempo bonus runs in a straight line from 20 at phase 0 to 90 at phase 24, rounded to nearest
// with halves going up: phase 6 gives 20 + 70 * 6 / 24 = 37.5, so 38. Phases above 24 stay at 90,
// so the table has to cover them too.
TEST(EvalTables, TempoAndDeltaValues) {
    struct Case {
        int phase, bonus;
    } cases[] = {{0, 20},  {1, 23},  {6, 38},  {12, 55}, {18, 73},
                 {23, 87}, {24, 90}, {25, 90}, {40, 90}, {63, 90}};
    for (const Case& c : cases) EXPECT_EQ(tempoBonus[c.phase], c.bonus) << "phase " << c.phase;
    const int delta[7] = {0, 115, 390, 390, 640, 1210, 0};
    for (int t = 0; t < 7; t++) EXPECT_EQ(deltaValue[t], delta[t]) << "type " << t;
}

// The king attack entries follow 5 * (n - 2) squared: 5 at 3, 320 at 10, 7220 at 40 and 7605 at
// 41. The cases at 0 and 2 pin the zero start, and the one at 95 pins the cap, which holds the
// value reached at 41.
TEST(EvalTables, KingAndStructureCurves) {
    // The count entries are multiples of a fixed step, so countPthreat[17] is 17 * 72 = 1224 and
    // 17 * 120 = 2040. countNwp and countRwp are centred on 5 instead: 25 * (n - 5) for the first
    // and its negative for the second.
    struct Case {
        const char* name;
        PackedScore actual;
        Pair expected;
    } cases[] = {
        {"kingAttackCurve[0]", kingAttackCurve[0], {0, 0}},
        {"kingAttackCurve[2]", kingAttackCurve[2], {0, 0}},
        {"kingAttackCurve[3]", kingAttackCurve[3], {5, 0}},
        {"kingAttackCurve[10]", kingAttackCurve[10], {320, 0}},
        {"kingAttackCurve[40]", kingAttackCurve[40], {7220, 0}},
        {"kingAttackCurve[41]", kingAttackCurve[41], {7605, 0}},
        {"kingAttackCurve[95]", kingAttackCurve[95], {7605, 0}},
        {"kppDistance[0]", kppDistance[0], {0, 390}},
        {"kppDistance[3]", kppDistance[3], {0, 120}},
        {"kppDistance[7]", kppDistance[7], {0, 0}},
        {"shelterBonus[1]", shelterBonus[1], {270, 0}},
        {"shelterBonus[4]", shelterBonus[4], {50, 0}},
        {"shelterBonus[5]", shelterBonus[5], {0, 0}},
        {"stormBonus[0]", stormBonus[0], {60, 0}},
        {"stormBonus[5]", stormBonus[5], {450, 0}},
        {"stormBonus[6]", stormBonus[6], {0, 0}},
        {"countPdoubled[2]", countPdoubled[2], {-100, -160}},
        {"countPmob[8]", countPmob[8], {288, 920}},
        {"countBwpPlus[3]", countBwpPlus[3], {60, 60}},
        {"countBwpMinus[3]", countBwpMinus[3], {-60, -60}},
        {"countNwp[0]", countNwp[0], {-125, -125}},
        {"countNwp[5]", countNwp[5], {0, 0}},
        {"countNwp[8]", countNwp[8], {75, 75}},
        {"countRwp[0]", countRwp[0], {125, 125}},
        {"countRwp[8]", countRwp[8], {-75, -75}},
        {"countPthreat[17]", countPthreat[17], {1224, 2040}},
        {"countOutpost[17]", countOutpost[17], {510, 510}},
        {"countPredundant[16]", countPredundant[16], {160, 160}},
        {"countIsoo[1]", countIsoo[1], {-140, -170}},
    };
    for (const Case& c : cases) expectPacked(c.actual, c.expected, c.name);
}

// Bit n of the mask stands for one file, and the penalty is charged for each run of set bits after
// the first. 0b11011011 has three runs, so two are extra; an empty mask and a full one cost
// nothing.
TEST(EvalTables, IslandPenaltyCountsRunsOfFiles) {
    const PackedScore islands = evalParams[P_ISLANDS];
    struct Case {
        int mask, extraIslands;
    } cases[] = {
        {0, 0},          {255, 0},        {0b00000001, 0}, {0b10000001, 1}, {0b00011000, 0},
        {0b00100100, 1}, {0b01010101, 3}, {0b10101010, 3}, {0b10100101, 3}, {0b11011011, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(islandPenalty[c.mask], packedScale(c.extraIslands, islands)) << "mask " << c.mask;
    // The loop takes its step from evalParams and would follow a changed parameter; this line
    // fixes the result itself, three extra islands at -30 and -60 each.
    expectPacked(islandPenalty[0b01010101], {-90, -180}, "islandPenalty[0b01010101]");
}

// An entry is the piece's material plus its base value times a weight, negated for black. A white
// knight on A8 has base -55 and -40 with weights 30 and 12, which gives 3400 - 1650 and 3900 -
// 480. The king carries no material, so G1 is just -2 * 12 and -80 * 12.
TEST(EvalTables, PieceSquareEntries) {
    const PackedScore pval = evalParams[P_PVAL];
    struct Case {
        int colour, type, square;
        Pair withMaterial;
    } cases[] = {
        {white, pawn, E4, {990, 1140}},
        {white, pawn, A2, {720, 1170}},
        {black, pawn, E5, {-990, -1140}},
        {black, pawn, A7, {-720, -1170}},
        {white, knight, A1, {3400 - 450, 3900 - 180}},   // base -15/-15 x ntabm 30/12
        {white, knight, A8, {3400 - 1650, 3900 - 480}},  // base -55/-40
        {black, knight, A8, {-(3400 - 450), -(3900 - 180)}},
        {white, king, G1, {-24, -960}},  // base -2/-80 x ktabm 12/12, no material
        {black, king, E8, {636, 768}},   // base -53/-64 negated
        {white, queen, D4, {10100 + 126, 12100 + 126}},
        {white, rook, D7, {4900 + 112, 6400 + 36}},
        {white, bishop, C1, {3400 - 112, 3900 - 42}},
    };
    for (const Case& c : cases)
        expectPacked(pieceSquare[c.colour][c.type][c.square], c.withMaterial,
                     "pieceSquare[" + std::to_string(c.colour) + "][" + std::to_string(c.type) + "][" +
                         std::to_string(c.square) + "]");
    // Taking the pawn value of 850 and 1150 out again leaves the positional part alone: 990 - 850
    // = 140 and 1140 - 1150 = -10.
    expectPacked(packedSub(pieceSquare[white][pawn][E4], pval), {140, -10}, "white pawn e4 without material");
    expectPacked(packedSub(pieceSquare[white][pawn][A2], pval), {-130, 20}, "white pawn a2 without material");
}

TEST(EvalTables, PieceSquareIsColourSymmetric) {
    for (int t = 0; t < 8; t++)
        for (int s = 0; s < 64; s++) {
            // s ^ 56 inverts the three rank bits and keeps the file, so square 28 pairs with 36.
            // packedSub(0, x) negates both halves.
            EXPECT_EQ(pieceSquare[black][t][s ^ 56], packedSub(0, pieceSquare[white][t][s]))
                << "type " << t << " square " << s;
            // Types 0 and 7 are no piece, and their slots must stay zero for both colours.
            if (t == 0 || t == 7) {
                EXPECT_EQ(pieceSquare[white][t][s], 0u);
                EXPECT_EQ(pieceSquare[black][t][s], 0u);
            }
        }
}

TEST(EvalTables, FullPsqAndPhase) {
    Position p = positionFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // Every white piece has a black twin on the mirrored square, so the sum cancels exactly.
    EXPECT_EQ(p.psq, 0u);
    EXPECT_EQ(p.phase, 24);

    Position knights = positionFromPlacement("4k3/2n5/8/8/8/8/1N3N2/4K3");
    EXPECT_EQ(knights.phase, 0);
    // The expected halves are added as plain ints, so a carry leaking between the halves of the
    // packed sum would show. Black's entries are already negative for material, which is why they
    // are added and not subtracted.
    expectPacked(knights.psq,
                 {mgOf(packedAdd(pieceSquare[white][knight][B2], pieceSquare[white][knight][F2])) +
                      mgOf(pieceSquare[black][knight][C7]) + mgOf(pieceSquare[white][king][E1]) +
                      mgOf(pieceSquare[black][king][E8]),
                  egOf(packedAdd(pieceSquare[white][knight][B2], pieceSquare[white][knight][F2])) +
                      egOf(pieceSquare[black][knight][C7]) + egOf(pieceSquare[white][king][E1]) +
                      egOf(pieceSquare[black][king][E8])},
                 "kings and knights");

    // Asymmetric placements: the colour-flipped image has the negated psq and the same phase.
    const char* placements[] = {
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R",
        "8/5k2/8/3P4/8/8/1K6/7q",
        "4k3/8/8/8/8/8/8/RB2K2Q",
    };
    for (const char* placement : placements) {
        Position a = positionFromPlacement(placement);
        Position b = positionFromPlacement(flippedPlacement(placement));
        EXPECT_EQ(b.psq, packedSub(0, a.psq)) << placement;
        EXPECT_EQ(a.phase, b.phase) << placement;
    }
    // The loop only shows that both images agree; this pins the phase of a rook, a bishop and a
    // queen to an actual number.
    EXPECT_EQ(positionFromPlacement("4k3/8/8/8/8/8/8/RB2K2Q").phase, 9);
}
