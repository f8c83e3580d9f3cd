// Board diagram written to the log.
#pragma once

#include "board/types.h"

// Writes the diagram of pos to the log; nothing without a log.
void printBoard(const Position& pos);
