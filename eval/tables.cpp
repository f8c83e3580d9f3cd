// Evaluation tables derived from evalParams, and the from-scratch psq and phase.
#include "eval/tables.h"

#include <cmath>

#include "board/bits.h"
#include "board/packed.h"
#include "eval/params.h"

PackedScore islandPenalty[256];
PackedScore knightMob[16], bishopMob[16], rookMob[16], queenMob[32];
PackedScore kingAttackCurve[96];
PackedScore kppDistance[8];
PackedScore shelterBonus[8], stormBonus[8];
PackedScore passedBonus[8];
PackedScore passedScore[2][64], candidateScore[2][64], passedFree[2][64], passedStuck[2][64];
int32_t tempoBonus[64];
int32_t deltaValue[7];
PackedScore countPdoubled[9], countDuofended[9], countIsoh[9], countIsoo[9], countPbkwd[9],
    countBlockedopen[9], countPmob[9], countMinorbehind[9];
PackedScore countBwpPlus[9], countBwpMinus[9];
PackedScore countNwp[9], countRwp[9];
PackedScore countPthreat[18], countOutpost[18], countPredundant[18];
PackedScore knightMobPawns[9][16], rookMobPawns[9][16];
PackedScore bishopPawnColours[9][9];

namespace {

// Reference mobility counts: knight, bishop, rook, queen.
constexpr int KNIGHT_REF = 6, BISHOP_REF = 7, ROOK_REF = 8, QUEEN_REF = 14;

// Multipliers of kppdist, ksdefm and ksattm, by king distance or relative rank.
constexpr int kppWeight[8] = {13, 9, 6, 4, 3, 2, 1, 0};
constexpr int shelterWeight[8] = {0, 27, 22, 10, 5, 0, 0, 0};
constexpr int stormWeight[8] = {6, 0, 0, 6, 13, 45, 0, 0};

// Multiples of ppinc added to passed, by relative rank (ranks 0 and 7 are 0).
constexpr int passedSteps[8] = {0, 0, 0, 1, 3, 6, 10, 0};

// Pawn piece-square factors: A by rank, G (middle game) and F (end game) by file.
constexpr int pawnRankFactor[8] = {0, -1, 0, 2, 4, 6, 6, 0};
constexpr int pawnFileMg[8] = {-12, -2, 4, 10, 10, 4, -2, -12};
constexpr int pawnFileEg[8] = {3, 1, -1, -3, -3, -1, 1, 3};

constexpr PackedScore S(int mg, int eg) { return pack(mg, eg); }

// pstBase[type - knight][i]: written from the owner's side, i = 0 is a8 for white
// (the rank-8 row first), so a white piece on s reads entry s ^ 56.
// clang-format off
constexpr PackedScore pstBase[5][64] = {
    {   // knight
        S(-55,-40), S( -3, -3), S( -1, -1), S(  0,  0), S(  0,  0), S( -1, -1), S( -3, -3), S(-55,-40),
        S( -5, -5), S( -1, -1), S(  2,  2), S(  3,  3), S(  3,  3), S(  2,  2), S( -1, -1), S( -5, -5),
        S( -4, -4), S(  0,  0), S(  3,  3), S(  5,  5), S(  5,  5), S(  3,  3), S(  0,  0), S( -4, -4),
        S( -4, -4), S(  0,  0), S(  3,  3), S(  5,  5), S(  5,  5), S(  3,  3), S(  0,  0), S( -4, -4),
        S( -5, -5), S( -1, -1), S(  2,  2), S(  3,  3), S(  3,  3), S(  2,  2), S( -1, -1), S( -5, -5),
        S( -7, -7), S( -3, -3), S( -1, -1), S(  0,  0), S(  0,  0), S( -1, -1), S( -3, -3), S( -7, -7),
        S(-10,-10), S( -7, -7), S( -5, -5), S( -4, -4), S( -4, -4), S( -5, -5), S( -7, -7), S(-10,-10),
        S(-15,-15), S(-12,-12), S(-10,-10), S( -9, -9), S( -9, -9), S(-10,-10), S(-12,-12), S(-15,-15),
    },
    {   // bishop
        S( -4, -1), S( -5, -2), S( -5, -2), S( -4, -1), S( -4, -1), S( -5, -2), S( -5, -2), S( -4, -1),
        S( -6, -2), S(  3,  1), S(  5,  2), S(  2,  1), S(  2,  1), S(  5,  2), S(  3,  1), S( -6, -2),
        S( -7, -2), S(  4,  1), S(  6,  2), S(  5,  2), S(  5,  2), S(  6,  2), S(  4,  1), S( -7, -2),
        S( -7, -2), S(  0,  0), S(  4,  1), S(  9,  3), S(  9,  3), S(  4,  1), S(  0,  0), S( -7, -2),
        S( -6, -2), S(  1,  0), S(  5,  2), S( 10,  3), S( 10,  3), S(  5,  2), S(  1,  0), S( -6, -2),
        S( -6, -2), S(  3,  1), S(  5,  2), S(  4,  1), S(  4,  1), S(  5,  2), S(  3,  1), S( -6, -2),
        S( -5, -2), S(  2,  1), S(  2,  1), S( -1,  0), S( -1,  0), S(  2,  1), S(  2,  1), S( -5, -2),
        S( -3, -1), S( -6, -2), S( -8, -3), S( -9, -3), S( -9, -3), S( -8, -3), S( -6, -2), S( -3, -1),
    },
    {   // rook
        S( -3,  0), S(  0,  0), S(  3,  0), S(  6,  0), S(  6,  0), S(  3,  0), S(  0,  0), S( -3,  0),
        S( -2,  3), S(  1,  3), S(  4,  3), S(  7,  3), S(  7,  3), S(  4,  3), S(  1,  3), S( -2,  3),
        S( -3,  2), S(  0,  2), S(  3,  2), S(  6,  2), S(  6,  2), S(  3,  2), S(  0,  2), S( -3,  2),
        S( -4,  1), S( -1,  1), S(  2,  1), S(  5,  1), S(  5,  1), S(  2,  1), S( -1,  1), S( -4,  1),
        S( -4,  0), S( -1,  0), S(  2,  0), S(  5,  0), S(  5,  0), S(  2,  0), S( -1,  0), S( -4,  0),
        S( -4,  0), S( -1,  0), S(  2,  0), S(  5,  0), S(  5,  0), S(  2,  0), S( -1,  0), S( -4,  0),
        S( -4,  0), S( -1,  0), S(  2,  0), S(  5,  0), S(  5,  0), S(  2,  0), S( -1,  0), S( -4,  0),
        S( -4,  0), S( -1,  0), S(  2,  0), S(  5,  0), S(  5,  0), S(  2,  0), S( -1,  0), S( -4,  0),
    },
    {   // queen
        S( -6, -6), S( -6, -6), S( -6, -6), S( -6, -6), S( -6, -6), S( -6, -6), S( -6, -6), S( -6, -6),
        S( -6, -6), S(  0,  0), S(  0,  0), S(  0,  0), S(  0,  0), S(  0,  0), S(  0,  0), S( -6, -6),
        S( -6, -6), S(  0,  0), S(  5,  5), S(  5,  5), S(  5,  5), S(  5,  5), S(  0,  0), S( -6, -6),
        S( -6, -6), S(  0,  0), S(  5,  5), S(  9,  9), S(  9,  9), S(  5,  5), S(  0,  0), S( -6, -6),
        S( -6, -6), S(  0,  0), S(  5,  5), S(  9,  9), S(  9,  9), S(  5,  5), S(  0,  0), S( -6, -6),
        S( -6, -6), S(  0,  0), S(  5,  5), S(  5,  5), S(  5,  5), S(  5,  5), S(  0,  0), S( -6, -6),
        S( -6, -6), S(  0,  0), S(  0,  0), S(  0,  0), S(  0,  0), S(  0,  0), S(  0,  0), S( -6, -6),
        S( -6, -6), S( -6, -6), S( -6, -6), S( -6, -6), S( -6, -6), S( -6, -6), S( -6, -6), S( -6, -6),
    },
    {   // king
        S(-64,-72), S(-58,-52), S(-81,-40), S(-97,-36), S(-97,-36), S(-81,-40), S(-58,-52), S(-64,-72),
        S(-57,-52), S(-51,-32), S(-75,-20), S(-91,-16), S(-91,-16), S(-75,-20), S(-51,-32), S(-57,-52),
        S(-50,-40), S(-44,-20), S(-69, -8), S(-86, -4), S(-86, -4), S(-69, -8), S(-44,-20), S(-50,-40),
        S(-43,-36), S(-37,-16), S(-63, -4), S(-80,  0), S(-80,  0), S(-63, -4), S(-37,-16), S(-43,-36),
        S(-36,-40), S(-30,-20), S(-57, -8), S(-75, -4), S(-75, -4), S(-57, -8), S(-30,-20), S(-36,-40),
        S(-29,-52), S(-23,-32), S(-51,-20), S(-70,-16), S(-70,-16), S(-51,-20), S(-23,-32), S(-29,-52),
        S(-13,-72), S( -7,-52), S(-36,-40), S(-56,-36), S(-56,-36), S(-36,-40), S( -7,-52), S(-13,-72),
        S( -8,-100),S( -2,-80), S(-32,-68), S(-53,-64), S(-53,-64), S(-32,-68), S( -2,-80), S( -8,-100),
    },
};
// clang-format on

// Negation of both halves.
constexpr PackedScore negated(PackedScore x) { return packedSub(0, x); }

// Number of runs of consecutive set bits in an 8-bit mask.
int countIslands(int mask) {
    int runs = 0;
    for (int f = 0; f < 8; f++)
        if ((mask >> f & 1) && !(f > 0 && (mask >> (f - 1) & 1))) runs++;
    return runs;
}

// One half of a mobility table entry: the curve at count j relative to the reference.
int32_t mobilityHalf(int j, int ref, int slope) {
    double d = mobilityCurve(j, ref, slope) - mobilityCurve(ref, ref, slope);
    // The difference is integral; round half away from zero and wrap into the 31-bit field.
    return int32_t(int64_t(d >= 0 ? d + 0.5 : d - 0.5));
}

// Fills a mobility table of n entries from the two halves of one slope parameter.
void buildMobility(PackedScore* table, int n, int ref, PackedScore slope) {
    for (int j = 0; j < n; j++)
        table[j] = pack(mobilityHalf(j, ref, mgOf(slope)), mobilityHalf(j, ref, egOf(slope)));
}

// Each half of x multiplied by the double f, truncated toward zero.
PackedScore scaleHalves(PackedScore x, double f) { return pack(int32_t(f * mgOf(x)), int32_t(f * egOf(x))); }

// (3 x each half) / 4, truncated toward zero.
PackedScore threeQuarters(PackedScore x) {
    return pack(int32_t(int64_t(3) * mgOf(x) / 4), int32_t(int64_t(3) * egOf(x) / 4));
}

// Side-to-move bonus at phase p: hmb blended by the phase, rounded.
int32_t tempoAt(int p, PackedScore hmb) {
    int s = p < 24 ? p : 24;
    int64_t x = int64_t(s) * mgOf(hmb) + int64_t(24 - s) * egOf(hmb);
    return int32_t(int64_t(double(x) * (1.0 / 24.0) + 0.5));
}

// Larger half of a value parameter in centipawns.
int32_t centipawnValue(PackedScore v) {
    int32_t m = mgOf(v) > egOf(v) ? mgOf(v) : egOf(v);
    return m / 10;
}

// Pawn piece-square values from the rank and file factors; black mirrors white negated.
void buildPawnSquares(PackedScore ptabm) {
    for (int s = 0; s < 64; s++) {
        int r = rankOf(s), f = fileOf(s);
        int centre = (f == 3 || f == 4) ? 2 : 1;
        PackedScore factor =
            pack(pawnRankFactor[r] * centre + pawnFileMg[f], pawnRankFactor[r] + pawnFileEg[f]);
        PackedScore w = packedMul(ptabm, factor);
        pieceSquare[white][pawn][s] = w;
        pieceSquare[black][pawn][s ^ 56] = negated(w);
    }
}

// Piece-square values of one piece type: its base table times the multiplier.
void buildPieceSquares(int type, PackedScore multiplier) {
    const PackedScore* base = pstBase[type - knight];
    for (int s = 0; s < 64; s++) {
        pieceSquare[white][type][s] = packedMul(multiplier, base[s ^ 56]);
        pieceSquare[black][type][s] = negated(packedMul(multiplier, base[s]));
    }
}

}  // namespace

double mobilityCurve(int n, int ref, int slope) {
    auto g = [](double x) { return std::sqrt(x + 1.5) - std::sqrt(1.5); };
    double value = slope * g(n) / (g(ref + 0.5) - g(ref - 0.5));
    return std::trunc(value);
}

void fillEvalTables() {
    const PackedScore* p = evalParams;

    // 1. Pawn islands beyond the first.
    for (int m = 0; m < 256; m++) {
        int islands = countIslands(m);
        islandPenalty[m] = packedScale(islands > 1 ? islands - 1 : 0, p[P_ISLANDS]);
    }

    // 2. Mobility curves.
    buildMobility(knightMob, 16, KNIGHT_REF, p[P_NMOB]);
    buildMobility(bishopMob, 16, BISHOP_REF, p[P_BMOB]);
    buildMobility(rookMob, 16, ROOK_REF, p[P_RMOB]);
    buildMobility(queenMob, 32, QUEEN_REF, p[P_QMOB]);

    // 3. King attack curve (flat from weight 41 on) and king proximity to passers.
    for (int k = 0; k < 96; k++) {
        int curve = k <= 2 ? 0 : k < 41 ? (k - 2) * (k - 2) : 1521;
        kingAttackCurve[k] = packedScale(curve, p[P_KSAREA]);
    }
    for (int d = 0; d < 8; d++) kppDistance[d] = packedScale(kppWeight[d], p[P_KPPDIST]);

    // 4. Count tables.
    for (int k = 0; k <= 8; k++) {
        countPdoubled[k] = packedScale(k, p[P_PDOUBLED]);
        countDuofended[k] = packedScale(k, p[P_DUOFENDED]);
        countIsoh[k] = packedScale(k, p[P_ISOH]);
        countIsoo[k] = packedScale(k, p[P_ISOO]);
        countPbkwd[k] = packedScale(k, p[P_PBKWD]);
        countBlockedopen[k] = packedScale(k, p[P_BLOCKEDOPEN]);
        countPmob[k] = packedScale(k, p[P_PMOB]);
        countMinorbehind[k] = packedScale(k, p[P_MINORBEHIND]);
        countBwpPlus[k] = packedScale(k, p[P_BWP]);
        countBwpMinus[k] = packedScale(-k, p[P_BWP]);
        countNwp[k] = packedScale(k - 5, p[P_NWP]);
        countRwp[k] = packedScale(k - 5, p[P_RWP]);
    }
    for (int k = 0; k <= 17; k++) {
        countPthreat[k] = packedScale(k, p[P_PTHREAT]);
        countOutpost[k] = packedScale(k, p[P_OUTPOST]);
        countPredundant[k] = packedScale(k, p[P_PREDUNDANT]);
    }
    for (int np = 0; np <= 8; np++) {
        for (int j = 0; j < 16; j++) {
            knightMobPawns[np][j] = packedAdd(knightMob[j], countNwp[np]);
            rookMobPawns[np][j] = packedAdd(rookMob[j], countRwp[np]);
        }
        for (int other = 0; other <= 8; other++)
            bishopPawnColours[np][other] = packedAdd(countBwpMinus[np], countBwpPlus[other]);
    }

    // 5. Side-to-move bonus by phase.
    for (int ph = 0; ph < 64; ph++) tempoBonus[ph] = tempoAt(ph, p[P_HMB]);

    // 6. King shelter and pawn storm.
    for (int r = 0; r < 8; r++) {
        shelterBonus[r] = packedScale(shelterWeight[r], p[P_KSDEFM]);
        stormBonus[r] = packedScale(stormWeight[r], p[P_KSATTM]);
    }

    // 7. Piece-square tables cleared (types 0 and 7 stay 0).
    for (auto& colour : pieceSquare)
        for (auto& type : colour)
            for (auto& entry : type) entry = 0;

    // 8. Passed pawns by relative rank, then by colour and square.
    for (int r = 0; r < 8; r++)
        passedBonus[r] =
            (r == 0 || r == 7) ? 0 : packedAdd(p[P_PASSED], packedScale(passedSteps[r], p[P_PPINC]));
    for (int c = white; c <= black; c++)
        for (int s = 0; s < 64; s++) {
            PackedScore v = passedBonus[c == white ? rankOf(s) : 7 - rankOf(s)];
            passedScore[c][s] = v;
            passedStuck[c][s] = scaleHalves(v, -0.1);
            candidateScore[c][s] = threeQuarters(v);
            passedFree[c][s] = scaleHalves(v, 0.4);
        }

    // 9. Piece-square values, quiescence delta values, then material.
    buildPawnSquares(p[P_PTABM]);
    buildPieceSquares(knight, p[P_NTABM]);
    buildPieceSquares(bishop, p[P_BTABM]);
    buildPieceSquares(rook, p[P_RTABM]);
    buildPieceSquares(queen, p[P_QTABM]);
    buildPieceSquares(king, p[P_KTABM]);
    const PackedScore material[6] = {0, p[P_PVAL], p[P_NVAL], p[P_BVAL], p[P_RVAL], p[P_QVAL]};
    deltaValue[0] = deltaValue[king] = 0;
    for (int t = pawn; t <= queen; t++) deltaValue[t] = centipawnValue(material[t]);
    for (int t = pawn; t <= queen; t++)
        for (int s = 0; s < 64; s++) {
            pieceSquare[white][t][s] = packedAdd(pieceSquare[white][t][s], material[t]);
            pieceSquare[black][t][s] = packedSub(pieceSquare[black][t][s], material[t]);
        }
}

void initEval() { fillEvalTables(); }
