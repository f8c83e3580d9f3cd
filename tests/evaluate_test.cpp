// Static evaluation: the start position, each piece term on its own, the drawish scaling
// with its truncations, the passed-pawn advance test, KPK, the cache, and the colour-flip
// and mirror invariants over positions from random play.
#include "eval/evaluate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/bits.h"
#include "board/fen.h"
#include "board/packed.h"
#include "eval/kpk.h"
#include "eval/params.h"
#include "eval/pawns.h"
#include "eval/personality.h"
#include "eval/tables.h"
#include "gen/make.h"
#include "gen/movegen.h"
#include "gen/see.h"
#include "tests/support.h"

namespace {

void clearCaches() {
    clearEvalCache();
    clearPawnCache();
}

// Evaluation from empty caches.
int freshEvaluate(const Position& pos) {
    clearCaches();
    return evaluate(pos);
}

Position withSideToMove(Position pos, int side) {
    pos.ctm = side;
    return pos;
}

void restoreDefaultParams() {
    for (int i = 0; i < PARAM_COUNT; i++) evalParams[i] = defaultParams[i];
    buildEvalTables();
}

TEST(Evaluate, StartPositionIsTheTempoBonus) {
    Position pos = positionFromFen(START_FEN);
    EXPECT_EQ(freshEvaluate(pos), 9);
    EXPECT_EQ(freshEvaluate(withSideToMove(pos, black)), 9);
}

// Every parameter 0 except the ones a case names: evaluate then shows the named terms and
// the scaling alone (no tempo bonus, no piece values, psq 0 unless set).
class EvalTerm : public testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < PARAM_COUNT; i++) evalParams[i] = 0;
        buildEvalTables();
    }
    void TearDown() override { restoreDefaultParams(); }
    static void setOnly(int param, PackedScore value) {
        for (int i = 0; i < PARAM_COUNT; i++) evalParams[i] = 0;
        evalParams[param] = value;
        buildEvalTables();
    }
};

// The blended score v = 24 x (mg, eg) when mg = eg, so each case reads: scale 24 x T,
// divide by 24 with rounding, divide by 10 with rounding.
struct ScaleCase {
    const char* what;
    const char* fen;
    int mg, eg;
    int whiteToMove, blackToMove;
};

const ScaleCase scaleCases[] = {
    // 24000 x 0.5 x pawnScale[3] 0.8 = 9600 -> 400 millipawns.
    {"opposite bishops alone: halved, then pawnScale", "4k3/p7/8/3b4/8/8/PPP5/2B1K3 w - - 0 1", 1000, 1000,
     40, -40},
    // No halving, but the leading side's three pawns still scale (x 0.8).
    {"same-coloured bishops: pawnScale only", "4k3/p7/3b4/8/8/8/PPP5/2B1K3 w - - 0 1", 1000, 1000, 80, -80},
    // Opposite bishops with more material: x 0.9 at phase 12, then x 0.8.
    {"opposite bishops, phase 12", "1r2k3/p7/1r6/3b4/8/8/PPP5/2BQK3 w - - 0 1", 1000, 1000, 72, -72},
    {"opposite bishops, phase 14", "1r2k3/p7/1r6/3b4/8/8/PPP5/2BQK2R w - - 0 1", 1000, 1000, 80, -80},
    {"opposite bishops with a knight", "4k3/p7/8/3b4/8/8/PPP5/2B1K1N1 w - - 0 1", 1000, 1000, 72, -72},
    // Only kings and pawns: x 1.3 and no pawnScale.
    {"kings and pawns", "4k3/p7/8/8/8/8/PPP5/4K3 w - - 0 1", 1000, 1000, 130, -130},
    // No pawns: x 0.1 when the material is close and small, else x 0.4.
    {"rook against rook", "r3k3/8/8/8/8/8/8/R3K3 w - - 0 1", 1000, 1000, 10, -10},
    {"queen against rook", "r3k3/8/8/8/8/8/8/3QK3 w - - 0 1", 1000, 1000, 40, -40},
    {"bishop and knight against two knights", "nn2k3/8/8/8/8/8/8/BN2K3 w - - 0 1", 1000, 1000, 10, -10},
    {"two bishops count one more", "n3k3/8/8/8/8/8/8/BB2K3 w - - 0 1", 1000, 1000, 40, -40},
    {"rook and knight each", "rn2k3/8/8/8/8/8/8/RN2K3 w - - 0 1", 1000, 1000, 40, -40},
    {"bare kings", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 1000, 1000, 10, -10},
    // The leading side's pawn count decides: black leads with two pawns (x 0.7).
    {"black leads with two pawns", "r3k3/pp6/8/8/8/8/PPPPP3/R3K3 w - - 0 1", -1000, -1000, -70, 70},
    {"white leads with five pawns", "r3k3/pp6/8/8/8/8/PPPPP3/R3K3 w - - 0 1", 1000, 1000, 100, -100},
    // Above phase 24 (a promoted queen) the blend stays at the middle game alone.
    {"phase 30 blends as 24", "rnbqkbnr/pppppppp/8/8/4Q3/8/PPPPPPPP/RNBQKBNR w - - 0 1", 1000, -1000, 100,
     -100},
    // Phase blend of a rook ending (phase 4): v = 4 mg + 20 eg.
    {"phase blend", "r3k3/ppppp3/8/8/8/8/PPPPP3/R3K3 w - - 0 1", 600, -30, 8, -8},
    // Rounding: v = 108 is 4.5 millipawns -> 5 -> 1 centipawn; v = 96 -> 4 -> 0.
    {"half a millipawn rounds up", "r3k3/ppppp3/8/8/8/8/PPPPP3/R3K3 w - - 0 1", 27, 0, 1, -1},
    {"below half rounds down", "r3k3/ppppp3/8/8/8/8/PPPPP3/R3K3 w - - 0 1", 4, 4, 0, 0},
    {"negative halves round away from zero", "r3k3/ppppp3/8/8/8/8/PPPPP3/R3K3 w - - 0 1", -27, 0, -1, 1},
    // 840 x 0.7 is 588 in double arithmetic (587 with extended precision): 588 / 24 = 24.5 -> 25 -> 3.
    {"double product before truncation", "r3k3/ppppp3/8/8/8/8/PP6/R3K3 w - - 0 1", 35, 35, 3, -3},
};

TEST_F(EvalTerm, DrawishScalingAndRounding) {
    for (const ScaleCase& c : scaleCases) {
        Position pos = positionFromFen(c.fen);
        pos.psq = pack(c.mg, c.eg);
        EXPECT_EQ(freshEvaluate(pos), c.whiteToMove) << c.what;
        EXPECT_EQ(freshEvaluate(withSideToMove(pos, black)), c.blackToMove) << c.what;
    }
}

// One parameter at (1000, 1000) (ksarea at (100, 100)); white to move, the leading side has
// five or more pawns so nothing is scaled: the result is the term count x 100.
struct PieceTermCase {
    const char* what;
    const char* fen;
    int param;
    int expected;
};

const PieceTermCase pieceTermCases[] = {
    {"rook on an open file", "4k3/ppp2pp1/8/8/8/8/PPP2PP1/3RK3 w - - 0 1", P_ROPEN, 100},
    {"open file is not half open", "4k3/ppp2pp1/8/8/8/8/PPP2PP1/3RK3 w - - 0 1", P_RHALF, 0},
    {"rook on a half-open file", "4k3/pppp2p1/8/8/8/8/PPP2PP1/3RK3 w - - 0 1", P_RHALF, 100},
    {"half-open file is not open", "4k3/pppp2p1/8/8/8/8/PPP2PP1/3RK3 w - - 0 1", P_ROPEN, 0},
    {"own pawn on the file: no ropen", "4k3/ppp2pp1/8/8/8/8/PPPP1P2/3RK3 w - - 0 1", P_ROPEN, 0},
    {"own pawn on the file: no rhalf", "4k3/pppp2p1/8/8/8/8/PPPP1P2/3RK3 w - - 0 1", P_RHALF, 0},
    {"black rook on an open file", "3rk3/ppp2pp1/8/8/8/8/PPP2PP1/4K3 w - - 0 1", P_ROPEN, -100},
    {"rook pair", "4k3/ppppp3/8/8/8/8/PPPPP3/R3K2R w - - 0 1", P_RPAIR, 100},
    {"rook and queen", "4k3/ppppp3/8/8/8/8/PPPPP3/R2QK3 w - - 0 1", P_QPAIR, 100},
    {"bishop pair", "4k3/ppppp3/8/8/8/8/PPPPP3/2B1KB2 w - - 0 1", P_BPAIR, 100},
    // e4 attacks the knight d5 and the pawn f5; f5 attacks e4.
    {"pawn threats", "4k3/1pp1p3/8/3n1p2/4P3/8/PPPP4/4K3 w - - 0 1", P_PTHREAT, 100},
    {"a pawn giving check threatens the king", "4k3/pppp4/8/8/8/8/5p2/N3K3 w - - 0 1", P_PTHREAT, -100},
    // Only the e-file is out of reach of black pawns: the knight e5 counts, not the queen
    // e2 nor the rook d1.
    {"outpost", "4k3/ppp3pp/8/4N3/8/8/PPP1Q1PP/3RK3 w - - 0 1", P_OUTPOST, 100},
    {"black pawn blocked by a knight", "4k3/pppppppp/4N3/8/8/8/PPPPP3/4K3 w - - 0 1", P_PMOB, 100},
    {"minors behind own pawns", "1n2k3/ppppp3/8/8/8/8/PPPPP3/2BNK3 w - - 0 1", P_MINORBEHIND, 100},
    {"knight with eight pawns", "1n2k3/ppppp3/8/8/8/8/PPPPPPPP/1N2K3 w - - 0 1", P_NWP, 300},
    {"knight with three pawns", "1n2k3/ppp5/8/8/8/8/PPPPP3/1N2K3 w - - 0 1", P_NWP, 200},
    {"rook with seven pawns", "r3k3/ppppp3/8/8/8/8/PPPPPPP1/R3K3 w - - 0 1", P_RWP, 200},
    // c1 is dark: b2 d2 on its colour, a2 c2 e2 on the other; f1 is light.
    {"dark bishop", "4k3/ppppp3/8/8/8/8/PPPPP3/2B1K3 w - - 0 1", P_BWP, 100},
    {"light bishop", "4k3/ppppp3/8/8/8/8/PPPPP3/4KB2 w - - 0 1", P_BWP, -100},
    // King attack: curve (k - 2)^2 x 100 for the summed weights k.
    {"knight near the king", "4k3/8/8/4N3/8/8/PPPPP3/4K3 w - - 0 1", P_KSAREA, 490},
    {"knight and rook", "4k3/7R/8/4N3/8/8/PPPPP3/4K3 w - - 0 1", P_KSAREA, 1690},
    {"knight, rook and bishop", "4k3/7R/8/4N3/2B5/8/PPPPP3/4K3 w - - 0 1", P_KSAREA, 2890},
    {"bishop alone", "4k3/8/8/8/2B5/8/PPPPP3/4K3 w - - 0 1", P_KSAREA, 40},
    {"queen on both lines counts once", "4k3/8/5Q2/8/8/8/PPPPP3/4K3 w - - 0 1", P_KSAREA, 90},
    {"knight out of reach", "4k3/8/8/8/8/8/PPPPP3/N3K3 w - - 0 1", P_KSAREA, 0},
};

TEST_F(EvalTerm, PieceTermsCountPerPiece) {
    for (const PieceTermCase& c : pieceTermCases) {
        setOnly(c.param, c.param == P_KSAREA ? pack(100, 100) : pack(1000, 1000));
        EXPECT_EQ(freshEvaluate(positionFromFen(c.fen)), c.expected) << c.what;
    }
}

// A white passer on e6 with passed = (1000, 1000): passedScore 1000 plus passedFree 400 or
// passedStuck -100; the lone pawn leads and is scaled by pawnScale[1] 0.55.
TEST_F(EvalTerm, PasserAdvanceIsJudgedWithTheOwnerMoving) {
    setOnly(P_PASSED, pack(1000, 1000));
    struct Case {
        const char* what;
        const char* fen;
        int expected;  // white to move; black to move gives the negation
    } cases[] = {
        {"e7 attacked by a rook", "4r2k/8/4P3/8/8/8/8/K7 w - - 0 1", 50},
        {"e7 safe", "7k/8/4P3/8/8/7r/8/K7 w - - 0 1", 77},
        {"e7 occupied", "8/4k3/4P3/8/8/7r/8/K7 w - - 0 1", 50},
        {"e7 attacked and defended by the king", "4r2k/8/3KP3/8/8/8/8/8 w - - 0 1", 77},
    };
    for (auto& c : cases) {
        Position pos = positionFromFen(c.fen);
        EXPECT_EQ(freshEvaluate(pos), c.expected) << c.what;
        EXPECT_EQ(freshEvaluate(withSideToMove(pos, black)), -c.expected) << c.what;
    }
}

// The board of fen turned left to right (placement only).
std::string mirroredFen(const std::string& fen) {
    std::string placement = fen.substr(0, fen.find(' ')), out, rank;
    for (char c : placement + "/") {
        if (c != '/') {
            rank.insert(rank.begin(), c);
            continue;
        }
        out += (out.empty() ? "" : "/") + rank;
        rank.clear();
    }
    return out + fen.substr(fen.find(' '));
}

TEST(Evaluate, KingPawnKingComesFromTheTableUncached) {
    // Centipawns for the side to move; each board also mirrored left to right.
    struct Case {
        const char* fen;
        int expected;
    } cases[] = {
        {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", 404}, {"4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", -404},
        {"8/4k3/8/3KP3/8/8/8/8 w - - 0 1", 3},    {"8/4k3/8/3KP3/8/8/8/8 b - - 0 1", -3},
        {"k7/8/PK6/8/8/8/8/8 w - - 0 1", 3},      {"k7/8/PK6/8/8/8/8/8 b - - 0 1", -3},
        {"7k/8/8/8/8/8/P7/K7 w - - 0 1", 356},    {"8/8/8/4p3/4k3/8/4K3/8 w - - 0 1", -388},
        {"8/8/8/4p3/4k3/8/4K3/8 b - - 0 1", 3},
    };
    for (auto& c : cases) {
        for (const std::string& fen : {std::string(c.fen), mirroredFen(c.fen)}) {
            Position pos = positionFromFen(fen);
            clearCaches();
            EXPECT_EQ(evaluate(pos), c.expected) << fen;
            EXPECT_NE(evalCache[pos.key & (EVAL_CACHE_SIZE - 1)].key, pos.key) << fen;
        }
    }
    // A knight or a second pawn: the general evaluation, cached.
    for (const char* fen : {"4k3/8/4K3/4P3/8/8/8/6N1 w - - 0 1", "4k3/8/4K3/4P3/8/8/8/6n1 w - - 0 1",
                            "4k3/8/4K3/4P3/8/8/4P3/8 w - - 0 1", "4k3/8/4K3/4P3/8/8/8/5B2 w - - 0 1"}) {
        Position pos = positionFromFen(fen);
        int v = freshEvaluate(pos);
        EXPECT_EQ(evalCache[pos.key & (EVAL_CACHE_SIZE - 1)].key, pos.key) << fen;
        EXPECT_EQ(evalCache[pos.key & (EVAL_CACHE_SIZE - 1)].score, v) << fen;
    }
}

TEST(Evaluate, MobilityCountsAndZoneFlag) {
    struct Case {
        const char* what;
        const char* fen;
        int type, square;
        int count, flag;
    } cases[] = {
        // c4 is attacked by the pawn d5; the pawn d5 itself counts.
        {"knight", "4k3/8/8/3p4/8/4N3/8/4K3 w - - 0 1", knight, E3, 7, 0},
        {"knight reaching e7", "4k3/8/8/5N2/8/8/8/4K3 w - - 0 1", knight, F5, 8, 1},
        // Own pawn a2 is not counted, own king e1 is.
        {"rook", "4k3/8/8/8/8/8/P7/R3K3 w - - 0 1", rook, A1, 4, 0},
        // The enemy king counts; d8 is next to it.
        {"rook on the eighth", "R3k3/8/8/8/8/8/8/4K3 w - - 0 1", rook, A8, 11, 1},
        // A knight on e3 counts although a pawn defends it; a pawn there would not, and
        // it takes d2 away as well.
        {"bishop onto a defended knight", "4k3/8/8/8/5p2/4n3/8/2B1K3 w - - 0 1", bishop, C1, 4, 0},
        {"bishop onto a defended pawn", "4k3/8/8/8/5p2/4p3/8/2B1K3 w - - 0 1", bishop, C1, 2, 0},
        {"black bishop", "4k3/8/8/8/8/8/3P4/2b1K3 b - - 0 1", bishop, C1, 3, 1},
        // The enemy king counts on a square its own pawn guards: e2-e5 and the seven of rank 1.
        {"rook onto a guarded king", "8/8/3p4/4k3/8/8/8/K3R3 b - - 0 1", rook, E1, 11, 1},
    };
    for (auto& c : cases) {
        Position pos = positionFromFen(c.fen);
        int k = (pos.pieces[white][c.type] & bit(c.square)) ? white : black;
        Bitboard zone = kingAttacks[nextBit(pos.pieces[k ^ 1][king])];
        Mobility m = c.type == knight   ? knightMobility(pos, k, c.square, zone)
                     : c.type == bishop ? bishopMobility(pos, k, c.square, zone)
                                        : rookMobility(pos, k, c.square, zone);
        EXPECT_EQ(m.count, c.count) << c.what;
        EXPECT_EQ(m.flag, c.flag) << c.what;
    }
}

// Positions from a few varied starts, by a fixed pseudo-random walk over legal moves.
std::vector<Position> playedPositions(int walksPerStart, int plies) {
    const char* starts[] = {
        START_FEN,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 0 1",
        "8/5pk1/6p1/2B5/1b3P2/6PK/8/8 w - - 0 1",
        "4k3/pp3ppp/8/3P4/8/8/PP3PPP/4K3 w - - 0 1",
        "rnbqkb1r/pp1p1ppp/4pn2/2pP4/2P5/8/PP2PPPP/RNBQKBNR w KQkq c6 0 4",
    };
    std::vector<Position> out;
    uint64_t seed = 0x9e3779b97f4a7c15ULL;
    for (const char* fen : starts) {
        for (int w = 0; w < walksPerStart; w++) {
            Position cur = positionFromFen(fen);
            out.push_back(cur);
            for (int ply = 0; ply < plies; ply++) {
                Move moves[MAX_MOVES];
                int n = genAllMoves(cur, moves);
                Position legal[MAX_MOVES];
                int nl = 0;
                for (int i = 0; i < n; i++) {
                    make(cur, legal[nl], moves[i]);
                    if (!kingAttacked(legal[nl], sideToMove(cur))) nl++;
                }
                if (nl == 0) break;
                seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
                Position next = legal[(seed >> 33) % uint64_t(nl)];
                next.prev = nullptr;
                out.push_back(next);
                cur = next;
            }
        }
    }
    return out;
}

// FEN of pos, optionally with the colours swapped and the board turned upside down, or
// mirrored left to right (castling rights dropped: they are not mirror-symmetric).
enum class Transform { none, colourFlip, mirror };

std::string transformedFen(const Position& pos, Transform t) {
    const char* letters[2] = {"-PNBRQK", "-pnbrqk"};
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
        int run = 0;
        for (int file = 0; file < 8; file++) {
            int s = rank * 8 + file;
            int from = t == Transform::colourFlip ? s ^ 56 : t == Transform::mirror ? s ^ 7 : s;
            char c = 0;
            for (int k = 0; k < 2; k++)
                for (int ty = pawn; ty <= king; ty++)
                    if (pos.pieces[k][ty] & bit(from))
                        c = letters[t == Transform::colourFlip ? k ^ 1 : k][ty];
            if (!c) {
                run++;
                continue;
            }
            if (run) fen += char('0' + run);
            run = 0;
            fen += c;
        }
        if (run) fen += char('0' + run);
        if (rank) fen += '/';
    }
    int side = sideToMove(pos) ^ (t == Transform::colourFlip ? 1 : 0);
    fen += side == white ? " w " : " b ";
    auto may = [&](int kingSq, int rookSq) { return !(pos.touched & (bit(kingSq) | bit(rookSq))); };
    std::string castle;
    if (t != Transform::mirror) {
        bool rights[4] = {may(E1, H1), may(E1, A1), may(E8, H8), may(E8, A8)};
        if (t == Transform::colourFlip) {
            std::swap(rights[0], rights[2]);
            std::swap(rights[1], rights[3]);
        }
        const char* names = "KQkq";
        for (int i = 0; i < 4; i++)
            if (rights[i]) castle += names[i];
    }
    fen += castle.empty() ? "-" : castle;
    if (pos.ep) {
        int s = nextBit(pos.ep);
        s = t == Transform::colourFlip ? s ^ 56 : t == Transform::mirror ? s ^ 7 : s;
        fen += std::string(" ") + char('a' + fileOf(s)) + char('1' + rankOf(s));
    } else {
        fen += " -";
    }
    return fen + " 0 1";
}

// The advance test of one advanced passer with a free stop square: whether see says the
// advance loses, and whether some colour has two pieces of one kind aimed at the stop square
// (sliders along their full lines, as see gathers them). see takes the lowest-numbered piece
// of a kind, and which one that is can change under a flip or a mirror.
struct PasserAdvance {
    int colour, square;
    bool loses, choice;
};

std::vector<PasserAdvance> passerAdvances(const Position& pos) {
    std::vector<PasserAdvance> out;
    clearPawnCache();
    const PawnEntry e = evalPawns(pos);
    for (int k = 0; k < 2; k++)
        for (int i = 0; i < 8 && e.passers[k][i]; i++) {
            int p = e.passers[k][i], q = k == white ? p + 8 : p - 8;
            if (occupancy(pos) & bit(q)) continue;
            bool choice = false;
            Bitboard to = bit(q);
            for (int c = 0; c < 2; c++) {
                const Bitboard* b = pos.pieces[c];
                Bitboard pawns = b[pawn] & (c == white ? pawnAttacksOf<black>(to) : pawnAttacksOf<white>(to));
                for (Bitboard set : {pawns, b[knight] & knightAttacks[q], b[bishop] & bishopLines[q],
                                     b[rook] & rookLines[q], b[queen] & queenLines[q]})
                    choice |= popCount(set) >= 2;
            }
            out.push_back({k, p, see(pos, makeMove(p, q), k ^ sideToMove(pos)) < 0, choice});
        }
    return out;
}

// True when the images differ in the advance test of some passer, and only where see had
// a choice of piece in one of them; false when a passer has no counterpart.
bool onlySeeChoiceDiffers(const Position& pos, const Position& image, Transform t) {
    std::vector<PasserAdvance> mine = passerAdvances(pos), theirs = passerAdvances(image);
    if (mine.size() != theirs.size()) return false;
    bool differs = false;
    for (const PasserAdvance& a : mine) {
        int colour = t == Transform::colourFlip ? a.colour ^ 1 : a.colour;
        int square = t == Transform::colourFlip ? a.square ^ 56 : a.square ^ 7;
        auto b = std::find_if(theirs.begin(), theirs.end(), [&](const PasserAdvance& x) {
            return x.colour == colour && x.square == square;
        });
        if (b == theirs.end()) return false;
        if (a.loses == b->loses) continue;
        if (!a.choice && !b->choice) return false;
        differs = true;
    }
    return differs;
}

TEST(Evaluate, ColourFlipAndMirrorGiveTheSameScore) {
    std::vector<Position> positions = playedPositions(12, 70);
    ASSERT_GT(positions.size(), 3000u);
    int compared = 0, excused = 0;
    for (const Position& played : positions) {
        Position pos = positionFromFen(transformedFen(played, Transform::none));
        int v = freshEvaluate(pos);
        for (Transform t : {Transform::colourFlip, Transform::mirror}) {
            std::string fen = transformedFen(played, t);
            Position image = positionFromFen(fen);
            int w = freshEvaluate(image);
            compared++;
            if (v == w) continue;
            // The one rule that is not symmetric: see recaptures with the lowest-numbered piece
            // of a kind. Excuse a mismatch only where that choice exists and changes a verdict.
            if (onlySeeChoiceDiffers(pos, image, t)) {
                excused++;
                continue;
            }
            ADD_FAILURE() << transformedFen(played, Transform::none) << " gives " << v << ", " << fen
                          << " gives " << w;
        }
    }
    EXPECT_LT(excused, compared / 100);
}

TEST(Evaluate, CachedResultsEqualFreshOnes) {
    std::vector<Position> positions = playedPositions(3, 60);
    clearCaches();
    std::vector<int> warm;
    for (const Position& pos : positions) warm.push_back(evaluate(pos));
    for (size_t i = 0; i < positions.size(); i++) {
        // Pawn cache warm, evaluation cache cold; then both cold; then the cache hit.
        clearEvalCache();
        int pawnsWarm = evaluate(positions[i]);
        int fresh = freshEvaluate(positions[i]);
        EXPECT_EQ(warm[i], fresh) << i;
        EXPECT_EQ(pawnsWarm, fresh) << i;
        EXPECT_EQ(evaluate(positions[i]), fresh) << i;
    }
}

TEST(Evaluate, CacheHitsAndRebuildsRecompute) {
    Position pos = positionFromFen(START_FEN);
    EXPECT_EQ(freshEvaluate(pos), 9);
    EvalCacheEntry& slot = evalCache[pos.key & (EVAL_CACHE_SIZE - 1)];
    ASSERT_EQ(slot.key, pos.key);
    slot.score = 1234;
    EXPECT_EQ(evaluate(pos), 1234);
    clearEvalCache();
    EXPECT_EQ(slot.key, 0u);
    EXPECT_EQ(evaluate(pos), 9);

    // A personality with a side-to-move bonus of 190 in the middle game.
    std::ifstream in(std::string(VESK_SOURCE_DIR) + "/personalities/default.txt");
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf() << "hmb 190 20\n";
    std::string path = makeTempDir("evaluate_personality") + "/tempo.txt";
    std::ofstream(path) << text.str();
    evaluate(pos);
    loadPersonality(path.c_str());
    EXPECT_EQ(evaluate(pos), 19);
    restoreDefaultParams();
    EXPECT_EQ(evaluate(pos), 9);
}

// A cache hit answers before the pawn structure is probed; the table path of king and pawn
// against king probes it on every call, as it is never cached.
TEST(Evaluate, PawnProbesFollowTheOrderOfTheSteps) {
    clearCaches();
    for (const char* fen : {START_FEN, "4k3/8/4K3/4P3/8/8/8/8 w - - 0 1"}) {
        Position pos = positionFromFen(fen);
        bool kpk = std::string(fen) != START_FEN;
        uint64_t probes = pawnStats.probes, hits = pawnStats.hits;
        evaluate(pos);
        EXPECT_EQ(pawnStats.probes, probes + 1) << fen;
        EXPECT_EQ(pawnStats.hits, hits) << fen;
        evaluate(pos);
        EXPECT_EQ(pawnStats.probes, probes + (kpk ? 2 : 1)) << fen;
        EXPECT_EQ(pawnStats.hits, hits + (kpk ? 1 : 0)) << fen;
    }
}

// A personality load leaves nothing behind in either cache: after it every result, warm or
// cold, is the one computed from scratch with the new parameters.
TEST(Evaluate, PersonalityLoadRecomputesEveryResult) {
    std::vector<Position> positions = playedPositions(2, 40);
    clearCaches();
    std::vector<int> before;
    std::vector<PackedScore> pawnsBefore;
    for (const Position& pos : positions) {
        before.push_back(evaluate(pos));
        pawnsBefore.push_back(evalPawns(pos).score);
    }

    // Other values for a pawn-structure term that nearly every structure has (squares the
    // pawns control), for a piece term read directly (rook on an open file) and for the
    // side-to-move bonus.
    std::ifstream in(std::string(VESK_SOURCE_DIR) + "/personalities/default.txt");
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf() << "predundant 40 -30\nropen 400 20\nhmb 130 70\n";
    std::string path = makeTempDir("evaluate_reload") + "/other.txt";
    std::ofstream(path) << text.str();
    loadPersonality(path.c_str());

    // Warm results first, every one from the caches as the load left them; then the same
    // from scratch.
    std::vector<PackedScore> pawnsWarm;
    for (const Position& pos : positions) pawnsWarm.push_back(evalPawns(pos).score);
    clearPawnCache();
    int changed = 0, pawnsChanged = 0;
    for (size_t i = 0; i < positions.size(); i++) {
        EXPECT_EQ(pawnsWarm[i], evalPawns(positions[i]).score) << i;
        pawnsChanged += pawnsWarm[i] != pawnsBefore[i];
    }
    std::vector<int> warm;
    for (const Position& pos : positions) warm.push_back(evaluate(pos));
    for (size_t i = 0; i < positions.size(); i++) {
        EXPECT_EQ(warm[i], freshEvaluate(positions[i])) << i;
        changed += warm[i] != before[i];
    }
    // The new values reach most results, so stale entries cannot pass unseen.
    EXPECT_GT(pawnsChanged, int(positions.size()) / 2);
    EXPECT_GT(changed, int(positions.size()) / 2);
    restoreDefaultParams();
}

// Division by 24 in double arithmetic: v = 12 gives 12 x (1/24) + 0.5 = 1 exactly, so one
// millipawn; with x87 extended precision it would truncate to 0. With a side-to-move bonus of
// 4 millipawns that millipawn decides the rounding of the centipawn result.
TEST_F(EvalTerm, DivisionBy24RoundsInDoubleArithmetic) {
    setOnly(P_HMB, pack(4, 4));
    // Phase 2 (one rook), white leads with five pawns: v = 2 x 6 + 22 x 0 = 12, unscaled.
    Position pos = positionFromFen("4k3/ppppp3/8/8/8/8/PPPPP3/R3K3 w - - 0 1");
    pos.psq = pack(6, 0);
    EXPECT_EQ(freshEvaluate(pos), 1);                         // (1 + 4) / 10 rounds to 1
    EXPECT_EQ(freshEvaluate(withSideToMove(pos, black)), 0);  // (4 - 1) / 10 rounds to 0
    pos.psq = pack(-6, 0);
    EXPECT_EQ(freshEvaluate(pos), 0);                         // (-1 + 4) / 10
    EXPECT_EQ(freshEvaluate(withSideToMove(pos, black)), 1);  // (4 + 1) / 10
}

// Personality values anywhere in the range a file can give without wrapping: blending and
// scaling cannot overflow, and every result stays within +-30000, below the mate scores. A
// queen worth the most (the least) puts the side that has it at the top (the bottom).
TEST_F(EvalTerm, ExtremePersonalitiesStayWithinBounds) {
    constexpr int32_t HIGH = (1 << 30) - 1, LOW = -(1 << 30);
    const char* fens[] = {
        START_FEN,
        "r3k2r/p1pp1pb1/bn2pnp1/2qPN3/1p2P3/2N2Q1p/PPPBBPPP/R4RK1 w - -",
        "4k3/8/8/8/8/8/8/3QK3 w - -",
        "4k3/pp6/8/8/8/8/PPPPP3/4K3 b - -",
        "4k3/p2b4/8/8/8/8/P3B3/4K3 w - -",
        "r3k3/8/8/8/8/8/8/R3K3 w - -",
    };
    const PackedScore extremes[] = {pack(HIGH, HIGH), pack(LOW, LOW), pack(HIGH, LOW), pack(LOW, HIGH)};
    for (PackedScore value : extremes) {
        for (int i = 0; i < PARAM_COUNT; i++) evalParams[i] = value;
        buildEvalTables();
        for (const char* fen : fens)
            for (int side : {white, black}) {
                const int v = freshEvaluate(withSideToMove(positionFromFen(fen), side));
                EXPECT_LE(v, 30000) << fen << " " << mgOf(value) << " " << egOf(value);
                EXPECT_GE(v, -30000) << fen << " " << mgOf(value) << " " << egOf(value);
            }
    }
    const struct {
        PackedScore qval;
        int whiteToMove;
    } queens[] = {{pack(HIGH, HIGH), 30000}, {pack(LOW, LOW), -30000}, {pack(1000000, 1000000), 30000}};
    for (const auto& q : queens) {
        setOnly(P_QVAL, q.qval);
        const Position pos = positionFromFen("4k3/8/8/8/8/8/8/3QK3 w - -");
        EXPECT_EQ(freshEvaluate(pos), q.whiteToMove) << mgOf(q.qval);
        EXPECT_EQ(freshEvaluate(withSideToMove(pos, black)), -q.whiteToMove) << mgOf(q.qval);
    }
}

// Boards the FEN reader accepts although no game reaches them are evaluated without
// reading outside any table.
TEST(Evaluate, MalformedBoardsAreEvaluatedSafely) {
    const char* fens[] = {
        "P3k2P/8/8/8/8/8/8/p3K2p w - - 0 1",
        "PPPPPPPP/PPPPPPPP/PPPPPPPP/8/8/pppppppp/pppppppp/pppppppp w - - 0 1",
        "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/NNNNNNNN/BBBBBBBB/RRRRRRRR/qqqqqqqk b - - 0 1",
        "NNNNNNNN/NNNNNNNN/BBBBBBBB/RRRRRRRR/8/8/PPPPPPPP/4k3 w - - 0 1",
        "8/8/8/8/8/8/8/8 w - - 0 1",
        "8/4P3/8/8/8/8/8/8 w - - 0 1",
        "8/4P3/8/8/8/8/4p3/8 b - - 0 1",
        "4k3/8/8/8/8/8/8/4P3 w - - 0 1",
        "4k3/4K3/8/8/8/8/8/4p3 b - - 0 1",
    };
    for (const char* fen : fens) {
        Position pos = positionFromFen(fen);
        int v = freshEvaluate(pos);
        EXPECT_EQ(evaluate(pos), v) << fen;
    }
}

// Results of a fixed list computed once: the 64-bit and the 32-bit build must both give
// exactly these, the drawish scalings and roundings included.
TEST(Evaluate, FixedPositionsKeepTheirScores) {
    struct Case {
        const char* fen;
        int expected;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -", 9},
        {"r3k2r/p1pp1pb1/bn2pnp1/2qPN3/1p2P3/2N2Q1p/PPPBBPPP/R4RK1 w - -", 123},
        {"2rr1q1k/pp3bp1/1nn2N1p/3p4/2pP4/2P3Q1/PPB4P/4RRK1 w - -", -201},
        {"r1b1r1k1/pp2ppbp/B1np1np1/8/3NP1q1/2N1BP2/PPP2KPP/R1Q4R w - -", -5},
        {"1rb2rk1/3qbppp/p2p4/n2np1B1/1p1PP3/5N1P/PP3PP1/RB1QRNK1 w - -", 11},
        {"3q1rkb/p3pp1p/1p2b1p1/1Nr3B1/P1B1P1n1/2N2P2/1PPQ2PP/2KR3R b - -", -449},
        {"r1b4r/p2nkp2/1p2pqpp/3p4/BPPpP3/2N5/P2Q1PPP/R4KNR w - -", 228},
        {"1nb1kb1r/rp1p1ppp/p3pn2/2pP4/2P5/6P1/PPq1PP1P/RNBK1BNR w - -", -1049},
        {"1r3r2/1bq1bpkp/p2pBn2/2B3p1/1p2n3/P1N5/1PPQNPPP/2K2R1R w - -", -54},
        {"3r4/ppkb1R2/3q2pp/4p3/2B2Q2/8/PPP2B2/2K5 b - -", -201},
        {"3r1k2/4npp1/1pp1r2p/p1R4P/P2PPPP1/1N6/5K2/7R w - -", 67},
        {"2q1r1rk/3bbnn1/3p1pp1/p1pPp2p/PpP1P1P1/1P2BNNP/2B2PR1/1R1Q3K b - -", -68},
        {"r1b1kb1r/pq2p1pp/np6/2ppPp2/P5P1/2P2N2/1PP1QPBP/R1B1K2R w - -", 72},
        {"8/2p4r/8/KP1pk3/3R1p2/8/4P1P1/8 w - -", -50},
        {"5bk1/8/1B3p2/8/5pP1/8/7K/8 w - -", -82},
        {"6k1/8/3pnp2/p1pP1P2/P1P5/8/3K4/1B6 w - -", 35},
        {"5k2/1p6/5Pp1/p2P3p/7P/PP6/5P2/2K5 w - -", 389},
        {"8/6k1/4p1p1/7p/5P1P/6K1/8/8 w - -", -103},
        {"5k2/3r4/4K3/3P4/8/8/8/8 w - -", -165},
        {"3Q4/8/4k3/6r1/8/8/8/4K3 w - -", 194},
        {"r3k3/R7/8/8/8/8/8/4K3 w - -", 8},
        {"8/8/8/3K4/7k/8/4P3/8 w - -", 356},
        {"8/8/8/8/2N5/8/8/1K1k4 b - -", -32},
        {"3Q4/8/7k/8/5n2/4K3/8/8 b - -", -316},
        {"8/5R2/p7/1pp4p/1P5p/P7/1Pr4p/5K1k w - -", -356},
        {"8/5pk1/8/6pp/8/7P/5PPK/3R4 b - -", -520},
        {"4k3/p7/8/3b4/8/8/PPP5/2B1K3 w - -", 84},
        {"4k3/p7/3b4/8/8/8/PPP5/2B1K3 b - -", -173},
        {"1r2k3/p7/1r6/3b4/8/8/PPP5/2BQK3 w - -", 86},
        {"r3k3/pp6/8/8/8/8/PPPPP3/R3K3 b - -", -358},
        {"4k3/pp3ppp/8/8/8/8/PP3PPP/4K3 w - -", 2},
        {"4r2k/8/4P3/8/8/8/8/K7 b - -", 193},
    };
    for (auto& c : cases) EXPECT_EQ(freshEvaluate(positionFromFen(c.fen)), c.expected) << c.fen;
}

// The listing of vesk-evalbench: every position of its list and of fixed walks from it,
// each evaluated from empty caches, folded into one signature that the 64-bit and the 32-bit
// build must both print. Like the bench signature it changes whenever the evaluation does.
TEST(Evaluate, EvalBenchListingSignature) {
    ChildProcess bench(VESK_EVALBENCH_PATH, {"-list"});
    const std::string out = bench.drainOutput(60);
    EXPECT_EQ(bench.wait(), 0);
    ASSERT_GT(out.size(), 1u);
    const std::string last = out.substr(out.rfind('\n', out.size() - 2) + 1);
    EXPECT_EQ(last, "Positions: 1677, signature: 8ecde8f59f67af76\n");
}

}  // namespace
