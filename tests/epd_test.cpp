// EPD lines as test suites write them: the position fields, the move counters some
// files add, operations with quoted strings, bm and am moves in SAN; lines that
// are skipped, and lines refused with the reason.
#include "tools/tool/epd.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support.h"

namespace {

// Four position fields with nothing after them, so tests can append operations. It has to keep
// ending in "w - -": RefusesWhatCannotBeRun cuts off its last four or two characters to put in
// another castling or en-passant field.
const char* const WAC_001 = "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - -";

class EpdTest : public testing::Test {
protected:
    // Runs once, before the first test of the suite, so the tables are ready before a position is
    // set up or a move is matched.
    static void SetUpTestSuite() { initEngineTables(); }
};

TEST_F(EpdTest, ReadsPositionIdAndMoves) {
    EpdRecord rec;
    std::string fault;
    // Here am comes before bm and the line ends in CR LF; neither affects what is read.
    ASSERT_EQ(readEpdLine("8/1p6/p5R1/k7/Prpp4/K7/1NP5/8 w - - am Rd6; bm Rb6 Rg5+; id \"WAC.274\";\r\n", rec,
                          fault),
              EPD_RECORD)
        << fault;
    EXPECT_EQ(rec.id, "WAC.274");
    EXPECT_EQ(rec.fen, "8/1p6/p5R1/k7/Prpp4/K7/1NP5/8 w - -");
    EXPECT_EQ(rec.pos.key, positionFromFen(rec.fen).key);
    // The texts keep the spelling of the line, check sign included, while am and bm hold the
    // resolved moves in the same order.
    EXPECT_EQ(rec.amText, std::vector<std::string>({"Rd6"}));
    EXPECT_EQ(rec.bmText, std::vector<std::string>({"Rb6", "Rg5+"}));
    // A wrong size has to stop the test here, as the indexing below would read past the end.
    ASSERT_EQ(rec.am.size(), 1u);
    ASSERT_EQ(rec.bm.size(), 2u);
    EXPECT_EQ(rec.am[0], makeMove(G6, D6));
    EXPECT_EQ(rec.bm[0], makeMove(G6, B6));
    EXPECT_EQ(rec.bm[1], makeMove(G6, G5));
}

TEST_F(EpdTest, AcceptsTheFormsFilesUse) {
    const std::string p = WAC_001;
    // The expected fen leaves out the operations and outer blanks but keeps the counters "0 1"
    // when the line has them. Operations such as c0, acd and hmvc do not stop a line from being
    // read, nor do empty ones between semicolons.
    const struct {
        std::string line;
        const char* id;
        const char* fen;
    } cases[] = {
        {p + " bm Qg6; id \"WAC.001\";", "WAC.001", WAC_001},
        {p + " bm Qg6; id \"WAC.001\";\r", "WAC.001", WAC_001},
        {"  " + p + "\tbm Qg6 ;id WAC.001", "WAC.001", WAC_001},  // words, no final ';'
        {p + " 0 1 bm Qg6;", "", "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1"},
        {p + " id \"a; b\"; bm Qg6;", "a; b", WAC_001},  // a quoted ';' belongs to the string
        {p + " c0 \"Qg6 mates\"; acd 12; bm Qg6; hmvc 0;", "", WAC_001},
        {p + " ;bm Qg6;;", "", WAC_001},
        {p + " bm Qg6; bm Qh4;", "", WAC_001},  // Qh4 is no solution, but a legal move
    };
    for (const auto& c : cases) {
        EpdRecord rec;
        std::string fault;
        ASSERT_EQ(readEpdLine(c.line, rec, fault), EPD_RECORD) << c.line << ": " << fault;
        EXPECT_EQ(rec.id, c.id) << c.line;
        EXPECT_EQ(rec.fen, c.fen) << c.line;
        EXPECT_FALSE(rec.bm.empty()) << c.line;
    }
}

TEST_F(EpdTest, SkipsBlankAndCommentLines) {
    // A carriage return counts as blank, so an empty line of a CR LF file is skipped instead of
    // refused for missing fields. A # starts a comment even after leading blanks.
    for (const char* line : {"", "   ", "\r", "\t\r\n", "# from a suite", "  #bm e4"}) {
        EpdRecord rec;
        std::string fault;
        EXPECT_EQ(readEpdLine(line, rec, fault), EPD_SKIP) << line;
    }
}

TEST_F(EpdTest, RefusesWhatCannotBeRun) {
    const std::string p = WAC_001;
    // The fault is a fragment of the expected reason, and an empty one means the line must be
    // accepted. Rank "pp3p1" is refused because 2 + 3 + 1 + 1 gives 7 squares, "2rr3k1" because it
    // gives 9. In the two K6R lines the rook on h1 checks the king on h8, which is legal with
    // black to move but not with white. One bad move refuses the line even beside a good one, as
    // in "Qg6 Nd8". Nd7 is ambiguous because the knights on e5 and f6 both reach d7.
    const struct {
        std::string line;
        const char* fault;
    } cases[] = {
        {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w -", "fewer than four position fields"},
        {"2rr3k/pp3p1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6;",
         "rank 7 of the placement does not hold 8"},
        {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P w - - bm Qg6;", "8 ranks of 8 squares"},
        {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1/8 w - - bm Qg6;", "8 ranks of 8 squares"},
        {"2rr3k1/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6;", "more than 8 squares"},
        {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK w - - bm Qg6;", "8 ranks of 8 squares"},
        {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RX1 w - - bm Qg6;", "the placement holds 'X'"},
        {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK0 w - - bm Qg6;", "the placement holds '0'"},
        {"2rr3P/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6;", "pawn on the first or last rank"},
        {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 x - - bm Qg6;", "side to move \"x\""},
        {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 white - - bm Qg6;", "side to move \"white\""},
        {p.substr(0, p.size() - 4) + " KX - bm Qg6;", "castling field \"KX\""},
        {p.substr(0, p.size() - 4) + " KK - bm Qg6;", "castling field \"KK\""},
        {p.substr(0, p.size() - 2) + " e4 bm Qg6;", "en-passant field \"e4\""},
        {"2rr4/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6;", "black has no king"},
        {"7k/8/8/8/8/8/8/K6R b - - bm Kg7;", ""},  // legal: black to move in check
        {"7k/8/8/8/8/8/8/K6R w - - bm Ka2;", "side not to move is in check"},
        {p + " id \"WAC.001;", "without its closing quote"},
        {p + " bm ;", "operation bm names no move"},
        {p + " am", "operation am names no move"},
        {p + " 12 bm Qg6;", "operation \"12\" has no valid opcode"},
        {p + " id \"WAC.001\";", "neither bm nor am"},
        {p + " bm Qg8;", "bm \"Qg8\": not a legal move here"},
        {p + " bm Qg6 Nd8;", "bm \"Nd8\": not a legal move here"},
        {p + " am Rg3+;", "am \"Rg3+\": not a legal move here"},
        {p + " bm Qxg6;", "bm \"Qxg6\": marked as a capture"},
        {p + " bm Nd7;", "bm \"Nd7\": ambiguous here (Ned7, Nfd7)"},
    };
    for (const auto& c : cases) {
        EpdRecord rec;
        std::string fault;
        const EpdLineKind kind = readEpdLine(c.line, rec, fault);
        if (!*c.fault) {
            EXPECT_EQ(kind, EPD_RECORD) << c.line << ": " << fault;
            continue;
        }
        EXPECT_EQ(kind, EPD_REFUSED) << c.line;
        // The fragment is not empty here, which matters because an empty one would be found in
        // whatever text fault holds.
        EXPECT_NE(fault.find(c.fault), std::string::npos) << c.line << ": " << fault;
    }
}

// The two suites shipped with the tests read completely: every position line is a record.
TEST_F(EpdTest, ShippedSuitesReadCompletely) {
    const struct {
        const char* file;
        int records;
    } suites[] = {{"wac.epd", 300}, {"bk.epd", 24}};
    for (const auto& s : suites) {
        std::ifstream in(std::string(VESK_SOURCE_DIR) + "/tests/data/" + s.file);
        // Without the file the loop would read nothing, so the test stops here and names the
        // suite.
        ASSERT_TRUE(in) << s.file;
        int records = 0, number = 0;
        for (std::string line; std::getline(in, line);) {
            // Skipped lines are numbered too, so a failure names the line as an editor shows it.
            ++number;
            EpdRecord rec;
            std::string fault;
            const EpdLineKind kind = readEpdLine(line, rec, fault);
            EXPECT_NE(kind, EPD_REFUSED) << s.file << ":" << number << ": " << fault;
            // The comparison adds 1 for a record and 0 for a blank or comment line, so the total
            // counts positions, not lines.
            records += kind == EPD_RECORD;
        }
        EXPECT_EQ(records, s.records) << s.file;
    }
}

}  // namespace
