// EPD records: a position in four FEN fields (optionally followed by the two move
// counters) and operations "opcode operand...;" such as bm, am and id.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "board/types.h"

struct EpdRecord {
    Position pos;                     // set up by the engine's FEN reader
    std::string fen;                  // the fields the position was read from
    std::string id;                   // operand of id, empty without one
    std::vector<std::string> bmText;  // best moves, in the file's text
    std::vector<std::string> amText;  // moves to avoid, in the file's text
    std::vector<Move> bm, am;         // the same moves of pos
};

enum EpdLineKind { EPD_RECORD, EPD_SKIP, EPD_REFUSED };

// Reads one line (line end included or not). Blank lines and lines starting with
// '#' give EPD_SKIP; a line that is not a record the suite runner can use (a bad
// placement or field, a position the engine would refuse, an unreadable operation,
// neither bm nor am, a move that is not legal there) gives EPD_REFUSED with the
// reason in fault.
EpdLineKind readEpdLine(const std::string& line, EpdRecord& rec, std::string& fault);

// Reads the next line of f into line, without its line feed; false at the end of
// the file (a last line without a line feed is still read).
bool readTextLine(FILE* f, std::string& line);

// Drops the line's trailing blanks and carriage return; returns where its text
// starts, or npos for a blank line or a '#' comment.
size_t trimDataLine(std::string& line);
