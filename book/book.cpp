// STUB: replaced by the book report.
#include "book/book.h"
Book bookLoad(const char*) { return Book{nullptr, 0}; }
size_t bookLookup(const Book&, uint64_t) { return 0; }
int bookSearch(const Book&, const Position&, PvLine&) { return -32001; }
int bookReport(const char*) { return 255; }
