// Opening book file ("vesk.book") and the -report mode.
//
// The book is a flat array of 16-byte little-endian records without header, an
// open-addressing hash table keyed by the position key. A book made for this
// engine holds 2^20 records; files of other sizes are read as far as they hold
// whole records, and their home slot is key modulo the record count (the same as
// key & (count - 1) when the count is a power of two).
#pragma once

#include <cstddef>

#include "board/types.h"
#include "search/search.h"

// One record: bytes 0-7 key, 8-9 score (side to move's view, centipawns), 10-11
// depth (0 = not searched), 12-13 used (0 = free slot), 14-15 reserved.
struct BookRecord {
    uint64_t key;
    int16_t score;
    uint16_t depth;
    int16_t used;
    uint16_t reserved;
};
static_assert(sizeof(BookRecord) == 16, "book record is 16 bytes");

constexpr int BOOK_RECORD_BYTES = 16;
constexpr size_t BOOK_SLOTS = size_t(1) << 20;  // records of a book made for this engine
constexpr int BOOK_NO_SCORE = -32001;           // book search: no move leads into the book

struct Book {
    BookRecord* records;
    size_t count;
};

// Loads a book; records null (count 0) when the file is missing, unreadable or
// too small for one record. Release it with bookFree.
Book bookLoad(const char* name);
void bookFree(Book& book);
// Slot where the probe for key stopped: the one holding key or the first free
// one; book.count when the probe went round the whole table without either.
size_t bookLookup(const Book& book, uint64_t key);
// The record of pos's key when it is in the book and searched, else null.
const BookRecord* bookSearched(const Book& book, uint64_t key);
// Negamax over the book's searched positions below pos: the best score for the
// side to move and its line, BOOK_NO_SCORE when no legal move leads into the
// book. A move back into a position already on the line is not followed.
int bookSearch(const Book& book, const Position& pos, PvLine& line);
// The whole -report run on the book file name; returns the exit status.
int bookReport(const char* name);
