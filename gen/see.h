// Static exchange evaluation in pawn units.
#pragma once

#include "board/types.h"

// Outcome of the capture sequence that m starts on its destination, for the
// capturing side; who = 1 takes the side not to move as the mover.
int see(const Position& pos, Move m, int who);
// The same with the threat value table (pawn 2, knight 6, bishop 6, rook 9, queen 17).
int seeThreat(const Position& pos, Move m, int who);
// seeThreat(pos, sq -> sq, 0) for the side to move's piece of the given type on sq:
// what the opponent wins by capturing it.
int seeThreatStanding(const Position& pos, int sq, int type);
// True when see(pos, m, 0) < 0, the test of the move generator; the capture sequence
// is followed only as far as its sign needs.
bool seeLoses(const Position& pos, Move m);
// The same with the captured type on to (0 for none) and the moving type known.
bool seeLoses(const Position& pos, Move m, int captured, int mover);
