// Opening book file ("vesk.book") and the -report mode.
#pragma once

#include <cstddef>

#include "board/types.h"
#include "search/search.h"

// 16-byte little-endian record.
struct BookRecord {
    uint64_t key;
    int16_t score;
    uint16_t depth;
    int16_t used;
    uint16_t reserved;
};
static_assert(sizeof(BookRecord) == 16, "book record is 16 bytes");

struct Book {
    BookRecord* records;
    size_t count;
};

// Loads a book; records null when the file is missing or too small for one record.
Book bookLoad(const char* name);
size_t bookLookup(const Book& book, uint64_t key);
int bookSearch(const Book& book, const Position& pos, PvLine& line);
// The whole -report run; returns the exit status.
int bookReport(const char* name);
