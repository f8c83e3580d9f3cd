// King and pawn against king: win/draw table from a retrograde analysis.
#pragma once

#include "board/types.h"

extern uint8_t kpkTable[24576];

// Builds kpkTable (start-up; idempotent).
void initKpk();
// Squares in table orientation (attacker's pawn moving toward rank index 0);
// pawns on the e- to h-file are mirrored first.
bool kpkProbe(int a, int p, int d, bool attackerToMove);
// Centipawns, white positive; only two kings and one pawn on the board.
int evalKpk(const Position& pos);
