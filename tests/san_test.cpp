// Standard algebraic notation: reading the forms suites write (disambiguation,
// promotions, castling, capture, check and mate marks, en passant), refusing
// moves that are illegal, ambiguous or malformed, and writing it back.
#include "tools/tool/san.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "board/fen.h"
#include "gen/legal.h"
#include "gen/make.h"
#include "tests/support.h"

namespace {

std::string coordinates(Move m) {
    char text[8];
    moveToText(m, text);
    return text;
}

const char* const KNIGHTS = "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1";   // b1 and f3 reach d2
const char* const ROOKS = "4k3/8/8/R7/8/8/8/R3K3 w - - 0 1";       // a1 and a5 reach a3
const char* const QUEENS = "4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1";    // a1, a3, c1 reach b2
const char* const PROMOTION = "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1";  // b8 and bxa8
const char* const CASTLING = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
const char* const CASTLING_BLACK = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
const char* const NO_RIGHTS = "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1";
const char* const THROUGH_CHECK = "r3k2r/8/8/8/8/8/5r2/R3K2R w KQ - 0 1";  // f1 attacked, d1 not
const char* const BACK_RANK = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
const char* const EN_PASSANT = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1";
const char* const OPEN_CENTRE = "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2";
const char* const PINNED = "4k3/4r3/8/8/8/8/4N3/1N2K3 w - - 0 1";  // e2 pinned, b1 free
const char* const WAC_002 = "8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - - 0 1";

struct SanCase {
    const char* fen;
    const char* san;
    const char* move;   // coordinate notation of the move read; "" when refused
    const char* fault;  // part of the refusal's reason
};

const SanCase sanCases[] = {
    // Disambiguation by file, by rank, by both.
    {KNIGHTS, "Nbd2", "b1d2", ""},
    {KNIGHTS, "Nfd2", "f3d2", ""},
    {KNIGHTS, "N1d2", "b1d2", ""},
    {KNIGHTS, "Nd2", "", "ambiguous here (Nbd2, Nfd2)"},
    {KNIGHTS, "Ned2", "", "not a legal move"},
    {ROOKS, "R1a3", "a1a3", ""},
    {ROOKS, "R5a3", "a5a3", ""},
    {ROOKS, "Ra3", "", "ambiguous"},
    {ROOKS, "Raa3", "", "ambiguous"},
    {QUEENS, "Qa1b2", "a1b2", ""},
    {QUEENS, "Qcb2", "c1b2", ""},
    {QUEENS, "Q3b2", "a3b2", ""},
    {QUEENS, "Qab2", "", "ambiguous"},
    {QUEENS, "Q1b2", "", "ambiguous"},
    {QUEENS, "Qb2", "", "ambiguous"},
    // A pinned rival leaves one legal move: no ambiguity.
    {PINNED, "Nc3", "b1c3", ""},
    // Promotions with and without '=', by push and by capture; the piece must be named.
    {PROMOTION, "b8=Q+", "b7b8q", ""},
    {PROMOTION, "b8Q", "b7b8q", ""},
    {PROMOTION, "b8=q", "b7b8q", ""},
    {PROMOTION, "b8=N", "b7b8n", ""},
    {PROMOTION, "b8R", "b7b8r", ""},
    {PROMOTION, "bxa8=B", "b7a8b", ""},
    {PROMOTION, "bxa8Q", "b7a8q", ""},
    {PROMOTION, "b8", "", "promotion piece is missing"},
    {PROMOTION, "bxa8", "", "promotion piece is missing"},
    {PROMOTION, "b8=K", "", "not a move in algebraic notation"},
    {ROOKS, "Ra4=Q", "", "not a legal move"},
    // Castling with letter O or digit zero, for both colours; only when legal.
    {CASTLING, "O-O", "e1g1", ""},
    {CASTLING, "0-0", "e1g1", ""},
    {CASTLING, "O-O-O", "e1c1", ""},
    {CASTLING, "0-0-0+", "e1c1", ""},
    {CASTLING_BLACK, "O-O", "e8g8", ""},
    {CASTLING_BLACK, "0-0-0", "e8c8", ""},
    {CASTLING, "Kg1", "", "not a legal move"},
    {NO_RIGHTS, "O-O", "", "castling is not legal here"},
    {THROUGH_CHECK, "O-O", "", "castling is not legal here"},
    {THROUGH_CHECK, "O-O-O", "e1c1", ""},
    // Check, mate and annotation marks are read past, not verified.
    {BACK_RANK, "Ra8#", "a1a8", ""},
    {BACK_RANK, "Ra8+", "a1a8", ""},
    {BACK_RANK, "Ra8", "a1a8", ""},
    {BACK_RANK, "Ra8!?", "a1a8", ""},
    // 'x' only on a capture; a capture without it is read.
    {BACK_RANK, "Rxa8", "", "marked as a capture, but Ra8# takes nothing"},
    {WAC_002, "Rxb2", "b3b2", ""},
    {WAC_002, "Rb2", "b3b2", ""},
    // En passant, with or without the suffix; a pawn without its file moves straight.
    {EN_PASSANT, "exd6", "e5d6", ""},
    {EN_PASSANT, "exd6e.p.", "e5d6", ""},
    {EN_PASSANT, "e6", "e5e6", ""},
    {EN_PASSANT, "d6", "", "not a legal move"},
    {OPEN_CENTRE, "exd5", "e4d5", ""},
    {OPEN_CENTRE, "e5", "e4e5", ""},
    {OPEN_CENTRE, "d5", "", "not a legal move"},
    {OPEN_CENTRE, "Nf3", "g1f3", ""},
    {OPEN_CENTRE, "Bb5+", "f1b5", ""},
    // Illegal and malformed moves.
    {PINNED, "Nc1", "", "not a legal move"},
    {OPEN_CENTRE, "Ke2", "e1e2", ""},
    {OPEN_CENTRE, "Kd2", "", "not a legal move"},
    {OPEN_CENTRE, "", "", "not a move in algebraic notation"},
    {OPEN_CENTRE, "e9", "", "not a move in algebraic notation"},
    {OPEN_CENTRE, "Nz3", "", "not a move in algebraic notation"},
    {OPEN_CENTRE, "Pe4", "", "not a move in algebraic notation"},
    {OPEN_CENTRE, "nf3", "", "not a move in algebraic notation"},
    {OPEN_CENTRE, "g1f3", "", "not a legal move"},
    {OPEN_CENTRE, "O-O-O-O", "", "not a move in algebraic notation"},
};

class SanTest : public testing::Test {
protected:
    static void SetUpTestSuite() { initEngineTables(); }
};

TEST_F(SanTest, ReadsAndRefusesTheHardCases) {
    for (const SanCase& c : sanCases) {
        const Position pos = positionFromFen(c.fen);
        std::string fault;
        const Move m = parseSan(pos, c.san, &fault);
        if (*c.move) {
            EXPECT_EQ(m ? coordinates(m) : "(refused: " + fault + ")", c.move) << c.fen << " " << c.san;
        } else {
            EXPECT_EQ(m, 0) << c.fen << " " << c.san << " read as " << coordinates(m);
            EXPECT_NE(fault.find(c.fault), std::string::npos) << c.san << ": " << fault;
            EXPECT_EQ(fault.compare(0, std::string(c.san).size() + 2, "\"" + std::string(c.san) + "\""), 0)
                << "the fault quotes the move: " << fault;
        }
    }
}

struct WrittenCase {
    const char* fen;
    const char* move;
    const char* san;
};

const WrittenCase writtenCases[] = {
    {KNIGHTS, "b1d2", "Nbd2"},     {KNIGHTS, "f3d2", "Nfd2"},         {KNIGHTS, "b1c3", "Nc3"},
    {ROOKS, "a1a3", "R1a3"},       {ROOKS, "a5a3", "R5a3"},           {QUEENS, "a1b2", "Qa1b2"},
    {QUEENS, "c1b2", "Qcb2"},      {QUEENS, "a3b2", "Q3b2"},          {PINNED, "b1c3", "Nc3"},
    {PROMOTION, "b7b8q", "b8=Q+"}, {PROMOTION, "b7b8n", "b8=N"},      {PROMOTION, "b7a8r", "bxa8=R+"},
    {CASTLING, "e1g1", "O-O"},     {CASTLING_BLACK, "e8c8", "O-O-O"}, {BACK_RANK, "a1a8", "Ra8#"},
    {EN_PASSANT, "e5d6", "exd6"},  {OPEN_CENTRE, "e4d5", "exd5"},     {OPEN_CENTRE, "f1b5", "Bb5+"},
    {WAC_002, "b3b2", "Rxb2"},
};

TEST_F(SanTest, WritesDisambiguationCapturesAndMarks) {
    for (const WrittenCase& c : writtenCases) {
        const Position pos = positionFromFen(c.fen);
        Position next;
        ASSERT_TRUE(playMoveText(pos, next, c.move)) << c.fen << " " << c.move;
        EXPECT_EQ(sanOf(pos, next.move), c.san) << c.fen << " " << c.move;
    }
}

// Every legal move's SAN is unique in its position and reads back as that move.
TEST_F(SanTest, EveryLegalMoveReadsBackFromItsSan) {
    const char* const fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1",
        "1n1n4/8/1n3N2/2N1N3/8/1N3N2/8/k6K w - - 0 1",
        QUEENS,
        EN_PASSANT,
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    for (const char* fen : fens) {
        const Position pos = positionFromFen(fen);
        Move moves[LEGAL_MOVES_ROOM];
        const int n = legalMoves(pos, moves);
        ASSERT_GT(n, 0) << fen;
        std::set<std::string> seen;
        for (int i = 0; i < n; ++i) {
            const std::string san = sanOf(pos, moves[i]);
            EXPECT_TRUE(seen.insert(san).second) << fen << ": " << san << " twice";
            std::string fault;
            EXPECT_EQ(parseSan(pos, san, &fault), moves[i]) << fen << ": " << san << " " << fault;
        }
    }
}

TEST_F(SanTest, LegalMovesLeaveNoKingAttackedAndCountNoNodes) {
    // Perft 1 counts of positions with pins, checks and en passant.
    const struct {
        const char* fen;
        int count;
    } cases[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 48},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 14},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 6},
        {BACK_RANK, 17},
        {PINNED, 7},
    };
    for (const auto& c : cases) {
        const Position pos = positionFromFen(c.fen);
        Move moves[LEGAL_MOVES_ROOM];
        const uint64_t nodes = nodeCount;
        EXPECT_EQ(legalMoves(pos, moves), c.count) << c.fen;
        EXPECT_EQ(nodeCount, nodes) << c.fen;
    }
}

}  // namespace
