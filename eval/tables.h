// Tables derived from the evaluation parameters; rebuilt by buildEvalTables.
#pragma once

#include "board/types.h"
#include "gen/psq.h"

extern PackedScore islandPenalty[256];  // by file-occupancy mask
extern PackedScore knightMob[16], bishopMob[16], rookMob[16], queenMob[32];
extern PackedScore kingAttackCurve[96];
extern PackedScore kppDistance[8];
extern PackedScore shelterBonus[8], stormBonus[8];  // by rank index (relative for black)
extern PackedScore passedBonus[8];                  // passed-pawn value by relative rank
extern PackedScore passedScore[2][64], candidateScore[2][64], passedFree[2][64], passedStuck[2][64];
extern int32_t tempoBonus[64];  // by phase
extern int32_t deltaValue[7];   // centipawns by piece type

// Count tables: entry k is k x the parameter ((k - 5) x for nwp and rwp).
extern PackedScore countPdoubled[9], countDuofended[9], countIsoh[9], countIsoo[9], countPbkwd[9],
    countBlockedopen[9], countPmob[9], countMinorbehind[9];
extern PackedScore countBwpPlus[9], countBwpMinus[9];  // k x bwp and -k x bwp
extern PackedScore countNwp[9], countRwp[9];
extern PackedScore countPthreat[18], countOutpost[18], countPredundant[18];

// Sums of terms that evaluate adds together, by the own pawn count np (0..8):
// knightMob[count] + countNwp[np], rookMob[count] + countRwp[np], and
// countBwpMinus[same] + countBwpPlus[other] by the pawns on and off a bishop's colour.
extern PackedScore knightMobPawns[9][16], rookMobPawns[9][16];
extern PackedScore bishopPawnColours[9][9];

double mobilityCurve(int n, int ref, int slope);

// Builds every table from evalParams (buildEvalTables also empties the caches).
void fillEvalTables();
// Start-up: the tables from the defaults.
void initEval();
