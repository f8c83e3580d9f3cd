// FEN set-up and output, coordinate move notation.
#pragma once

#include "board/types.h"

extern const char* const START_FEN;

// Sets every field but psq, phase and reduced from a FEN text (empty text: the
// start position). A bad side-to-move field ends the process with status 1.
void readFen(Position& pos, const char* text);

// Placement and side to move followed by " - -"; out holds at least 78 bytes.
void writeFen(const Position& pos, char* out);

// Coordinate notation (e2e4, e7e8q, "null" for 0); out holds at least 6 bytes.
void moveToText(Move m, char* out);
