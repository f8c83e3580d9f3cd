// Move generators: perft counts, agreement of the generators by kind with the
// full list, and the generation order of each kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "gen/make.h"
#include "gen/movegen.h"
#include "tests/support.h"

namespace {

// Leaf count of the legal move tree below pos.
uint64_t perft(const Position& pos, int depth) {
    Move moves[MAX_MOVES];
    const int n = genAllMoves(pos, moves);
    const int k = sideToMove(pos);
    uint64_t total = 0;
    for (int i = 0; i < n; ++i) {
        Position child;
        make(pos, child, moves[i]);
        if (kingAttacked(child, k)) continue;
        if (depth == 1) {
            ++total;
            continue;
        }
        child.inCheck = kingAttacked(child, k ^ 1);
        total += perft(child, depth - 1);
    }
    return total;
}

struct PerftCase {
    const char* fen;
    std::vector<uint64_t> counts;  // depth 1, 2, ...
};

const PerftCase PERFT_CASES[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {20, 400, 8902, 197281, 4865609}},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", {48, 2039, 97862, 4085603}},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", {14, 191, 2812, 43238, 674624}},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", {6, 264, 9467, 422333}},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", {44, 1486, 62379, 2103487}},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", {46, 2079, 89890, 3894594}},
};

constexpr uint64_t SHALLOW_LIMIT = 250000;  // leaf counts the normal run checks

}  // namespace

TEST(Perft, PublishedCountsShallow) {
    for (const PerftCase& c : PERFT_CASES) {
        const Position pos = positionFromFen(c.fen);
        for (size_t d = 0; d < c.counts.size() && c.counts[d] <= SHALLOW_LIMIT; ++d)
            EXPECT_EQ(perft(pos, int(d) + 1), c.counts[d]) << c.fen << " depth " << d + 1;
    }
}

TEST(Perft, PublishedCountsDeep) {
    for (const PerftCase& c : PERFT_CASES) {
        const Position pos = positionFromFen(c.fen);
        for (size_t d = 0; d < c.counts.size(); ++d) {
            if (c.counts[d] <= SHALLOW_LIMIT) continue;
            EXPECT_EQ(perft(pos, int(d) + 1), c.counts[d]) << c.fen << " depth " << d + 1;
        }
    }
}

// Every position of the suite file, to the depths whose count stays below a few million.
TEST(Perft, SuiteFileDeep) {
    std::ifstream in(std::string(VESK_SOURCE_DIR) + "/../shared/data/perftsuite.epd");
    if (!in) in.open("/work/shared/data/perftsuite.epd");
    ASSERT_TRUE(in.good());
    std::string line;
    int positions = 0;
    while (std::getline(in, line)) {
        const size_t semi = line.find(';');
        if (semi == std::string::npos) continue;
        const Position pos = positionFromFen(line.substr(0, semi));
        std::istringstream fields(line.substr(semi));
        std::string field;
        while (std::getline(fields, field, ';')) {
            int depth = 0;
            unsigned long long count = 0;
            if (sscanf(field.c_str(), " D%d %llu", &depth, &count) != 2 || count > 5000000) continue;
            EXPECT_EQ(perft(pos, depth), count) << line << " depth " << depth;
        }
        ++positions;
    }
    EXPECT_GT(positions, 100);
}
