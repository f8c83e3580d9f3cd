// Static evaluation: material and piece squares, pawn structure, passed-pawn advance,
// mobility, king attack, rook files, piece combinations and pawn-related piece terms,
// blended by phase, scaled in drawish material and cached by position key.
#include "eval/evaluate.h"

#include <cstring>

#include "board/attacks.h"
#include "board/bits.h"
#include "board/packed.h"
#include "eval/kpk.h"
#include "eval/params.h"
#include "eval/pawns.h"
#include "eval/tables.h"
#include "gen/see.h"

EvalCacheEntry evalCache[EVAL_CACHE_SIZE];

namespace {

constexpr Bitboard FILE_A = 0x0101010101010101ULL;
constexpr Bitboard DARK_SQUARES = 0xaa55aa55aa55aa55ULL;  // a1 is dark
static_assert(DARK_SQUARES & bit(A1), "a1 is a dark square");
static_assert(!(DARK_SQUARES & bit(H1)), "h1 is a light square");

// pawnScale[n]: scale of the leading side's advantage when it has n pawns.
constexpr double PAWN_SCALE[5] = {0.4, 0.55, 0.7, 0.8, 0.9};
constexpr double ONE_24 = 1.0 / 24.0;  // the double nearest 1/24

// Bound of the final score in millipawns: 30000 centipawns, below every mate score,
// whatever values a personality gives.
constexpr int64_t MAX_EVAL_MILLIPAWNS = 300000;

// The king-attack weights of a knight, bishop, rook and queen reaching the zone.
constexpr int KNIGHT_WEIGHT = 9, BISHOP_WEIGHT = 4, ROOK_WEIGHT = 6, QUEEN_WEIGHT = 5;
constexpr int MAX_ATTACK = 95;

// Material signature per piece: 24 knight, 28 bishop, 40 rook, 72 queen; sig >> 3 is
// the material in pawns (one more for a bishop pair), sig & 7 is 4 for an odd bishop count.
constexpr int SIG_KNIGHT = 24, SIG_BISHOP = 28, SIG_ROOK = 40, SIG_QUEEN = 72;

// Sum of packed scores. The 32-bit build keeps it as two 32-bit lanes of an SSE register:
// the lanes add without a carry between them, so cutting each lane to 31 bits once at the
// end gives what cutting after every addition gives, one instruction per term less.
#ifdef VESK_32BIT
struct ScoreSum {
    __m128i v = _mm_setzero_si128();
    void add(const PackedScore& t) {
        v = _mm_add_epi32(v, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&t)));
    }
    PackedScore value() const { return PackedScore(reinterpret_cast<__v2di>(v)[0]) & PACK_MASK; }
};
#else
struct ScoreSum {
    PackedScore v = 0;
    void add(PackedScore t) { v = packedAdd(v, t); }
    PackedScore value() const { return v; }
};
#endif

struct SideTerms {
    PackedScore acc;  // terms in this colour's favour
    int matSig;
    int pawnCount;
};

// Counts index tables sized for a legal board; a malformed one must not read past them.
inline int capCount(int n, int top) { return n < top ? n : top; }

// Squares that count for the mobility of colour k's pieces.
inline Bitboard mobilityArea(const Position& pos, int k, Bitboard enemyPawnAttacks) {
    const int o = k ^ 1;
    return ~pos.pieces[k][pawn] & (~enemyPawnAttacks | (pos.pieces[o][0] & ~pos.pieces[o][pawn]));
}

inline Bitboard enemyPawnAttacksOf(const Position& pos, int k) {
    return k == white ? pawnAttacksOf<black>(pos.pieces[black][pawn])
                      : pawnAttacksOf<white>(pos.pieces[white][pawn]);
}

// Number of set bits of a set of at most 15 squares. The 4-bit counts of the parallel
// count then sum without carry, so the step that widens them to bytes is left out.
inline int popCountSmall(Bitboard b) {
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
#ifdef VESK_32BIT
    // The two halves' 4-bit counts add without carry (at most 8 each).
    const uint32_t x = uint32_t(b) + uint32_t(b >> 32);
    return int((x * 0x11111111u) >> 28);
#else
    return int((b * 0x1111111111111111ULL) >> 60);
#endif
}

// Mobility of a knight, bishop or rook: attack sets of at most 14 squares.
inline Mobility countMobility(Bitboard attacks, Bitboard area, Bitboard zone) {
    return Mobility{popCountSmall(attacks & area), (attacks & zone) != 0};
}

// Mobility of a queen (up to 27 squares).
inline Mobility countQueenMobility(Bitboard attacks, Bitboard area, Bitboard zone) {
    return Mobility{popCount(attacks & area), (attacks & zone) != 0};
}

// Calls f with each square of b in ascending order. The 32-bit build walks the two halves
// of the set one after the other, with 32-bit operations only.
template <typename F>
inline void forEachSquare(Bitboard b, F f) {
#ifdef VESK_32BIT
    for (uint32_t lo = uint32_t(b); lo; lo &= lo - 1) f(__builtin_ctz(lo));
    for (uint32_t hi = uint32_t(b >> 32); hi; hi &= hi - 1) f(32 + __builtin_ctz(hi));
#else
    for (; b; b = clearLow(b)) f(nextBit(b));
#endif
}

// King square of colour k; a board without that king (accepted from FEN) uses its start square.
inline int findKing(const Position& pos, int k) {
    Bitboard b = pos.pieces[k][king];
    return b ? nextBit(b) : (k == white ? E1 : E8);
}

// The piece terms of colour K and its whole-board terms.
template <int K>
inline SideTerms scoreSide(const Position& pos, const PawnEntry& entry, const Bitboard pawnAttacks[2]) {
    constexpr int O = K ^ 1;
    constexpr int FWD = K == white ? 8 : -8;
    const Bitboard occ = occupancy(pos);
    const Bitboard ownPawns = pos.pieces[K][pawn], oppPawns = pos.pieces[O][pawn];
    const Bitboard knights = pos.pieces[K][knight], bishops = pos.pieces[K][bishop];
    const Bitboard rooks = pos.pieces[K][rook], queens = pos.pieces[K][queen];
    const int pawnCount = popCount(ownPawns);
    const int np = capCount(pawnCount, 8);
    const Bitboard zone = kingAttacks[findKing(pos, O)];
    const Bitboard area = mobilityArea(pos, K, pawnAttacks[O]);
    ScoreSum acc;
    int attack = 0, sig = 0;

    // 1. Advanced passed pawns: can the pawn step forward safely, with its owner moving?
    for (int i = 0; i < 8 && entry.passers[K][i] != 0; i++) {
        int p = entry.passers[K][i], q = p + FWD;
        bool stuck = (occ & bit(q)) || see(pos, makeMove(p, q), K ^ sideToMove(pos)) < 0;
        acc.add(stuck ? passedStuck[K][p] : passedFree[K][p]);
    }

    // 2. Knights.
    const PackedScore* knightTerms = knightMobPawns[np];
    forEachSquare(knights, [&](int s) {
        Mobility m = countMobility(knightAttacks[s], area, zone);
        acc.add(knightTerms[m.count]);
        attack += KNIGHT_WEIGHT * m.flag;
        sig += SIG_KNIGHT;
    });

    // 3. Bishops, with the own pawns on and off the bishop's square colour.
    const int darkCount = bishops ? popCount(ownPawns & DARK_SQUARES) : 0;
    const int darkPawns = capCount(darkCount, 8), lightPawns = capCount(pawnCount - darkCount, 8);
    forEachSquare(bishops, [&](int s) {
        Mobility m = countMobility(bishopAttacks(s, occ), area, zone);
        bool dark = (DARK_SQUARES & bit(s)) != 0;
        int same = dark ? darkPawns : lightPawns, other = dark ? lightPawns : darkPawns;
        acc.add(bishopMob[m.count]);
        acc.add(bishopPawnColours[same][other]);
        attack += BISHOP_WEIGHT * m.flag;
        sig += SIG_BISHOP;
    });

    // 4. Rooks, with their files.
    const PackedScore* rookTerms = rookMobPawns[np];
    forEachSquare(rooks, [&](int s) {
        Mobility m = countMobility(rookAttacks(s, occ), area, zone);
        Bitboard file = FILE_A << fileOf(s);
        acc.add(rookTerms[m.count]);
        if (!(file & ownPawns)) acc.add(evalParams[(file & oppPawns) ? P_RHALF : P_ROPEN]);
        attack += ROOK_WEIGHT * m.flag;
        sig += SIG_ROOK;
    });

    // 5. Queens: diagonal and straight mobility together (the two sets never share a
    //    square, so they are counted as one).
    forEachSquare(queens, [&](int s) {
        Mobility m = countQueenMobility(bishopAttacks(s, occ) | rookAttacks(s, occ), area, zone);
        attack += m.flag ? QUEEN_WEIGHT : 0;
        acc.add(queenMob[m.count]);
        sig += SIG_QUEEN;
    });

    // 6. Rook pair, rook with queen.
    if (clearLow(rooks)) acc.add(evalParams[P_RPAIR]);
    if (rooks && queens) acc.add(evalParams[P_QPAIR]);

    // 7. Attack on the enemy king's surroundings.
    acc.add(kingAttackCurve[capCount(attack, MAX_ATTACK)]);

    // Whole board, 1. Enemy units attacked by own pawns (mostly none: count only when some are).
    Bitboard threatened = pos.pieces[O][0] & pawnAttacks[K];
    if (threatened) acc.add(countPthreat[capCount(popCount(threatened), 17)]);

    // 8. Outposts: pieces on squares no enemy pawn can ever attack (mostly none).
    Bitboard outposts = (knights | bishops | rooks) & ~fillBackward<K>(pawnAttacks[O]);
    if (outposts) acc.add(countOutpost[capCount(popCount(outposts), 17)]);

    // 9. Enemy pawns blocked by any piece.
    acc.add(countPmob[capCount(popCount(oppPawns & stepBackward<O>(occ)), 8)]);

    // 10. Minor pieces directly behind an own pawn.
    Bitboard behind = (knights | bishops) & stepBackward<K>(ownPawns);
    acc.add(countMinorbehind[capCount(popCount(behind), 8)]);

    // 11. Bishop pair.
    if (clearLow(bishops)) acc.add(evalParams[P_BPAIR]);

    return SideTerms{acc.value(), sig, pawnCount};
}

// Blended scores of any sensible evaluation stay far inside this bound, where the
// conversions between double and integer can go through 32 bits: the 32-bit build
// has SSE2 instructions for those only, and would use the slow x87 unit for 64-bit
// ones. The results are the same either way.
constexpr int64_t SMALL_BLEND = int64_t(1) << 30;

// trunc(v x f) for 0 <= f <= 1.3.
inline int64_t scaleTrunc(int64_t v, double f) {
    if (v > -SMALL_BLEND && v < SMALL_BLEND) return int32_t(double(int32_t(v)) * f);
    return int64_t(double(v) * f);
}

// trunc(v / 24 + 0.5) for v >= 0, with the double nearest 1/24.
inline int64_t roundedTwentyFourth(int64_t v) {
    if (v < SMALL_BLEND) return int32_t(double(int32_t(v)) * ONE_24 + 0.5);
    return int64_t(double(v) * ONE_24 + 0.5);
}

// Scales the blended score v (24 x millipawns, white positive) in drawish material.
inline int64_t scaleDrawish(const Position& pos, int64_t v, const SideTerms& w, const SideTerms& b) {
    const int sigW = w.matSig, sigB = b.matSig;
    const Bitboard pawns = pos.pieces[white][pawn] | pos.pieces[black][pawn];
    int mw = sigW >> 3, mb = sigB >> 3;

    // 1. Opposite-coloured bishops.
    const Bitboard bishops = pos.pieces[white][bishop] | pos.pieces[black][bishop];
    if ((sigW & 7) == 4 && (sigB & 7) == 4 && (bishops & DARK_SQUARES) && (bishops & ~DARK_SQUARES)) {
        if (sigW == SIG_BISHOP && sigB == SIG_BISHOP) {
            v = scaleTrunc(v, 0.5);
            mw = mb = 3;  // rule 2 below cannot apply any more
        } else if (pos.phase <= 13) {
            v = scaleTrunc(v, 0.9);
        }
    }

    // 2. Kings and pawns only.
    if (mw + mb == 0 && pawns) return scaleTrunc(v, 1.3);

    // 3. No pawns: little or no material difference draws.
    if (!pawns) {
        int diff = mw > mb ? mw - mb : mb - mw;
        return diff <= 3 && mw + mb <= 12 ? scaleTrunc(v, 0.1) : scaleTrunc(v, 0.4);
    }

    // 4. Few pawns for the leading side.
    int n = v >= 0 ? w.pawnCount : b.pawnCount;
    return n <= 4 ? scaleTrunc(v, PAWN_SCALE[n]) : v;
}

// True when only the two kings and a single pawn are on the board.
inline bool isKingPawnKing(const Position& pos) {
    const Bitboard pawns = pos.pieces[white][pawn] | pos.pieces[black][pawn];
    if (pos.phase != 0 || (pos.pieces[white][knight] | pos.pieces[black][knight]) || popCount(pawns) != 1)
        return false;
    // The table needs both kings besides the pawn and a pawn off the first and last ranks; a
    // malformed board takes the general path.
    return popCount(occupancy(pos)) == 3 && pos.pieces[white][king] && pos.pieces[black][king] &&
           !(pawns & PROMOTION_RANKS);
}

}  // namespace

Mobility knightMobility(const Position& pos, int colour, int square, Bitboard zone) {
    return countMobility(knightAttacks[square], mobilityArea(pos, colour, enemyPawnAttacksOf(pos, colour)),
                         zone);
}

Mobility bishopMobility(const Position& pos, int colour, int square, Bitboard zone) {
    return countMobility(bishopAttacks(square, occupancy(pos)),
                         mobilityArea(pos, colour, enemyPawnAttacksOf(pos, colour)), zone);
}

Mobility rookMobility(const Position& pos, int colour, int square, Bitboard zone) {
    return countMobility(rookAttacks(square, occupancy(pos)),
                         mobilityArea(pos, colour, enemyPawnAttacksOf(pos, colour)), zone);
}

// Centipawns from the side to move's view.
int evaluate(const Position& pos) {
    // 1. Cache.
    EvalCacheEntry& slot = evalCache[pos.key & (EVAL_CACHE_SIZE - 1)];
    if (slot.key == pos.key) return slot.score;

    // 2. Pawn structure.
    const PawnEntry& entry = evalPawns(pos);
    const PackedScore pawnScore = entry.score;

    // 3. King and pawn against king, from the table and not cached.
    if (isKingPawnKing(pos)) return sideToMove(pos) == white ? evalKpk(pos) : -evalKpk(pos);

    // 4. Piece and whole-board terms of both colours.
    const Bitboard pawnAttacks[2] = {pawnAttacksOf<white>(pos.pieces[white][pawn]),
                                     pawnAttacksOf<black>(pos.pieces[black][pawn])};
    const SideTerms w = scoreSide<white>(pos, entry, pawnAttacks);
    const SideTerms b = scoreSide<black>(pos, entry, pawnAttacks);

    // 5. Total.
    const PackedScore total = packedAdd(packedAdd(packedSub(w.acc, b.acc), pos.psq), pawnScore);

    // 6. Phase blend, in 24 x millipawns; 64 bits hold it for any personality values.
    const int S = pos.phase < 24 ? pos.phase : 24;
    int64_t v = int64_t(mgOf(total)) * S + int64_t(egOf(total)) * (24 - S);

    // 7. Drawish material.
    v = scaleDrawish(pos, v, w, b);

    // 8. Millipawns, rounded half away from zero.
    const int64_t r = v >= 0 ? roundedTwentyFourth(v) : -roundedTwentyFourth(-v);

    // 9. Side to move's view with its bonus, kept within +-30000, in centipawns.
    int64_t own = sideToMove(pos) == white ? r + tempoBonus[S] : tempoBonus[S] - r;
    if (own > MAX_EVAL_MILLIPAWNS) own = MAX_EVAL_MILLIPAWNS;
    if (own < -MAX_EVAL_MILLIPAWNS) own = -MAX_EVAL_MILLIPAWNS;
    const int result = roundDiv10(int(own));

    // 10. Store.
    slot.key = pos.key;
    slot.score = result;
    return result;
}

// Empties every entry (key 0, nothing else left behind).
void clearEvalCache() { std::memset(evalCache, 0, sizeof evalCache); }

void buildEvalTables() {
    fillEvalTables();
    clearPawnCache();
    clearEvalCache();
}
