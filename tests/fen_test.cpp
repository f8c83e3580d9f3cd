// FEN reading and writing, coordinate move text, playing text moves, the
// safety test for search roots, and the board diagram.
#include "board/fen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/log.h"
#include "board/attacks.h"
#include "board/bits.h"
#include "board/display.h"
#include "board/keys.h"
#include "gen/legal.h"
#include "gen/make.h"
#include "gen/movegen.h"
#include "tests/support.h"

namespace {

// Checks that text and Position agree in both directions: FEN text is read into a board, the board
// is written back, moves become coordinate text and text becomes a played move. Many tests are
// tables whose rows go through fromFen, after which fields, written text or keys rebuilt by
// fullKey are compared with the row. A position made by playMoveText points back to its parent
// through prev, so the parent has to outlive it. The diagram tests read back what printBoard wrote
// to the global logFile.
Position fromFen(const char* fen) {
    Position p{};
    readFen(p, fen);
    return p;
}

std::string fenOf(const Position& pos) {
    // Eighty bytes hold the longest text: 64 piece letters, 7 slashes and the 6 characters of " w
    // - -" make 77, plus the closing zero.
    char out[80];
    writeFen(pos, out);
    return out;
}

std::string textOf(Move m) {
    // The longest move text is a promotion such as "e7e8q", five characters and the closing zero.
    char out[8];
    moveToText(m, out);
    return out;
}

// Index 0 of each colour holds all its men and 1 to 6 the single piece types, so a union that has
// drifted from its parts also counts as a difference.
bool samePieces(const Position& a, const Position& b) {
    for (int k = 0; k < 2; ++k)
        for (int t = 0; t < 7; ++t)
            if (a.pieces[k][t] != b.pieces[k][t]) return false;
    return true;
}

// The squares a1, e1, h1 and a8, e8, h8, whose bits in touched decide the castling rights. A set
// bit there means that king or rook may no longer castle.
constexpr Bitboard CORNERS_AND_KINGS = 0x9100000000000091ULL;

}  // namespace

TEST(ReadFen, EmptyTextIsTheStartPosition) {
    Position garbage;
    // Filling the position with a non-zero pattern first shows that readFen writes every field
    // checked below itself and does not count on a zeroed target, which fromFen would hide.
    memset(&garbage, 0x5a, sizeof garbage);
    readFen(garbage, "");
    const Position start = fromFen(START_FEN);
    EXPECT_EQ(garbage.ctm, 0);
    EXPECT_EQ(garbage.move, 0);
    EXPECT_EQ(garbage.prev, nullptr);
    EXPECT_EQ(garbage.ep, 0u);
    EXPECT_EQ(garbage.inCheck, 0);
    EXPECT_EQ(garbage.reduced, 0);
    // With all four rights granted, the six king and rook squares are clear and the remaining back
    // rank squares stay marked.
    EXPECT_EQ(garbage.touched, 0xff000000000000ffULL & ~CORNERS_AND_KINGS);
    EXPECT_TRUE(samePieces(garbage, start));
    EXPECT_EQ(garbage.pieces[white][0], 0xffffULL);
    EXPECT_EQ(garbage.pieces[black][0], 0xffff000000000000ULL);
    EXPECT_EQ(garbage.pieces[white][king], bit(E1));
    EXPECT_EQ(garbage.pieces[black][queen], bit(D8));
    EXPECT_EQ(garbage.key, fullKey(garbage));
    EXPECT_EQ(garbage.pawnKey, fullPawnKey(garbage));
    // No castling term: the side key and the 32 piece keys; the pawn key over pawns and kings.
    const int backRank[8] = {rook, knight, bishop, queen, king, bishop, knight, rook};
    // The key is rebuilt here by hand from the tables, because comparing with fullKey alone would
    // miss a mistake shared by both. The entry for type 0, square 0 is the side key, and it is
    // mixed in when white is to move.
    uint64_t key = pieceKeys[white][0][0], pawnKey = 0;
    for (int f = 0; f < 8; ++f) {
        key ^= pieceKeys[white][backRank[f]][A1 + f] ^ pieceKeys[white][pawn][A2 + f] ^
               pieceKeys[black][pawn][A7 + f] ^ pieceKeys[black][backRank[f]][A8 + f];
        pawnKey ^= pawnKeys[white][pawn][A2 + f] ^ pawnKeys[black][pawn][A7 + f];
    }
    // Kings belong in the pawn key along with the pawns; it has no side key.
    pawnKey ^= pawnKeys[white][king][E1] ^ pawnKeys[black][king][E8];
    EXPECT_EQ(garbage.key, key);
    EXPECT_EQ(garbage.pawnKey, pawnKey);
    Move moves[MAX_MOVES];
    // Two moves are expected although both colours hold rights, since only the colour passed as an
    // argument is generated.
    EXPECT_EQ(genCastling(positionFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"), white, moves), 2);
}

// The double step in move follows from the square alone, so e3 gives e2e4 even with white to move.
// The ep bit needs more: the rank must fit the side to move, the square must be empty, the pushed
// pawn must be there and an enemy pawn must stand beside it. Black's pawn on f4 can take on e3, so
// the bit is set; from h4 it cannot, so ep stays 0. Text that names no square on the third or
// sixth rank leaves both at 0.
TEST(ReadFen, EnPassantFieldSetsTheDoubleStepAndOnlyAUsableEpSquare) {
    struct Case {
        const char* fen;
        Move move;
        Bitboard ep;
    };
    const Case cases[] = {
        {"8/8/8/8/4Pp2/8/8/4K2k b - e3 0 1", makeMove(E2, E4), bit(E3)},
        {"8/8/8/8/4P2p/8/8/4K2k b - e3 0 1", makeMove(E2, E4), 0},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", makeMove(D7, D5), bit(D6)},
        {"4k3/8/8/pP6/8/8/8/4K3 w - a6 0 1", makeMove(A7, A5), bit(A6)},
        {"4k3/8/8/6pP/8/8/8/4K3 w - g6 0 1", makeMove(G7, G5), bit(G6)},  // pawn on h5 beside g5
        {"4k3/8/8/7P/6p1/8/8/4K3 w - g6 0 1", makeMove(G7, G5), 0},       // nothing on g5
        {"4k3/8/8/P6p/8/8/8/4K3 w - h6 0 1", makeMove(H7, H5), 0},        // a5 is not beside h5
        {"4k3/8/8/8/4Pp2/8/8/4K3 w - e3 0 1", makeMove(E2, E4), 0},       // e3 with white to move
        {"4k3/8/8/8/4Pp2/4n3/8/4K3 b - e3 0 1", makeMove(E2, E4), 0},     // e3 is occupied
        {"4k3/8/8/8/8/8/8/4K3 w - e8 0 1", 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - z6 0 1", 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - e", 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - -", 0, 0},
    };
    for (const Case& c : cases) {
        const Position p = fromFen(c.fen);
        EXPECT_EQ(p.move, c.move) << c.fen;
        EXPECT_EQ(p.ep, c.ep) << c.fen;
        // Holds for rows with and without an ep bit, so the key has to be made after the unusable
        // squares are dropped.
        EXPECT_EQ(p.key, fullKey(p)) << c.fen;
        EXPECT_EQ(p.prev, nullptr);
    }
    // The two boards differ only in the black pawn, f4 against h4. Taking the ep key out of the
    // first and swapping the pawn keys in the second must give one value, which shows that the ep
    // square enters the key just when it can be used.
    const Position with = fromFen(cases[0].fen), without = fromFen(cases[1].fen);
    EXPECT_EQ(with.key ^ epKey(E3),
              fullKey(without) ^ pieceKeys[black][pawn][F4] ^ pieceKeys[black][pawn][H4]);
}

TEST(ReadFen, CastlingFieldClearsTouchedSquares) {
    struct Case {
        const char* field;
        Bitboard cleared;
        const char* whiteCastles;
        const char* blackCastles;
    };
    // Both back ranks start out marked as touched and each granted right clears its king and rook
    // square. For "Kq" that is e1, h1, a8 and e8; a1 and h8 stay marked, so e1c1 and e8g8 are not
    // generated. The unknown letter in "xK" is skipped without ending the field.
    const Case cases[] = {
        {"-", 0, "", ""},
        {"KQkq", CORNERS_AND_KINGS, "e1g1 e1c1", "e8g8 e8c8"},
        {"Kq", bit(E1) | bit(H1) | bit(A8) | bit(E8), "e1g1", "e8c8"},
        {"Qk", bit(E1) | bit(A1) | bit(H8) | bit(E8), "e1c1", "e8g8"},
        {"xK", bit(E1) | bit(H1), "e1g1", ""},
    };
    for (const Case& c : cases) {
        for (int side = 0; side < 2; ++side) {
            // The string is a named variable because fromFen gets a pointer into it, and the text
            // is used again in the failure messages.
            const std::string fen =
                std::string("r3k2r/8/8/8/8/8/8/R3K2R ") + (side ? "b " : "w ") + c.field + " - 0 1";
            const Position p = fromFen(fen.c_str());
            EXPECT_EQ(p.touched, 0xff000000000000ffULL & ~c.cleared) << fen;
            Move moves[MAX_MOVES];
            const int n = genCastling(p, side, moves);
            std::string texts;
            // The joined text also fixes the order of generation, king side before queen side.
            for (int i = 0; i < n; ++i) texts += (i ? " " : "") + textOf(moves[i]);
            EXPECT_EQ(texts, side ? c.blackCastles : c.whiteCastles) << fen;
        }
    }
}

// A right claimed for a king or rook that is not on its square is not granted, so
// castling never brings a rook from nowhere; the other rights of the field stand.
TEST(ReadFen, CastlingRightWithoutItsPiecesIsNotGranted) {
    struct Case {
        const char* fen;
        const char* castles;  // of the side to move
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w K - 0 1", ""},        // no rook at all
        {"4k3/8/8/8/8/8/8/R3K3 w KQ - 0 1", "e1c1"},  // only the a1 rook
        {"4k3/8/8/8/8/8/8/4K2r w K - 0 1", ""},       // a black rook on h1
        {"4k3/8/8/8/8/8/8/R4K1R w KQ - 0 1", ""},     // the king off e1
        {"r3k3/8/8/8/8/8/8/4K3 b kq - 0 1", "e8c8"},  // black: only the a8 rook
        {"r3k2r/8/8/8/8/8/8/4K3 b KQkq - 0 1", "e8g8 e8c8"},
    };
    for (const Case& c : cases) {
        const Position p = fromFen(c.fen);
        Move moves[MAX_MOVES];
        // The lowest bit of ctm is the colour to move, as ctm goes on counting with each move
        // played.
        const int n = genCastling(p, p.ctm & 1, moves);
        std::string texts;
        for (int i = 0; i < n; ++i) texts += (i ? " " : "") + textOf(moves[i]);
        EXPECT_EQ(texts, c.castles) << c.fen;
        EXPECT_EQ(p.key, fullKey(p)) << c.fen;
    }
    // So the castling word is not playable there.
    const Position p = fromFen("4k3/8/8/8/8/8/8/4K3 w K - 0 1");
    Position next;
    EXPECT_EQ(playMoveText(p, next, "e1g1"), 0);
}

TEST(ReadFen, MalformedPlacementsStayOnTheBoard) {
    struct Case {
        const char* fen;
        const char* written;
    };
    // Men past h1 are dropped, whether digits, unknown letters or a further rank used up the 64
    // squares before them. A missing placement before the side field gives an empty board, unlike
    // a wholly empty text, which gives the start position. Missing later fields count as "-".
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3/QQQQ w - -", "4k3/8/8/8/8/8/8/4K3 w - -"},
        {"4k3/8/8/8/8/8/8/4K399999Q w - -", "4k3/8/8/8/8/8/8/4K3 w - -"},
        {"4k3xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxQ w - -", "4k3/8/8/8/8/8/8/8 w - -"},
        // 9 spills into rank 6 and the slash skips the rest of it, so rank 1 falls off the board
        {"4k3/9/8/8/8/8/8/4K3 b - -", "4k3/8/8/8/8/8/8/8 b - -"},
        {" w - -", "8/8/8/8/8/8/8/8 w - -"},
        {"4k3/8/8/8/8/8/8/4K3 w", "4k3/8/8/8/8/8/8/4K3 w - -"},
        {"4k3/8/8/8/8/8/8/4K3 b KQkq", "4k3/8/8/8/8/8/8/4K3 b - -"},
    };
    for (const Case& c : cases) EXPECT_EQ(fenOf(fromFen(c.fen)), c.written) << c.fen;

    // Text beyond 254 characters is cut off: the side field is lost.
    const std::string longFen = "4k3/8/8/8/8/8/8/4K3" + std::string(240, '1') + " w - -";
    EXPECT_EXIT(fromFen(longFen.c_str()), ::testing::ExitedWithCode(1), "Error in ctm for fen");
}

TEST(ReadFenDeathTest, BadSideToMoveEndsTheProcess) {
    // EXPECT_EXIT runs the statement in a child process, so the exit does not end the test run.
    // The anchors demand that the message quoting the FEN is all that is printed.
    EXPECT_EXIT(fromFen("4k3/8/8/8/8/8/8/4K3 x - - 0 1"), ::testing::ExitedWithCode(1),
                "^Error in ctm for fen \"4k3/8/8/8/8/8/8/4K3 x - - 0 1\"$");
    // A side field that is missing altogether ends the process like a wrong letter, with or
    // without a space after the placement.
    EXPECT_EXIT(fromFen("4k3/8/8/8/8/8/8/4K3"), ::testing::ExitedWithCode(1), "Error in ctm for fen");
    EXPECT_EXIT(fromFen("4k3/8/8/8/8/8/8/4K3 "), ::testing::ExitedWithCode(1), "Error in ctm for fen");
}

TEST(ReadFen, InCheckComesFromTheBoard) {
    EXPECT_EQ(fromFen("4k3/8/8/8/8/8/8/4R1K1 b - - 0 1").inCheck, 1);
    // Black's king is attacked here as well, but inCheck speaks for the side to move, which is
    // white.
    EXPECT_EQ(fromFen("4k3/8/8/8/8/8/8/4R1K1 w - - 0 1").inCheck, 0);
    EXPECT_EQ(fromFen("8/8/8/8/8/8/8/4R3 b - - 0 1").inCheck, 0);  // no king at all
}

TEST(WriteFen, RunsAndSide) {
    // The start position holds all four castling rights, yet the text ends in "- -". Written text
    // therefore does not carry the rights, and reading it back loses them.
    EXPECT_EQ(fenOf(fromFen("")), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -");
    EXPECT_EQ(fenOf(fromFen("8/8/8/8/8/8/8/4K3 b - -")), "8/8/8/8/8/8/8/4K3 b - -");
    const char* placements[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b",
        "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/qqqqqqqq/qqqqqqqq/qqqqqqqq/qqqqqqqq w",
    };
    for (const char* p : placements) EXPECT_EQ(fenOf(fromFen(p)), std::string(p) + " - -");
    // No rank can need more than eight characters, so a full board gives the longest text, 77
    // characters, and the buffer in fenOf has to hold it.
    EXPECT_EQ(fenOf(fromFen(placements[3])).size(), 77u);
}

TEST(MoveText, CoordinateNotation) {
    struct Case {
        Move m;
        const char* text;
    };
    // Move 0 has its own word, castling is written as the king's two-square step, and only
    // promotions get a fifth letter, in lower case. The text comes from the move alone: a1h8 needs
    // no board and no piece.
    const Case cases[] = {
        {0, "null"},
        {CASTLE_WK, "e1g1"},
        {CASTLE_BQ, "e8c8"},
        {makeMove(E2, E4, doublePush), "e2e4"},
        {makeMove(E5, D6, enPassant), "e5d6"},
        {makeMove(E7, E8, promoteQueen), "e7e8q"},
        {makeMove(E7, E8, promoteKnight), "e7e8n"},
        {makeMove(A7, B8, promoteRook), "a7b8r"},
        {makeMove(H2, H1, promoteBishop), "h2h1b"},
        {makeMove(A1, H8), "a1h8"},
    };
    for (const Case& c : cases) EXPECT_EQ(textOf(c.m), c.text);
}

TEST(PlayMoveText, FindsGeneratedMovesWithoutRegardToCase) {
    struct Case {
        const char* fen;
        const char* text;
        Move expected;  // 0: not found
    };
    // The whole text has to match a generated move, so a trailing space, a missing square or a
    // promotion without its letter finds nothing. The word "null" finds nothing either, as the
    // null move is not among the generated ones. In the last row the king steps onto a square the
    // rook on d2 attacks and the move is still played, so callers have to test legality
    // themselves.
    const Case cases[] = {
        {"", "e2e4", makeMove(E2, E4, doublePush)},
        {"", "E2E4", makeMove(E2, E4, doublePush)},
        {"", "g1f3", makeMove(G1, F3)},
        {"", "e2e5", 0},
        {"", "e2e4 ", 0},
        {"", "e2e", 0},
        {"", "", 0},
        {"", "null", 0},
        {"", "e1g1", 0},
        {"4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8Q", 0},  // blocked by the king
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8Q", makeMove(E7, E8, promoteQueen)},
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", makeMove(E7, E8, promoteKnight)},
        {"3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8", 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", CASTLE_WK},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", "e1g1", 0},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", makeMove(E5, D6, enPassant)},
        {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1e2", makeMove(E1, E2)},  // pseudo-legal: played
    };
    for (const Case& c : cases) {
        const Position pos = fromFen(c.fen);
        Position next;
        // The pattern makes any write visible: when no move is found, next must keep every byte it
        // had, so a caller may go on using its old contents.
        memset(&next, 0x33, sizeof next);
        const Position untouched = next;
        const int found = playMoveText(pos, next, c.text);
        EXPECT_EQ(found, c.expected ? 1 : 0) << c.fen << " " << c.text;
        if (!c.expected) {
            EXPECT_EQ(memcmp(&next, &untouched, sizeof next), 0) << c.text;
            continue;
        }
        EXPECT_EQ(next.move, c.expected) << c.text;
        // The new position holds the address of pos, not a copy, so pos must not be moved or
        // destroyed while next is in use.
        EXPECT_EQ(next.prev, &pos);
        EXPECT_EQ(next.inCheck, sideInCheck(next, sideToMove(next)));
        EXPECT_EQ(next.key, fullKey(next));
    }
    // The same pawn step with two different pieces: a queen on e8 attacks the king on d8 beside
    // it, while a knight on e8 reaches c7, d6, f6 and g7 but not d8.
    Position a{}, b{};
    const Position promotion = fromFen("3k4/4P3/8/8/8/8/8/4K3 w - - 0 1");
    ASSERT_EQ(playMoveText(promotion, a, "e7e8q"), 1);
    EXPECT_EQ(a.inCheck, 1);
    ASSERT_EQ(playMoveText(promotion, b, "e7e8n"), 1);
    EXPECT_EQ(b.inCheck, 0);
}

TEST(UnsafePositionReason, KingsAndCheck) {
    struct Case {
        const char* fen;
        const char* reason;
    };
    // An empty reason means no objection. The material rows weigh pawns together with men beyond
    // the starting set, which can only come from promotion: nine queens without pawns use up eight
    // promotions, and a tenth would need a ninth pawn. Black's eight pawns with one queen fit,
    // while a second queen would need a pawn that has already left the board.
    const Case cases[] = {
        {"", ""},
        {"8/8/8/8/8/8/8/4K3 w - -", "black has no king"},
        {"4k3/8/8/8/8/8/8/8 b - -", "white has no king"},
        {"4k2k/8/8/8/8/8/8/4K3 w - -", "black has more than one king"},
        {"4k3/8/8/8/8/8/8/K3K3 w - -", "white has more than one king"},
        {"4k3/8/8/8/8/8/8/4R1K1 w - -", "side not to move is in check"},
        {"4k3/8/8/8/8/8/8/4R1K1 b - -", ""},
        {"7k/5ppp/8/8/8/8/QQQQQQQ1/KQQ5 w - -", ""},  // nine queens: eight promotions
        {"7k/5ppp/8/8/8/8/QQQQQQQ1/KQQQ4 w - -", "white has more material than a game can reach"},
        {"4k3/pppppppp/8/8/8/8/8/q3K3 w - -", ""},
        {"4k3/pppppppp/8/8/8/8/8/qq2K3 b - -", "black has more material than a game can reach"},
    };
    for (const Case& c : cases) EXPECT_STREQ(unsafePositionReason(fromFen(c.fen)), c.reason) << c.fen;
}

// Board diagrams go to a temporary log for the length of a test.
class BoardLog : public TempLogTest {};

TEST_F(BoardLog, StartPositionDiagram) {
    // Ranks run from the eighth down to the first, with ^ for white pawns and v for black ones.
    // Under "last" come the move of the previous position and that of this one: N/A because prev
    // is null, and null because move is 0.
    printBoard(fromFen(""));
    EXPECT_EQ(logText(),
              "\n-----[ CTM = 0   INCHECK = 0   last: N/A null   rights: KQkq]-----"
              "\n r n b q k b n r"
              "\n v v v v v v v v"
              "\n - - - - - - - -"
              "\n - - - - - - - -"
              "\n - - - - - - - -"
              "\n - - - - - - - -"
              "\n ^ ^ ^ ^ ^ ^ ^ ^"
              "\n R N B Q K B N R"
              "\n\n");
}

TEST_F(BoardLog, HeaderAfterMoves) {
    // Each position points to the one before it, so the whole line is kept in one array. The
    // header needs that link to show two moves.
    Position line[6];
    line[0] = fromFen("");
    // The white king steps out and returns to e1. Its square stays touched, so only black's rights
    // remain in the header although the king stands at home again.
    const char* moves[] = {"e2e4", "e7e5", "e1e2", "b8c6", "e2e1"};
    for (int i = 0; i < 5; ++i) ASSERT_EQ(playMoveText(line[i], line[i + 1], moves[i]), 1);
    printBoard(line[5]);
    const std::string text = logText();
    // The search starts at 1 to pass over the leading line break and find the end of the header.
    EXPECT_EQ(text.substr(0, text.find('\n', 1)),
              "\n-----[ CTM = 5   INCHECK = 0   last: b8c6 e2e1   rights: kq]-----");
    EXPECT_NE(
        text.find(
            "\n r - b q k b n r\n v v v v - v v v\n - - n - - - - -\n - - - - v - - -\n - - - - ^ - - -"),
        std::string::npos)
        << text;

    // Going back to the start puts the new header at the front of the file. Rewinding does not
    // shorten the file, so only the first line is compared.
    rewind(logFile);
    printBoard(fromFen("4k3/8/8/8/8/8/8/4R1K1 b - - 0 1"));
    const std::string checked = logText();
    EXPECT_EQ(checked.substr(0, checked.find('\n', 1)),
              "\n-----[ CTM = 1   INCHECK = 1   last: N/A null   rights: -]-----");
}

TEST(BoardDiagram, NothingWithoutALog) {
    // The log pointer is global and shared with other tests, so it is put back at the end. The
    // checks between are EXPECT, which carry on after a failure, so the restoring line is still
    // reached.
    FILE* saved = logFile;
    logFile = nullptr;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    printBoard(fromFen(""));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    logFile = saved;
}
