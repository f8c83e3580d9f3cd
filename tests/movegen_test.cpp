// Move generators: perft counts, agreement of the generators by kind with the
// full list, and the generation order of each kind.
#include "gen/movegen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/fen.h"
#include "gen/legal.h"
#include "gen/make.h"
#include "tests/support.h"

namespace {

// One row of published leaf counts for a position. Entry i of counts belongs to depth i + 1, so
// the 20 that opens the first row is the number of moves in the start position and 400 the number
// of two-ply lines.
struct PerftCase {
    const char* fen;
    std::vector<uint64_t> counts;  // depth 1, 2, ...
};

// Within a row the counts must rise with depth, because the shallow test stops at the first one
// above SHALLOW_LIMIT. Some rows leave out the two move counters at the end of the FEN, so
// positionFromFen has to accept the short form as well.
const PerftCase PERFT_CASES[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {20, 400, 8902, 197281, 4865609}},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", {48, 2039, 97862, 4085603}},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", {14, 191, 2812, 43238, 674624}},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", {6, 264, 9467, 422333}},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", {44, 1486, 62379, 2103487}},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", {46, 2079, 89890, 3894594}},
};

// The limit is inclusive and splits each row between two tests: in the first row 197281 (depth 4)
// is checked by the shallow one, 4865609 (depth 5) by the deep one.
constexpr uint64_t SHALLOW_LIMIT = 250000;  // leaf counts the normal run checks

// Read by SuiteFileDeep and by samplePositions. The second does not test the stream; without the
// file its few built-in positions stay far below the 20000 that KindsAgreeWithTheFullList demands.
const std::string SUITE_FILE = std::string(VESK_SOURCE_DIR) + "/tests/data/perftsuite.epd";

}  // namespace

TEST(Perft, PublishedCountsShallow) {
    for (const PerftCase& c : PERFT_CASES) {
        const Position pos = positionFromFen(c.fen);
        // The index is zero-based and the depth is not, hence the + 1. In the third row the loop
        // runs depths 1 to 4 (up to 43238) and ends at 674624.
        for (size_t d = 0; d < c.counts.size() && c.counts[d] <= SHALLOW_LIMIT; ++d)
            EXPECT_EQ(perft(pos, int(d) + 1), c.counts[d]) << c.fen << " depth " << d + 1;
    }
}

TEST(Perft, PublishedCountsDeep) {
    for (const PerftCase& c : PERFT_CASES) {
        const Position pos = positionFromFen(c.fen);
        for (size_t d = 0; d < c.counts.size(); ++d) {
            // Skips what the shallow test covers, so between the two tests each count is compared
            // exactly once. It has to be continue, not break: the small counts come first in a
            // row.
            if (c.counts[d] <= SHALLOW_LIMIT) continue;
            EXPECT_EQ(perft(pos, int(d) + 1), c.counts[d]) << c.fen << " depth " << d + 1;
        }
    }
}

// Every position of the suite file, to the depths whose count stays below a few million.
TEST(Perft, SuiteFileDeep) {
    std::ifstream in(SUITE_FILE);
    ASSERT_TRUE(in.good()) << SUITE_FILE;
    std::string line;
    int positions = 0;
    while (std::getline(in, line)) {
        // The FEN is the text before the first semicolon. A line without one, such as a blank
        // line, is passed over and not counted as a position.
        const size_t semi = line.find(';');
        if (semi == std::string::npos) continue;
        const Position pos = positionFromFen(line.substr(0, semi));
        // The substring starts at the semicolon itself, so the first field read from it is empty.
        // It fails the sscanf below and is skipped like any other field that does not parse.
        std::istringstream fields(line.substr(semi));
        std::string field;
        while (std::getline(fields, field, ';')) {
            int depth = 0;
            unsigned long long count = 0;
            // A field such as "D3 8902 " gives depth 3 and count 8902; both numbers must be read,
            // or the field is skipped. Counts up to and including 5000000 are run. A larger one
            // skips just its own field, and the rest of the line is still examined.
            if (sscanf(field.c_str(), " D%d %llu", &depth, &count) != 2 || count > 5000000) continue;
            EXPECT_EQ(perft(pos, depth), count) << line << " depth " << depth;
        }
        ++positions;
    }
    // Without this check an empty or truncated suite file would pass, since no perft comparison
    // would ever run.
    EXPECT_GT(positions, 100);
}

namespace {

// Writes moves as coordinate text with one blank between them and none at the ends, the form of
// the expected strings in OrderOfEachKind. Zero moves give an empty string, which is how a case
// states that nothing may be generated.
std::string joinTexts(const Move* moves, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        // The longest texts, promotions such as "b7a8q", take five characters and the terminator.
        char t[8];
        moveToText(moves[i], t);
        if (i) s += ' ';
        s += t;
    }
    return s;
}

using Generator = int (*)(const Position&, Move*);

// The quiet stage, in the staged generator's order.
int genQuiet(const Position& pos, Move* out) {
    const int k = sideToMove(pos);
    // Each generator writes from the pointer it is given and returns how many moves it wrote. The
    // running total n therefore has to be updated before the next call, or that call would
    // overwrite moves already stored.
    int n = genCastling(pos, k, out);
    n += genPawnPushes(pos, k, out + n);
    n += genKnightQuiet(pos, k, out + n);
    n += genBishopQuiet(pos, k, out + n);
    n += genRookQuiet(pos, k, out + n);
    n += genQueenQuiet(pos, k, out + n);
    n += genKingQuiet(pos, k, out + n);
    // Double pushes close the list here as they do in the full list, where d2d4 comes after the
    // king moves.
    return n + genDoublePushes(pos, k, out + n);
}

// These two wrappers supply the side to move, because a Generator takes no colour argument while
// the single-kind generators do. That lets them stand in the case table of OrderOfEachKind.
int genQueenQuietToMove(const Position& pos, Move* out) { return genQueenQuiet(pos, sideToMove(pos), out); }
int genCastlingToMove(const Position& pos, Move* out) { return genCastling(pos, sideToMove(pos), out); }

// Runs a generator into a stack buffer and copies out the n moves it reported. The generator must
// not write more than MAX_MOVES; the rest of the buffer stays uninitialised and is never read.
std::vector<Move> generate(Generator g, const Position& pos) {
    Move moves[MAX_MOVES];
    const int n = g(pos, moves);
    return std::vector<Move>(moves, moves + n);
}

// Keeps duplicates, so comparing two sorted lists also compares how often each move occurs. A move
// produced by two stages would make the lists differ.
std::vector<Move> sorted(std::vector<Move> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Turns pseudo-legal moves into legal ones by playing each on a copy and dropping those that leave
// the mover's own king attacked. Order and duplicates of the input are kept, and pos itself is not
// changed.
std::vector<Move> legalOnly(const Position& pos, const std::vector<Move>& moves) {
    std::vector<Move> legal;
    for (Move m : moves) {
        Position child;
        make(pos, child, m);
        // The colour comes from pos, not from child: after the move the other side is to play in
        // child, and asking about that king would test for a check given instead of one suffered.
        if (!kingAttacked(child, sideToMove(pos))) legal.push_back(m);
    }
    return legal;
}

// Sorting comes first because std::unique removes equal neighbours and nothing else. Used to prove
// a list free of duplicates by its size, and to compare evasions, which may name one king capture
// twice.
std::vector<Move> unique(std::vector<Move> v) {
    v = sorted(v);
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

bool contains(const std::vector<Move>& v, Move m) { return std::find(v.begin(), v.end(), m) != v.end(); }

// Every node to depth 2 below each position of the suite file and a few extra ones.
std::vector<Position> samplePositions() {
    // Positions for rare rules. In the third, the white king on c5 and the rook on h5 share a rank
    // with both pawns: d5 takes e6 en passant empties d5 and e5 together and exposes the king, so
    // the move is pseudo-legal but not legal.
    std::vector<std::string> fens = {
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", "r3k2r/8/8/8/3pPp2/8/8/R3K1RR b KQkq e3 0 1",
        "4k3/8/8/2KPp2r/8/8/8/8 w - e6 0 1",       "8/8/1k6/8/2pP4/8/8/1K3Q2 b - d3 0 1",
        "3k4/8/8/8/3N4/8/3R4/3K4 w - - 0 1",       "7k/8/8/8/8/8/8/KR6 w - - 0 1",
        "R6k/6pp/8/8/8/8/8/1K6 w - - 0 1",
    };
    std::ifstream in(SUITE_FILE);
    for (std::string line; std::getline(in, line);)
        if (line.find(';') != std::string::npos) fens.push_back(line.substr(0, line.find(';')));

    std::vector<Position> out;
    for (const std::string& fen : fens) {
        const Position root = positionFromFen(fen);
        out.push_back(root);
        for (Move m : legalOnly(root, generate(genAllMoves, root))) {
            Position child;
            make(root, child, m);
            // The agreement test decides by inCheck whether to run genEvasions, so the flag is
            // computed here for the side now to move.
            child.inCheck = kingAttacked(child, sideToMove(child));
            // The copies in out outlive root and child, which are locals of these loops. A link to
            // the parent position would dangle once the iteration ends, so it is cleared before
            // the copy is stored.
            child.prev = nullptr;
            out.push_back(child);
            for (Move m2 : legalOnly(child, generate(genAllMoves, child))) {
                Position grandchild;
                make(child, grandchild, m2);
                grandchild.inCheck = kingAttacked(grandchild, sideToMove(grandchild));
                grandchild.prev = nullptr;
                out.push_back(grandchild);
            }
        }
    }
    return out;
}

// Depends on the order of the move kinds: the under-promotions must be numbered from promoteKnight
// upward, and promotion to a queen below it, since queen promotions stay in the staged lists.
bool isUnderPromotion(Move m) { return moveKind(m) >= promoteKnight; }

// Moves a discovered check may need that genChecks leaves out by design: castling
// and quiet king moves from the board's edge.
bool outsideCheckGeneration(const Position& pos, Move m) {
    if (isUnderPromotion(m) || moveKind(m) == castle) return true;
    const int k = sideToMove(pos);
    const Bitboard from = bit(moveFrom(m));
    // An empty target square counts as quiet. En passant would be misread by this, but the result
    // is used for king moves alone.
    const bool quiet = !(bit(moveTo(m)) & occupancy(pos));
    // The mask holds the 36 inner squares, so its negation selects the edge. A king on g2 is
    // inside, and its discovered checks must be found; a king on g1 is on the edge, and its quiet
    // moves are exempt.
    return (from & pos.pieces[k][king]) && quiet && !(from & 0x007e7e7e7e7e7e00ULL);
}

}  // namespace

// The staged generator's kinds together give exactly the full list, minus
// under-promotions; evasions answer every check; checks include every capture
// and every checking move they are meant to find.
TEST(Generators, KindsAgreeWithTheFullList) {
    const std::vector<Position> positions = samplePositions();
    // Guards against a missing or shortened suite file, which would leave the loop below with too
    // little to compare. ASSERT ends the test at once.
    ASSERT_GT(positions.size(), 20000u);
    // Count how often the evasion and the check comparisons really ran; the totals are tested
    // after the loop so that neither can pass for lack of positions.
    int inCheck = 0, withChecks = 0;
    for (const Position& pos : positions) {
        char fen[80];
        writeFen(pos, fen);
        // Adds the position to every failure reported in this iteration, since the messages
        // themselves name at most a move.
        SCOPED_TRACE(fen);
        const std::vector<Move> all = generate(genAllMoves, pos);
        // Must hold before the stages are compared: with no duplicate in the full list, equality
        // of the sorted lists proves that each move comes from exactly one stage.
        ASSERT_EQ(unique(all).size(), all.size()) << "duplicates in the full list";
        std::vector<Move> searchable;
        for (Move m : all)
            if (!isUnderPromotion(m)) searchable.push_back(m);

        // Captures and quiet moves: the same pseudo-legal moves, each once.
        std::vector<Move> staged = generate(genCaptures, pos);
        const std::vector<Move> quiet = generate(genQuiet, pos);
        staged.insert(staged.end(), quiet.begin(), quiet.end());
        ASSERT_EQ(sorted(staged), sorted(searchable));

        // Built from the list without under-promotions because genEvasions yields queen promotions
        // alone; see the back-rank case of OrderOfEachKind.
        const std::vector<Move> legal = unique(legalOnly(pos, searchable));
        if (pos.inCheck) {
            ++inCheck;
            const std::vector<Move> evasions = generate(genEvasions, pos);
            for (Move m : evasions)
                ASSERT_TRUE(contains(all, m)) << "not a pseudo-legal move: " << joinTexts(&m, 1);
            // Evasions are pseudo-legal and may repeat a move, so both sides are reduced to
            // distinct legal moves before they are compared. This catches a missing answer to the
            // check as well as a surplus one.
            ASSERT_EQ(unique(legalOnly(pos, evasions)), legal);
        }

        const std::vector<Move> checks = generate(genChecks, pos);
        for (Move m : checks)
            ASSERT_TRUE(contains(all, m)) << "not a pseudo-legal move: " << joinTexts(&m, 1);
        // Captures belong to the output of genChecks whether or not they give check.
        for (Move m : generate(genCaptures, pos)) ASSERT_TRUE(contains(checks, m)) << joinTexts(&m, 1);
        for (Move m : legalOnly(pos, all)) {
            Position child;
            make(pos, child, m);
            // Here the colour is taken from child, so the question is whether the opponent's king
            // is now attacked, that is, whether m gives check.
            if (!kingAttacked(child, sideToMove(child)) || outsideCheckGeneration(pos, m)) continue;
            ++withChecks;
            // The comparison goes one way. A surplus move in genChecks is not reported here as
            // long as it is pseudo-legal; the exact lists are fixed in OrderOfEachKind.
            ASSERT_TRUE(contains(checks, m)) << "checking move missing: " << joinTexts(&m, 1);
        }
    }
    EXPECT_GT(inCheck, 1000);
    EXPECT_GT(withChecks, 10000);
}

TEST(Generators, OrderOfEachKind) {
    struct Case {
        const char* name;
        const char* fen;
        Generator gen;
        // The complete output in order, in the format of joinTexts. Moves that leave the king in
        // check may appear, because the generators are pseudo-legal.
        const char* expected;
    };
    // An empty FEN stands for the start position. Two castling cases mark the boundary of the
    // rule: a bishop on a6 attacks f1, which the king would cross, so e1g1 is missing; a rook
    // attacking b1 touches the rook's path alone, so e1c1 stays.
    const Case cases[] = {
        {"start position, full list", "", genAllMoves,
         "a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 b1a3 b1c3 g1f3 g1h3 a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 g2g4 "
         "h2h4"},
        {"promotions, captures", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", genCaptures, "b7a8q b7b8q"},
        {"promotions, full list", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", genAllMoves,
         "b7b8q b7b8n b7b8r b7b8b b7a8q b7a8n b7a8r b7a8b e1d1 e1f1 e1d2 e1e2 e1f2"},
        {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", genCaptures, "e5d6"},
        {"pawn captures by direction, black", "4k3/8/8/8/8/1p1p1p2/P1P1P1P1/4K3 b - - 0 1", genCaptures,
         "b3a2 d3c2 f3e2 b3c2 d3e2 f3g2"},
        {"captures by piece kind", "4k3/8/8/3p4/2Q1P3/1N6/4R3/4K3 w - d6 0 1", genCaptures, "e4d5 c4d5"},
        // pawns toward a then h (en passant among them), promotion push, knight, bishop and queen
        // together on diagonals, queen and rook on lines, king
        {"captures, every step", "r1b4k/1P5p/5n2/3pP3/4p2R/1BNQ4/5n2/6K1 w - d6 0 1", genCaptures,
         "e5d6 b7a8q e5f6 b7c8q b7b8q c3e4 c3d5 b3d5 d3e4 d3d5 h4h7 h4e4 g1f2"},
        {"full list, every step", "1n2k3/P7/8/3p4/4P3/8/3P4/4K2R w K - 0 1", genAllMoves,
         "a7a8q a7a8n a7a8r a7a8b e1g1 e4d5 a7b8q a7b8n a7b8r a7b8b d2d3 e4e5 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 "
         "h1h8 h1f1 h1g1 e1d1 e1f1 e1e2 e1f2 d2d4"},
        {"castling through an attacked square", "r3k2r/8/b7/8/8/8/8/R3K2R w KQkq - 0 1", genCastlingToMove,
         "e1c1"},
        {"castling with only b1 attacked", "1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", genCastlingToMove,
         "e1g1 e1c1"},
        {"castling for black", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", genCastlingToMove, "e8g8 e8c8"},
        {"castling with no rights", "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", genCastlingToMove, ""},
        {"queen lines in turn", "4k3/8/8/8/3Q4/8/8/7K w - - 0 1", genQueenQuietToMove,
         "d4a1 d4b2 d4c3 d4e5 d4f6 d4g7 d4h8 d4g1 d4f2 d4e3 d4c5 d4b6 d4a7 d4d1 d4d2 d4d3 d4d5 d4d6 d4d7 "
         "d4d8 "
         "d4a4 d4b4 d4c4 d4e4 d4f4 d4g4 d4h4"},
        {"knight check: its captures only", "4k3/8/8/8/1b6/3n4/4P3/1R2K3 w - - 0 1", genEvasions,
         "e1d1 e1f1 e1d2 e1f2 e2d3"},
        {"slider check: captures, then blocks by kind", "7k/8/8/b2N4/5Q2/8/1PP4R/R3K3 w - - 0 1", genEvasions,
         "e1d1 e1f1 e1d2 e1e2 e1f2 a1a5 c2c3 b2b4 d5c3 d5b4 f4d2 h2d2 f4b4"},
        {"adjacent checker taken twice", "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", genEvasions,
         "e1d1 e1f1 e1d2 e1e2 e1f2 e1e2"},
        {"back-rank check: pawn capture and block promote", "r6K/1PP5/8/8/8/8/8/k7 w - - 0 1", genEvasions,
         "h8g7 h8h7 h8g8 b7a8q b7b8q c7c8q"},
        {"pawn check: king capture twice, then en passant", "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", genEvasions,
         "c5b4 c5c4 c5d4 c5b5 c5d5 c5b6 c5c6 c5d6 c5d4 e4d3"},
        {"checks: knight in front of a rook", "4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1", genChecks,
         "e4d2 e4f2 e4c3 e4g3 e4c5 e4g5 e4d6 e4f6 e1e2 e1e3"},
        {"checks: knight alone", "4k3/8/8/8/4N3/8/8/K7 w - - 0 1", genChecks, "e4d6 e4f6"},
        {"checks: pawn pushes", "8/8/8/3k4/8/4P3/2P5/K7 w - - 0 1", genChecks, "e3e4 c2c4"},
        {"checks: pawn pushes, black", "k7/5p2/3p4/8/4K3/8/8/8 b - - 0 1", genChecks, "d6d5 f7f5"},
        // Rook e1 behind the bishop e3 and queen a1 behind the rook c3 open lines to e5: pawn
        // captures, direct single and double pushes, pushes off the lines, promotion, knights
        // (g3 on a line moves anywhere), queen, bishop and rook c3 anywhere, rook e1 onto the
        // lines, and the king on g2 anywhere.
        {"checks without an enemy king: the captures", "8/8/8/3p4/4P3/8/8/4K3 w - - 0 1", genChecks, "e4d5"},
        {"evasions without an own king: none", "4k3/8/8/8/8/8/8/4r3 w - - 0 1", genEvasions, ""},
        {"checks, every step", "8/P7/8/3pk3/1NP1P3/2RPB1N1/5PKP/Q3R3 w - - 0 1", genChecks,
         "e4d5 c4d5 d3d4 f2f4 h2h3 h2h4 a7a8q g3f1 g3h1 g3e2 g3f5 g3h5 b4d5 b4c6 a1b2 a1a5 e3c1 e3d2 "
         "e3f4 e3g5 e3h6 e3d4 e3c5 e3b6 e1e2 c3c1 c3c2 c3a3 c3b3 g2f1 g2g1 g2h1 g2f3 g2h3"},
    };
    for (const Case& c : cases) {
        const Position pos = positionFromFen(c.fen);
        Move moves[MAX_MOVES];
        const int n = c.gen(pos, moves);
        // Comparing whole strings makes order, number and repetition of the moves part of the
        // check, including e1e2 listed twice when the king can take an adjacent checker.
        EXPECT_EQ(joinTexts(moves, n), c.expected) << c.name;
    }
}

TEST(GeneratorsDeathTest, CastlingForAColourOtherThanWhiteOrBlackStops) {
    const Position pos = positionFromFen("");
    Move moves[MAX_MOVES];
    // EXPECT_DEATH runs the call in a child process and matches its error output. The line number
    // is left open, but the condition's text, the module and the function name are fixed, so
    // renaming one of them breaks this test.
    EXPECT_DEATH(genCastling(pos, 2, moves), "fctm == 1, module gen, line [0-9]+, function genCastling");
}

TEST(Generators, KindsOfGeneratedMoves) {
    const Position ep = positionFromFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    Move moves[MAX_MOVES];
    // The count is asserted before moves[0] is read, because the array is uninitialised beyond
    // what the generator wrote.
    ASSERT_EQ(genCaptures(ep, moves), 1);
    // The text "e5d6" looks the same for an ordinary capture, so the string cases cannot show the
    // kind. Comparing the full move value does.
    EXPECT_EQ(moves[0], makeMove(E5, D6, enPassant));

    const Position start = positionFromFen("");
    const int n = genDoublePushes(start, white, moves);
    ASSERT_EQ(n, 8);
    for (int i = 0; i < n; ++i) EXPECT_EQ(moveKind(moves[i]), doublePush);

    const Position castling = positionFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    ASSERT_EQ(genCastling(castling, white, moves), 2);
    // Fixes the order as well as the values: king side first, then queen side.
    EXPECT_EQ(moves[0], CASTLE_WK);
    EXPECT_EQ(moves[1], CASTLE_WQ);
}
