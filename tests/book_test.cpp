// Opening book: the report listing of hand-built books, the negamax walk, cycles,
// files of other sizes, and the -report switch of the engine binary.
#include "book/book.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/fen.h"
#include "gen/history.h"
#include "gen/legal.h"
#include "gen/make.h"
#include "gen/movegen.h"
#include "tests/support.h"

namespace {

// Key of the position after the moves (coordinate notation) from the start.
uint64_t keyAfter(const std::vector<std::string>& moves) {
    std::vector<Position> line(moves.size() + 1);
    line[0] = positionFromFen("");
    for (size_t i = 0; i < moves.size(); ++i) {
        const int played = playMoveText(line[i], line[i + 1], moves[i].c_str());
        EXPECT_EQ(played, 1) << moves[i];
    }
    return line.back().key;
}

// A book image placed by the engine's probe: home slot key % count, then +1.
class BookImage {
public:
    explicit BookImage(size_t count) : records_(count, BookRecord{0, 0, 0, 0, 0}) {}

    void put(uint64_t key, int score, int depth) {
        size_t slot = key % records_.size();
        while (records_[slot].used && records_[slot].key != key) slot = (slot + 1) % records_.size();
        records_[slot] = BookRecord{key, int16_t(score), uint16_t(depth), 1, 0};
    }
    void put(const std::vector<std::string>& moves, int score, int depth = 12) {
        put(keyAfter(moves), score, depth);
    }

    // Writes the records little-endian, field by field, then extra trailing bytes.
    void write(const std::string& path, size_t trailing = 0) const {
        std::string bytes;
        auto append = [&bytes](uint64_t v, int width) {
            for (int i = 0; i < width; ++i) bytes += char((v >> (8 * i)) & 0xff);
        };
        for (const BookRecord& r : records_) {
            append(r.key, 8);
            append(uint16_t(r.score), 2);
            append(r.depth, 2);
            append(uint16_t(r.used), 2);
            append(r.reserved, 2);
        }
        bytes.append(trailing, '\x5a');
        std::ofstream(path, std::ios::binary) << bytes;
    }

private:
    std::vector<BookRecord> records_;
};

struct ReportRun {
    int status;
    std::string out;
};

class BookTest : public testing::Test {
protected:
    void SetUp() override {
        resetHistory();  // quiet moves then come in generation order
        dir_ = makeTempDir("book");
        ASSERT_FALSE(dir_.empty());
        path_ = dir_ + "/vesk.book";
    }

    // bookReport in this process, its standard output caught in a file.
    ReportRun report(const std::string& path) const {
        const std::string outPath = dir_ + "/report.out";
        fflush(stdout);
        const int saved = dup(1);
        const int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        close(fd);
        const int status = bookReport(path.c_str());
        fflush(stdout);
        dup2(saved, 1);
        close(saved);
        std::ifstream in(outPath);
        std::stringstream text;
        text << in.rdbuf();
        return ReportRun{status, text.str()};
    }

    std::string dir_, path_;
};

std::string countLines(int size, int searched) {
    char text[80];
    snprintf(text, sizeof text, "   Total book size: %8d\nPositions searched: %8d\n\n", size, searched);
    return text;
}

TEST_F(BookTest, AllZeroBookHasNoPositions) {
    BookImage(BOOK_SLOTS).write(path_);
    const ReportRun r = report(path_);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "   Total book size:        0\nPositions searched:        0\n\n");
}

struct BookEntry {
    std::vector<std::string> moves;
    int score;
    int depth;
};

struct ReportCase {
    const char* name;
    std::vector<BookEntry> entries;
    std::string expected;  // the listing after the two count lines
    int size, searched;
};

const ReportCase reportCases[] = {
    {"FirstMovesSortedBestFirst",
     {{{"e2e4"}, -20, 12}, {{"d2d4"}, -10, 12}},
     "   20  e2e4 \n   10  d2d4 \n",
     2,
     2},
    // Unsearched positions count in the size but the walk does not enter them.
    {"DepthZeroCountedNotFollowed",
     {{{"e2e4"}, -20, 12}, {{"e2e4", "e7e5"}, 999, 0}, {{"d2d4"}, -10, 0}},
     "   20  e2e4 \n",
     3,
     1},
    // Black picks the reply best for Black; the stored score of a position with
    // book continuations is not used.
    {"ReplyChosenByNegamax",
     {{{"e2e4"}, -20, 12}, {{"e2e4", "e7e5"}, 30, 12}, {{"e2e4", "c7c5"}, 50, 12}, {{"d2d4"}, -5, 12}},
     "   30  e2e4 e7e5 \n    5  d2d4 \n",
     4,
     4},
    {"ThreePlyLine",
     {{{"e2e4"}, -20, 12},
      {{"e2e4", "e7e5"}, 30, 12},
      {{"e2e4", "c7c5"}, 10, 12},
      {{"e2e4", "c7c5", "g1f3"}, 40, 12},
      {{"d2d4"}, -5, 12}},
     "    5  d2d4 \n  -40  e2e4 c7c5 g1f3 \n",
     5,
     5},
    // Knights out and back: the last move would return to the start position,
    // which is on the line, so the walk ends one move earlier.
    {"CycleThroughStartPosition",
     {{{}, 0, 12}, {{"g1f3"}, 5, 12}, {{"g1f3", "g8f6"}, 7, 12}, {{"g1f3", "g8f6", "f3g1"}, 15, 12}},
     "  -15  g1f3 g8f6 f3g1 \n",
     4,
     4},
    // A cycle below the first move: e2e4 g8f6 g1f3 f6g8 g1f3... f3g1 would reach
    // the position after e2e4 again.
    {"CycleBelowFirstMove",
     {{{"e2e4"}, -20, 12},
      {{"e2e4", "g8f6"}, 7, 12},
      {{"e2e4", "g8f6", "g1f3"}, -15, 12},
      {{"e2e4", "g8f6", "g1f3", "f6g8"}, 25, 12}},
     "   25  e2e4 g8f6 g1f3 f6g8 \n",
     4,
     4},
    // Generator order a2a3, g1f3, e2e4: the exchange sort swaps a2a3 with e2e4 and
    // leaves the two equal scores in the order g1f3, a2a3.
    {"EqualScoresInExchangeSortOrder",
     {{{"a2a3"}, -10, 12}, {{"g1f3"}, -10, 12}, {{"e2e4"}, -20, 12}},
     "   20  e2e4 \n   10  g1f3 \n   10  a2a3 \n",
     3,
     3},
    // Two replies of equal score: the walk keeps the first from the staged
    // generator, the good capture f3e5 ahead of the quiet a2a3 (the full move
    // list would give a2a3 first).
    {"TieGoesToTheFirstMoveOfTheGenerator",
     {{{"g1f3"}, -5, 12},
      {{"g1f3", "e7e5"}, 0, 12},
      {{"g1f3", "e7e5", "a2a3"}, 10, 12},
      {{"g1f3", "e7e5", "f3e5"}, 10, 12}},
     "  -10  g1f3 e7e5 f3e5 \n",
     4,
     4},
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class BookReportTest : public BookTest, public testing::WithParamInterface<ReportCase> {};

TEST_P(BookReportTest, Listing) {
    const ReportCase& c = GetParam();
    BookImage book(BOOK_SLOTS);
    for (const BookEntry& e : c.entries) book.put(e.moves, e.score, e.depth);
    book.write(path_);
    const ReportRun r = report(path_);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, countLines(c.size, c.searched) + c.expected);
}

INSTANTIATE_TEST_SUITE_P(Books, BookReportTest, testing::ValuesIn(reportCases),
                         [](const testing::TestParamInfo<ReportCase>& i) { return i.param.name; });

// Keys of the legal children of pos.
std::vector<uint64_t> childKeys(const Position& pos) {
    std::vector<uint64_t> keys;
    Move moves[1024];
    const int n = genAllMoves(pos, moves);
    for (int i = 0; i < n; ++i) {
        Position child;
        make(pos, child, moves[i]);
        if (!kingAttacked(child, sideToMove(pos))) keys.push_back(child.key);
    }
    return keys;
}

// A book of one line of 80 moves, no position of which is reachable in one move
// from a position of the line other than its predecessor: the walk follows it
// until the line is full at 63 moves, and the position after the 63rd move is
// scored by its stored score (that of ply p is p), as one without continuation.
TEST_F(BookTest, LongBookLineIsCut) {
    BookImage book(BOOK_SLOTS);
    std::vector<Position> walk(1, positionFromFen(""));
    std::vector<uint64_t> seen(1, walk[0].key);
    for (int ply = 0; ply < 80; ++ply) {
        const Position& pos = walk.back();
        Move moves[1024];
        const int n = genAllMoves(pos, moves);
        bool found = false;
        Position child;
        for (int i = 0; i < n && !found; ++i) {
            const Move m = moves[(i + 7 * ply) % n];
            if (moveKind(m) >= promoteKnight) continue;  // the book walk never under-promotes
            make(pos, child, m);
            if (kingAttacked(child, sideToMove(pos))) continue;
            if (std::find(seen.begin(), seen.end(), child.key) != seen.end()) continue;
            found = true;
            for (int j = ply - 2; j >= 0 && found; j -= 2) {
                const std::vector<uint64_t> keys = childKeys(walk[j]);
                found = std::find(keys.begin(), keys.end(), child.key) == keys.end();
            }
        }
        ASSERT_TRUE(found) << "walk stuck at ply " << ply;
        child.prev = nullptr;
        walk.push_back(child);
        seen.push_back(child.key);
        book.put(child.key, ply + 1, 1);
    }
    book.write(path_);
    const ReportRun r = report(path_);
    EXPECT_EQ(r.status, 0);
    std::istringstream words(r.out.substr(countLines(80, 80).size()));
    std::string word;
    std::vector<std::string> listing;
    while (words >> word) listing.push_back(word);
    ASSERT_EQ(listing.size(), 64u) << r.out;  // the score and 63 moves
    EXPECT_EQ(listing[0], "-63");             // White's view of Black to move after 63 moves
    char first[8];
    moveToText(walk[1].move, first);
    EXPECT_EQ(listing[1], first);
}

// Every position reached from the start by up to plies quiet moves of knights (and
// single steps of pawns when asked), stored searched with a score taken from its key; the start itself
// is left out. Such books are full of transpositions, and knights going out and back
// make cycles.
void putMovesBook(BookImage& book, int plies, bool pawns) {
    std::vector<Position> frontier(1, positionFromFen(""));
    std::vector<uint64_t> seen(1, frontier[0].key);
    for (int ply = 0; ply < plies; ++ply) {
        std::vector<Position> next;
        for (const Position& pos : frontier) {
            Move moves[1024];
            const int n = genAllMoves(pos, moves);
            const int k = sideToMove(pos);
            const Bitboard movers = pos.pieces[k][knight] | (pawns ? pos.pieces[k][pawn] : 0);
            for (int i = 0; i < n; ++i) {
                const Move m = moves[i];
                if (!(movers & bit(moveFrom(m))) || (occupancy(pos) & bit(moveTo(m))) ||
                    moveKind(m) != normal)
                    continue;
                Position child;
                make(pos, child, m);
                if (std::find(seen.begin(), seen.end(), child.key) != seen.end()) continue;
                child.prev = nullptr;
                seen.push_back(child.key);
                next.push_back(child);
                book.put(child.key, int((child.key >> 40) & 63) - 31, 12);
            }
        }
        frontier = next;
    }
}

// Books of many transpositions and cycles list exactly the lines of the full walk over
// every path (these listings came from it); the walk that remembers path-independent
// results gives them without following every path again.
TEST_F(BookTest, TranspositionsAndCyclesListAsTheFullWalk) {
    const struct {
        const char* name;
        int plies;
        bool pawns;
        int size;
        std::string expected;
    } cases[] = {
        {"knights", 4, false, 300,
         "  -22  b1c3 b8c6 g1h3 c6b8 c3b1 b8c6 h3g5 c6b8 g5f3 b8c6 f3d4 c6a5 \n"
         "  -22  g1f3 b8c6 f3d4 c6a5 \n"
         "  -22  g1h3 b8c6 h3g5 c6b8 g5f3 b8c6 f3d4 c6a5 \n"
         "  -25  b1a3 b8a6 a3c4 g8h6 \n"},
        {"knightsAndPawns", 3, true, 1128,
         "   24  g1f3 g8h6 f3e5 \n   23  e2e3 b7b6 g1f3 \n   21  b2b3 b8c6 g2g3 \n"
         "   21  g2g3 b8c6 b2b3 \n   21  d2d3 b7b6 b2b3 \n   21  g1h3 b8c6 d2d3 \n"
         "   20  h2h3 b8c6 b2b3 \n   18  a2a3 c7c6 b2b3 \n   16  b1a3 d7d6 b2b3 \n"
         "   16  b1c3 b8a6 b2b3 \n   16  c2c3 c7c6 b2b3 \n   16  f2f3 g8f6 b2b3 \n"},
    };
    for (const auto& c : cases) {
        BookImage book(BOOK_SLOTS);
        putMovesBook(book, c.plies, c.pawns);
        book.write(path_);
        const ReportRun r = report(path_);
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out, countLines(c.size, c.size) + c.expected) << c.name;
    }
}

TEST_F(BookTest, SearchFromStartPositionSkipsItsOwnKey) {
    BookImage image(64);
    image.put(std::vector<std::string>{}, 0, 12);
    image.put({"g1f3"}, 5, 12);
    image.put({"g1f3", "g8f6"}, 7, 12);
    image.put({"g1f3", "g8f6", "f3g1"}, 15, 12);
    image.write(path_);
    Book book = bookLoad(path_.c_str());
    ASSERT_NE(book.records, nullptr);
    EXPECT_EQ(book.count, 64u);
    PvLine line;
    EXPECT_EQ(bookSearch(book, positionFromFen(""), line), -15);
    EXPECT_EQ(line.m[0], makeMove(G1, F3));
    EXPECT_EQ(line.m[3], 0);
    EXPECT_EQ(bookSearch(book, positionFromFen("4k3/8/8/8/8/8/8/4K3 w - -"), line), BOOK_NO_SCORE);
    EXPECT_EQ(line.m[0], 0);
    bookFree(book);
}

TEST_F(BookTest, MissingOrTooSmallBookEndsSilently) {
    EXPECT_EQ(report(dir_ + "/absent.book").status, 255);
    EXPECT_EQ(report(dir_ + "/absent.book").out, "");
    for (size_t bytes : {0, 1, 15}) {
        std::ofstream(path_, std::ios::binary) << std::string(bytes, '\0');
        const ReportRun r = report(path_);
        EXPECT_EQ(r.status, 255) << bytes;
        EXPECT_EQ(r.out, "") << bytes;
    }
    // A directory of that name cannot be read as a book.
    EXPECT_EQ(report(dir_).status, 255);
}

struct SizeCase {
    size_t records;
    size_t trailing;  // bytes of a partial record after the whole ones
};

// Books of other sizes: their records are found by key % count, counted, and
// nothing past them is read.
TEST_F(BookTest, BooksOfOtherSizes) {
    const SizeCase cases[] = {{1, 0}, {2, 0}, {3, 5}, {7, 15}, {1000, 9}, {BOOK_SLOTS * 2, 0}};
    for (const SizeCase& c : cases) {
        BookImage book(c.records);
        book.put({"e2e4"}, -20, 12);
        if (c.records > 1) book.put({"d2d4"}, -10, 12);
        book.write(path_, c.trailing);
        const ReportRun r = report(path_);
        EXPECT_EQ(r.status, 0) << c.records;
        if (c.records == 1)
            EXPECT_EQ(r.out, countLines(1, 1) + "   20  e2e4 \n");
        else
            EXPECT_EQ(r.out, countLines(2, 2) + "   20  e2e4 \n   10  d2d4 \n") << c.records;
    }
}

// Every slot in use: probes for keys that are absent go round once and stop; a
// key placed after three colliding ones is found by wrapping round the end.
TEST_F(BookTest, FullBookProbesEnd) {
    const uint64_t e4 = keyAfter({"e2e4"});
    const uint64_t home = e4 % 4;
    BookImage image(4);
    for (uint64_t i = 1; i <= 3; ++i) image.put(home + 4 * i, 0, 1);  // slots home .. home + 2
    image.put(e4, -20, 12);                                           // slot home + 3 (mod 4)
    image.write(path_);

    Book book = bookLoad(path_.c_str());
    ASSERT_EQ(book.count, 4u);
    EXPECT_EQ(bookLookup(book, e4), (home + 3) % 4);
    EXPECT_EQ(bookLookup(book, keyAfter({"d2d4"})), 4u);
    EXPECT_EQ(bookSearched(book, keyAfter({"d2d4"})), nullptr);
    bookFree(book);

    const ReportRun r = report(path_);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, countLines(4, 4) + "   20  e2e4 \n");
}

// Fields are read little-endian from the file bytes, including negative scores
// and depths above 32767.
TEST_F(BookTest, RecordFieldsFromBytes) {
    BookImage image(2);
    image.put(0x0123456789abcdefULL, -12345, 40000);
    image.write(path_);
    Book book = bookLoad(path_.c_str());
    ASSERT_EQ(book.count, 2u);
    const BookRecord* r = bookSearched(book, 0x0123456789abcdefULL);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->score, -12345);
    EXPECT_EQ(r->depth, 40000);
    EXPECT_EQ(r->used, 1);
    bookFree(book);
}

// The -report switch of the engine binary, run in a directory holding vesk.book.
TEST_F(BookTest, EngineReportSwitch) {
    {
        ChildProcess engine(enginePath(), {"-report"}, dir_);
        engine.closeInput();
        EXPECT_EQ(engine.drainOutput(), "");
        EXPECT_EQ(engine.wait(), 255);
        EXPECT_EQ(engine.errorText().find("Vesk Version"), 0u);
    }
    BookImage book(BOOK_SLOTS);
    book.put({"e2e4"}, -20, 12);
    book.put({"d2d4"}, -10, 12);
    book.write(path_);
    ChildProcess engine(enginePath(), {"-report"}, dir_);
    engine.closeInput();
    EXPECT_EQ(engine.drainOutput(), countLines(2, 2) + "   20  e2e4 \n   10  d2d4 \n");
    EXPECT_EQ(engine.wait(), 0);
}

}  // namespace
