// Opening book: loading the record array, probing it, the negamax walk through
// its searched positions and the -report listing of the start position's moves.
#include "book/book.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "board/fen.h"
#include "gen/legal.h"
#include "gen/make.h"
#include "gen/movegen.h"
#include "gen/staged.h"
#include "search/report.h"

namespace {

// Keys of the positions on the line being walked, the walk's root first. A line
// holds at most 63 moves, so at most 64 positions.
struct BookPath {
    uint64_t keys[64];
    int n;
};

// Unsigned little-endian value of the bytes p[0, width).
uint64_t readLittleEndian(const unsigned char* p, int width) {
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// The record stored in 16 file bytes, field by field.
BookRecord decodeRecord(const unsigned char* p) {
    BookRecord r;
    r.key = readLittleEndian(p, 8);
    r.score = int16_t(uint16_t(readLittleEndian(p + 8, 2)));
    r.depth = uint16_t(readLittleEndian(p + 10, 2));
    r.used = int16_t(uint16_t(readLittleEndian(p + 12, 2)));
    r.reserved = uint16_t(readLittleEndian(p + 14, 2));
    return r;
}

bool onPath(const BookPath& path, uint64_t key) {
    for (int i = 0; i < path.n; ++i)
        if (path.keys[i] == key) return true;
    return false;
}

// The walk's result below one searched position, kept when no line leading to
// that position can change it: the sub-walk met no position of its line and was
// not cut by the line's length. Then the positions it reaches form no cycle and
// none of them lies on any line into the position, so every later walk from it
// takes the same moves, provided the line has room for height more moves.
struct BookMemo {
    int32_t score;   // the walk's result, BOOK_NO_SCORE without continuation
    Move best;       // first move of its line, 0 without continuation
    int16_t height;  // most moves on any line of the sub-walk
    int16_t known;
};

// What a sub-walk tells its caller besides its result.
struct WalkInfo {
    bool pathFree;  // it met no position of its line and was never cut by its length
    int height;     // most moves on any of its lines
};

struct BookWalk {
    const Book& book;
    BookMemo* memo;  // one per book slot; null walks without memory
    BookPath path;
};

// An empty memory for every slot of the book; null when it cannot be had, and
// the walk then goes without.
BookMemo* newBookMemo(const Book& book) {
    return static_cast<BookMemo*>(std::calloc(book.count, sizeof(BookMemo)));
}

// The line of a remembered position: its best move, then that of each position
// it leads to, all of them remembered since their walks were path-free too.
void memoLine(const BookWalk& w, const Position& pos, PvLine& line) {
    Position at[2];
    at[0] = pos;
    int i = 0;
    for (const BookRecord* rec = bookSearched(w.book, pos.key); rec && i < 63; ++i) {
        const Move m = w.memo[rec - w.book.records].best;
        if (m == 0) break;
        line.m[i] = m;
        make(at[i & 1], at[(i + 1) & 1], m);
        rec = bookSearched(w.book, at[(i + 1) & 1].key);
    }
    line.m[i] = 0;
}

// Negamax below pos, whose key is the last one of the walk's path. The line may
// hold at most 64 - path.n moves, so that the whole line from the walk's root fits
// a PvLine; where it is full the position counts as having no continuation.
int searchBook(BookWalk& w, const Position& pos, PvLine& line, WalkInfo& info) {
    BookPath& path = w.path;
    info = WalkInfo{true, 0};

    // 1. No continuation yet
    int best = BOOK_NO_SCORE;
    line.m[0] = 0;
    const int room = 64 - path.n;
    if (room <= 0) {
        info.pathFree = false;
        return best;
    }

    // 2. Legal moves in generator order into searched book positions off the line
    MoveGen g;
    initMoveGen(g, pos, GEN_ALL, 0, 0, 0);
    Position child;
    PvLine childLine;
    for (Move m = nextMove(g); m != 0; m = nextMove(g)) {
        if (!makeLegal(pos, child, m)) continue;
        const BookRecord* rec = bookSearched(w.book, child.key);
        if (!rec) continue;
        if (onPath(path, child.key)) {
            info.pathFree = false;
            continue;
        }

        // 3. The child's own walk, remembered or walked now, or its stored score
        // where the walk ends
        BookMemo* memo = w.memo ? &w.memo[rec - w.book.records] : nullptr;
        const bool remembered = memo && memo->known && path.n + 1 + memo->height <= 63;
        int r, height;
        if (remembered) {
            r = memo->score;
            height = memo->height;
        } else {
            WalkInfo below;
            path.keys[path.n++] = child.key;
            r = searchBook(w, child, childLine, below);
            --path.n;
            height = below.height;
            if (!below.pathFree)
                info.pathFree = false;
            else if (memo)
                *memo = BookMemo{r, childLine.m[0], int16_t(height), 1};
        }
        if (height + 1 > info.height) info.height = height + 1;
        const int v = r == BOOK_NO_SCORE ? -rec->score : -r;

        // 4. A better move: it and the child's line
        if (v > best) {
            best = v;
            line.m[0] = m;
            if (remembered) memoLine(w, child, childLine);
            int i = 0;
            for (; i < room - 1 && childLine.m[i]; ++i) line.m[i + 1] = childLine.m[i];
            line.m[i + 1] = 0;
        }
    }
    return best;
}

// One move of the start position with its score and line text.
struct ReportLine {
    int score;
    char text[64 * 6 + 8];
};

}  // namespace

// Reads the whole file in one read; any size of whole records is accepted.
Book bookLoad(const char* name) {
    Book book{nullptr, 0};

    // 1. Size from the file system; only whole records count
    struct stat st;
    if (!name || stat(name, &st) != 0 || st.st_size < BOOK_RECORD_BYTES) return book;
    const uint64_t count = uint64_t(st.st_size) / BOOK_RECORD_BYTES;
    if (count > SIZE_MAX / BOOK_RECORD_BYTES) return book;
    auto* records = static_cast<BookRecord*>(std::malloc(size_t(count) * BOOK_RECORD_BYTES));
    if (!records) return book;

    // 2. One read; a file that shrank since stat keeps the records read
    FILE* f = std::fopen(name, "rb");
    size_t got = 0;
    if (f) {
        got = std::fread(records, BOOK_RECORD_BYTES, size_t(count), f);
        std::fclose(f);
    }
    if (got == 0) {
        std::free(records);
        return book;
    }

    // 3. Decode in place from the file's byte order
    auto* bytes = reinterpret_cast<unsigned char*>(records);
    for (size_t i = 0; i < got; ++i) {
        unsigned char raw[BOOK_RECORD_BYTES];
        std::memcpy(raw, bytes + i * BOOK_RECORD_BYTES, BOOK_RECORD_BYTES);
        records[i] = decodeRecord(raw);
    }
    book.records = records;
    book.count = got;
    return book;
}

void bookFree(Book& book) {
    std::free(book.records);
    book.records = nullptr;
    book.count = 0;
}

// Linear probe from key % count; stops after one round of a table without free slots.
size_t bookLookup(const Book& book, uint64_t key) {
    if (book.count == 0) return 0;
    size_t slot = size_t(key % book.count);
    for (size_t i = 0; i < book.count; ++i) {
        const BookRecord& r = book.records[slot];
        if (r.used == 0 || r.key == key) return slot;
        if (++slot == book.count) slot = 0;
    }
    return book.count;
}

const BookRecord* bookSearched(const Book& book, uint64_t key) {
    const size_t slot = bookLookup(book, key);
    if (slot >= book.count) return nullptr;
    const BookRecord& r = book.records[slot];
    return r.used != 0 && r.key == key && r.depth != 0 ? &r : nullptr;
}

int bookSearch(const Book& book, const Position& pos, PvLine& line) {
    BookWalk w{book, newBookMemo(book), {}};
    w.path.keys[0] = pos.key;
    w.path.n = 1;
    WalkInfo info;
    const int r = searchBook(w, pos, line, info);
    std::free(w.memo);
    return r;
}

// Counts, then every start-position move into the book, best first.
int bookReport(const char* name) {
    // 1. Load; a missing or empty book ends silently with status 255
    Book book = bookLoad(name);
    if (!book.records) return 255;

    // 2. Slots in use and, among them, the searched ones
    int size = 0, searched = 0;
    for (size_t i = 0; i < book.count; ++i) {
        if (book.records[i].used == 0) continue;
        ++size;
        if (book.records[i].depth != 0) ++searched;
    }
    std::printf("   Total book size: %8d\n", size);
    std::printf("Positions searched: %8d\n\n", searched);

    // 3. The start position
    Position root{};
    readFen(root, "");

    // 4. Each legal move into a searched book position, with its walk
    static ReportLine lines[MAX_MOVES];
    int n = 0;
    MoveGen g;
    initMoveGen(g, root, GEN_ALL, 0, 0, 0);
    Position child;
    PvLine childLine, line;
    BookWalk w{book, newBookMemo(book), {}};
    WalkInfo info;
    for (Move m = nextMove(g); m != 0; m = nextMove(g)) {
        if (!makeLegal(root, child, m)) continue;
        const BookRecord* rec = bookSearched(book, child.key);
        if (!rec || n == MAX_MOVES) continue;
        w.path.keys[0] = root.key;
        w.path.keys[1] = child.key;
        w.path.n = 2;
        const int r = searchBook(w, child, childLine, info);
        ReportLine& out = lines[n++];
        out.score = r == BOOK_NO_SCORE ? -rec->score : -r;
        line.m[0] = m;
        int i = 0;
        for (; i < 62 && childLine.m[i]; ++i) line.m[i + 1] = childLine.m[i];
        line.m[i + 1] = 0;
        lineToText(line, out.text);
    }

    // 5. Exchange sort, highest score first
    for (int j = 0; j + 1 < n; ++j)
        for (int i = j + 1; i < n; ++i)
            if (lines[j].score < lines[i].score) std::swap(lines[j], lines[i]);

    // 6. The listing
    for (int j = 0; j < n; ++j) std::printf("%5d  %s\n", lines[j].score, lines[j].text);
    std::fflush(stdout);
    std::free(w.memo);
    bookFree(book);
    return 0;
}
