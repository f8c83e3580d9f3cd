// The piece-square values (material included) and the game phase that make
// keeps up to date move by move; the evaluation fills the table.
#pragma once

#include "board/types.h"

extern PackedScore pieceSquare[2][8][64];  // [colour][type][square], material included

// Sum of pieceSquare over the pieces of pos.
PackedScore fullPsq(const Position& pos);
// Phase of pos: 1 per bishop, 2 per rook, 6 per queen.
int fullPhase(const Position& pos);
