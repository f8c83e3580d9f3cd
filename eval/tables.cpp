// STUB: replaced by the evaluation tables.
#include "eval/tables.h"
PackedScore pieceSquare[2][8][64];
PackedScore islandPenalty[256];
PackedScore knightMob[16], bishopMob[16], rookMob[16], queenMob[32];
PackedScore kingAttackCurve[96];
PackedScore kppDistance[8];
PackedScore shelterBonus[8], stormBonus[8];
PackedScore passedScore[2][64], candidateScore[2][64], passedFree[2][64], passedStuck[2][64];
int32_t tempoBonus[64];
int32_t deltaValue[7];
PackedScore countPdoubled[9], countDuofended[9], countIsoh[9], countIsoo[9], countPbkwd[9],
    countBlockedopen[9], countPmob[9], countMinorbehind[9];
PackedScore countBwpPlus[9], countBwpMinus[9];
PackedScore countNwp[9], countRwp[9];
PackedScore countPthreat[18], countOutpost[18], countPredundant[18];
double mobilityCurve(int, int, int) { return 0; }
void buildEvalTables() {}
void initEval() {}
PackedScore fullPsq(const Position&) { return 0; }
int fullPhase(const Position&) { return 0; }
