// STUB: replaced by the board diagram.
#include "board/display.h"
void printBoard(const Position&) {}
