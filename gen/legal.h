// Legality: making a move and testing the own king, playing a move given as
// text, the checks that refuse a position, and the perft count.
#pragma once

#include <cstdint>

#include "board/types.h"

// Makes m from pos into child and tests that the mover's king is not attacked.
// An illegal move is taken back from nodeCount, so only legal moves count.
bool makeLegal(const Position& pos, Position& child, Move m);

// Plays the generated move of pos whose text equals text (case-insensitive)
// into next and returns 1; returns 0 and leaves next untouched otherwise.
int playMoveText(const Position& pos, Position& next, const char* text);

// Empty when a search can take the position safely (one king per colour, the
// side not to move not in check); otherwise the reason as a short text.
const char* unsafePositionReason(const Position& pos);

// Number of legal move sequences of depth plies below pos.
uint64_t perft(const Position& pos, int depth);
