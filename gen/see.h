// Static exchange evaluation in pawn units.
#pragma once

#include "board/types.h"

// Outcome of the capture sequence that m starts on its destination, for the
// capturing side; who = 1 takes the side not to move as the mover.
int see(const Position& pos, Move m, int who);
// The same with the threat value table (pawn 2, knight 6, bishop 6, rook 9, queen 17).
int seeThreat(const Position& pos, Move m, int who);
// True when see(pos, m, 0) < 0, the test of the move generator; answered without the
// exchange when the captured piece is worth at least the mover or nothing of the
// opponent can reach the destination.
bool seeLoses(const Position& pos, Move m);
