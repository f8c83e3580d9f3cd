// Pawn structure: each term counted on its own, passers lists, the boxed king and the cache.
#include "eval/pawns.h"

#include <gtest/gtest.h>

#include <string>

#include "board/fen.h"
#include "board/packed.h"
#include "eval/evaluate.h"
#include "eval/params.h"
#include "eval/tables.h"
#include "tests/support.h"

namespace {

// Every parameter 0 except the one under test, set to (4, -8): the pawn score is then
// that term alone, as a multiple of the parameter (signs checked in both halves).
class PawnTerm : public testing::Test {
protected:
    void TearDown() override {
        for (int i = 0; i < PARAM_COUNT; i++) evalParams[i] = defaultParams[i];
        buildEvalTables();
    }
    static void isolate(int param) {
        for (int i = 0; i < PARAM_COUNT; i++) evalParams[i] = 0;
        evalParams[param] = pack(4, -8);
        buildEvalTables();
    }
};

struct TermCase {
    const char* what;
    const char* fen;
    int param;
    int mg;  // expected middle-game half, white minus black; the end-game half is -2 x mg
};

const TermCase termCases[] = {
    // White's half of the start position, black without pawns.
    {"duofended 8", "4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", P_DUOFENDED, 8 * 4},
    {"shelter d2 e2 e2 f2", "4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", P_KSDEFM, 108 * 4},
    {"boxed e1", "4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", P_LUFTP, 4},
    {"eight controlled squares", "4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", P_PREDUNDANT, 8 * 4},
    {"no islands", "4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", P_ISLANDS, 0},
    {"eight passers on rank 2", "4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", P_PASSED, 8 * 4},
    // kpp: white king e1 to a3..h3 gives 3+4+6+6+6+6+6+4, black king e8 gives 8 x 2.
    {"king proximity", "4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", P_KPPDIST, 25 * 4},
    // a2 c2 e2: three islands, all isolated.
    {"three islands", "4k3/8/8/8/8/8/P1P1P3/4K3 w - - 0 1", P_ISLANDS, 2 * 4},
    {"three isolated, open", "4k3/8/8/8/8/8/P1P1P3/4K3 w - - 0 1", P_ISOO, 3 * 4},
    {"isolated on a half-open file", "4k3/2pp4/8/8/8/8/P1P1P3/4K3 w - - 0 1", P_ISOH, 4},
    {"isolated on open files", "4k3/2pp4/8/8/8/8/P1P1P3/4K3 w - - 0 1", P_ISOO, 2 * 4},
    {"islands both sides", "4k3/2pp4/8/8/8/8/P1P1P3/4K3 w - - 0 1", P_ISLANDS, 2 * 4},
    {"islands a and h are two", "4k3/8/8/8/8/8/P6P/4K3 w - - 0 1", P_ISLANDS, 4},
    // e2 e3: doubled once; e3 passed unless a black pawn stands ahead on d, e or f.
    {"doubled", "4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1", P_PDOUBLED, 4},
    {"e3 passed, e2 not", "4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1", P_PASSED, 4},
    {"black pawn behind e3", "4k3/8/8/8/8/3pP3/4P3/4K3 w - - 0 1", P_PASSED, 4},
    {"black pawn on f6 stops e3", "4k3/8/5p2/8/8/4P3/4P3/4K3 w - - 0 1", P_PASSED, 0},
    {"e4 scored", "4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", P_PASSED, 4},
    {"black passer", "4k3/8/8/8/4p3/8/8/4K3 w - - 0 1", P_PASSED, -4},
    // Backward d3: stop d4 attacked by c5 and free ahead; then stop d4 blocked by a pawn.
    {"backward, attacked stop", "4k3/8/8/2p5/4P3/3P4/8/4K3 w - - 0 1", P_PBKWD, 4},
    {"backward, open file", "4k3/8/8/2p5/4P3/3P4/8/4K3 w - - 0 1", P_BLOCKEDOPEN, 4},
    {"backward, blocked stop", "4k3/8/8/8/3pP3/3P4/8/4K3 w - - 0 1", P_PBKWD, 4},
    {"blocked stop is not open", "4k3/8/8/8/3pP3/3P4/8/4K3 w - - 0 1", P_BLOCKEDOPEN, 0},
    // d3 is backward behind its own pawn d4 (e5 keeps it from being isolated).
    {"backward behind an own pawn", "4k3/8/8/4P3/3P4/3P4/8/4K3 w - - 0 1", P_PBKWD, 4},
    {"backward both sides", "4k3/8/3p4/2p5/4P3/3P4/8/4K3 w - - 0 1", P_PBKWD, 0},
    {"c2 can still defend d4", "4k3/8/2p5/4P3/3P4/8/2P5/4K3 w - - 0 1", P_PBKWD, 0},
    // c4 passed (rank 4), d4 a candidate with one pawn in its front span: 4 + 3/4 x 4.
    {"passer and candidate", "4k3/8/4p3/8/2PP4/8/8/4K3 w - - 0 1", P_PASSED, 4 + 3},
    {"two pawns in the span", "4k3/2p5/4p3/8/2PP4/8/8/4K3 w - - 0 1", P_PASSED, 0},
    // Shelter and storm by relative rank.
    {"black shelter f7 g6 g6 h7", "6k1/5p1p/6p1/8/8/8/8/4K3 w - - 0 1", P_KSDEFM, -(27 + 44 + 27) * 4},
    {"shelter on the a-file window", "4k3/8/8/8/8/2P5/PP1P4/K7 w - - 0 1", P_KSDEFM, (54 + 27 + 22) * 4},
    {"black storm g4 h5", "4k3/8/8/7p/6p1/8/8/6K1 w - - 0 1", P_KSATTM, -(13 + 6) * 4},
    // Boxed kings.
    {"boxed g1", "4k3/8/8/8/8/8/5PPP/6K1 w - - 0 1", P_LUFTP, 4},
    {"h3 gives air", "4k3/8/8/8/8/7P/5PP1/6K1 w - - 0 1", P_LUFTP, 0},
    {"boxed in the corner", "4k3/8/8/8/8/8/6PP/7K w - - 0 1", P_LUFTP, 4},
    {"black boxed a8", "k7/pp6/8/8/8/8/8/4K3 w - - 0 1", P_LUFTP, -4},
    {"king on rank 2", "4k3/8/8/8/8/5PPP/6K1/8 w - - 0 1", P_LUFTP, 0},
};

TEST_F(PawnTerm, EachTermCountsPerPawn) {
    for (const TermCase& c : termCases) {
        isolate(c.param);
        Position pos = positionFromFen(c.fen);
        PackedScore score = evalPawns(pos).score;
        EXPECT_EQ(mgOf(score), c.mg) << c.what << ": " << c.fen;
        EXPECT_EQ(egOf(score), -2 * c.mg) << c.what << ": " << c.fen;
    }
}

// Squares of a passers list up to its end.
std::string passerList(const PawnEntry& e, int k) {
    std::string s;
    for (int i = 0; i < 8 && e.passers[k][i]; i++) s += std::to_string(e.passers[k][i]) + " ";
    return s;
}

TEST(Pawns, StartPositionIsBalancedWithoutPassers) {
    clearPawnCache();
    const PawnEntry& e = evalPawns(positionFromFen(START_FEN));
    EXPECT_EQ(e.score, pack(0, 0));
    EXPECT_EQ(passerList(e, white), "");
    EXPECT_EQ(passerList(e, black), "");
}

TEST(Pawns, AdvancedPassersAreListedInAscendingOrder) {
    struct Case {
        const char* fen;
        const char* white;
        const char* black;
    } cases[] = {
        {"4k3/8/4P3/8/8/8/8/4K3 w - - 0 1", "44 ", ""},  // e6 listed
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", "", ""},     // e4 is not in the enemy half
        {"4k3/8/8/8/8/4p3/8/4K3 w - - 0 1", "", "20 "},  // e3 for black
        {"4k3/8/8/4p3/8/8/8/4K3 w - - 0 1", "", ""},     // e5 for black is not
        {"4k3/P1P4P/4P3/1P6/8/8/6p1/4K3 w - - 0 1", "33 44 48 50 55 ", "14 "},
        {"4k3/8/3p4/4P3/8/8/8/4K3 w - - 0 1", "", ""},  // e5 attacked from d6 on its way
    };
    for (auto& c : cases) {
        clearPawnCache();
        const PawnEntry& e = evalPawns(positionFromFen(c.fen));
        EXPECT_EQ(passerList(e, white), c.white) << c.fen;
        EXPECT_EQ(passerList(e, black), c.black) << c.fen;
    }
}

// With the default parameters a lone white pawn on e6: passedBonus[5] 614/983, kpp for e7
// (white king at 6: 1 x 30, black king at 1: 9 x 30), d7 and f7 controlled 2 x 10/10,
// isolated on an open file -140/-170, storm against e8 45 x 10/0.
TEST(Pawns, LonePasserWithDefaults) {
    clearPawnCache();
    const PawnEntry& e = evalPawns(positionFromFen("4k3/8/4P3/8/8/8/8/4K3 w - - 0 1"));
    EXPECT_EQ(mgOf(e.score), 614 + 20 - 140 + 450);
    EXPECT_EQ(egOf(e.score), 983 + 30 - 270 + 20 - 170);
}

TEST(Pawns, SecondProbeIsAHitAndMissesRecompute) {
    clearPawnCache();
    Position pos = positionFromFen("4k3/8/4P3/8/8/8/8/4K3 w - - 0 1");
    uint64_t probes = pawnStats.probes, hits = pawnStats.hits;
    const PawnEntry& first = evalPawns(pos);
    EXPECT_EQ(pawnStats.probes, probes + 1);
    EXPECT_EQ(pawnStats.hits, hits);
    EXPECT_EQ(first.key, pos.pawnKey);
    PackedScore score = first.score;
    const PawnEntry& second = evalPawns(pos);
    EXPECT_EQ(&second, &first);
    EXPECT_EQ(pawnStats.probes, probes + 2);
    EXPECT_EQ(pawnStats.hits, hits + 1);
    EXPECT_EQ(second.score, score);

    // A hit returns what the entry holds; an emptied cache computes it again.
    pawnCache[pos.pawnKey & (PAWN_CACHE_SIZE - 1)].score = pack(1, 2);
    EXPECT_EQ(evalPawns(pos).score, pack(1, 2));
    clearPawnCache();
    EXPECT_EQ(pawnCache[pos.pawnKey & (PAWN_CACHE_SIZE - 1)].key, 0u);
    EXPECT_EQ(evalPawns(pos).score, score);
    EXPECT_EQ(pawnStats.hits, hits + 2);
}

// Boards the FEN reader accepts although no game reaches them: pawns on the first and last
// ranks, more than eight pawns, missing kings. Scored without reading outside any table.
TEST(Pawns, MalformedBoardsAreScoredSafely) {
    const char* fens[] = {
        "P3k2P/8/8/8/8/8/8/p3K2p w - - 0 1",
        "PPPPPPPP/PPPPPPPP/PPPPPPPP/8/8/pppppppp/pppppppp/pppppppp w - - 0 1",
        "8/8/8/8/8/8/8/8 w - - 0 1",
        "8/4P3/8/8/8/8/4p3/8 b - - 0 1",
    };
    for (const char* fen : fens) {
        clearPawnCache();
        const PawnEntry& e = evalPawns(positionFromFen(fen));
        for (int k = 0; k < 2; k++)
            for (int i = 0; i < 8 && e.passers[k][i]; i++) {
                int s = e.passers[k][i];
                EXPECT_TRUE(k == white ? s >= A5 && s < A8 : s < A5 && s > H1) << fen << " " << s;
            }
    }
}

}  // namespace
