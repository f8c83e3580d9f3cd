// Staged move generator: the hash move, then captures by victim and attacker,
// the killers, quiet moves by history and the deferred losing moves, generated
// one stage at a time so that an early cut-off skips the later stages.
#include "gen/staged.h"

#include "board/attacks.h"
#include "board/bits.h"
#include "gen/history.h"
#include "gen/movegen.h"
#include "gen/see.h"

// Stage sequences by mode, each read until STAGE_END.
static const int8_t stageOrder[4][7] = {
    {STAGE_HASH, STAGE_CAPTURES, STAGE_KILLER1, STAGE_KILLER2, STAGE_QUIET, STAGE_LOSING, STAGE_END},
    {STAGE_HASH, STAGE_CHECKS, STAGE_END},
    {STAGE_HASH, STAGE_CAPTURES, STAGE_END},
    {STAGE_EVASIONS, STAGE_LOSING, STAGE_END},
};

// Ordering scores of the tactical lists.
constexpr int SCORE_HASH = 30000;

static inline int scoreOf(int32_t entry) { return int16_t(uint32_t(entry) >> 16); }

// Stable insertion sort of list[from, to) by descending score. An entry is its
// score times 65536 plus a move below 65536, so entry < (score << 16) compares the
// scores alone.
static void sortMoves(int32_t* list, int from, int to) {
    for (int i = from + 1; i < to; i++) {
        const int32_t x = list[i];
        const int32_t key = x & ~0xffff;
        int j = i;
        while (j > from && list[j - 1] < key) {
            list[j] = list[j - 1];
            j--;
        }
        list[j] = x;
    }
}

// Digit counts of the quiet moves' history scores for their sort: the score taken
// from 2047 (so that ascending digits give descending scores), low six bits and
// high five bits. Counts and their sums stay below 256 (at most 218 quiet moves).
struct QuietCounts {
    uint8_t low[64];
    uint8_t high[32];
};

// Turns counts into the first index of each digit.
template <int N>
static inline void startIndices(uint8_t (&count)[N]) {
    int sum = 0;
    for (int i = 0; i < N; i++) {
        const int c = count[i];
        count[i] = uint8_t(sum);
        sum += c;
    }
}

// Stable sort of the quiet moves list[from, to) by descending history score, from
// their digit counts: two counting passes, low digit first, each keeping the order
// of equal digits.
static void sortQuiet(int32_t* list, int from, int to, QuietCounts& c) {
    const int n = to - from;
    if (n < 2) return;
    int32_t* const a = list + from;
    int32_t tmp[MAX_MOVES];
    startIndices(c.low);
    startIndices(c.high);
    for (int i = 0; i < n; i++) tmp[c.low[(2047 - (a[i] >> 16)) & 63]++] = a[i];
    for (int i = 0; i < n; i++) a[c.high[(2047 - (tmp[i] >> 16)) >> 6]++] = tmp[i];
}

// Scores list[0, end) of the evasion stage (the capture and check stages take
// their scores from the generator: there the hash move, already tried, is skipped
// wherever it stands).
static void scoreEvasions(MoveGen* g) {
    const Position& pos = *g->pos;
    const int k = sideToMove(pos);
    for (int i = 0; i < g->end; i++) {
        const Move m = g->list[i];
        int score;
        if (moveKind(m) == enPassant)
            score = SCORE_EN_PASSANT;
        else if (m == g->hashMove)
            score = SCORE_HASH;
        else if (isPromotion(m))
            score = SCORE_PROMOTION;
        else if (int victim = typeAt(pos, k ^ 1, moveTo(m)))
            score = 16 * victim - 2 * typeAt(pos, k, moveFrom(m));
        else if (m == g->firstKiller)
            score = 2;
        else if (m == g->secondKiller)
            score = 1;
        else
            score = 0;
        g->list[i] = m | (score << 16);
    }
}

// seeLoses of a capture-stage entry, the captured and moving types read from its
// score where it holds them: 16 * victim - 2 * attacker lies in 4..94 for every
// capture (en passant, the only other score in that range, is never tested), and
// 0, 1 and 2 are non-captures; the evasion list's hash move (30000) looks them up.
static inline bool losing(const Position& pos, Move m, int score) {
    const int us = sideToMove(pos);
    int victim, attacker;
    if (score >= 4 && score <= 94) {
        victim = (score + 12) >> 4;
        attacker = (16 * victim - score) >> 1;
    } else {
        victim = score > 2 ? typeAt(pos, us ^ 1, moveTo(m)) : int(noPiece);
        attacker = typeAt(pos, us, moveFrom(m));
    }
    return seeLoses(pos, m, victim, attacker);
}

// Appends one quiet generator's moves of piece type t at end, scores them by
// history, 2048 * cut / (cut + fail + 1), and counts their digits.
static inline void addQuiet(MoveGen* g, int t, int count, QuietCounts& digits) {
    const int k = sideToMove(*g->pos);
    const uint64_t* cut = cutoffHistory[k][t];
    const uint64_t* fail = failHistory[k][t];
    const int stop = g->end + count;
    for (int i = g->end; i < stop; i++) {
        const int to = moveTo(g->list[i]);
        // The counters stay far below 2^20 (the tables are halved at 20000), so the
        // quotient is nearly always taken in 32 bits, which is faster on both builds.
        const uint64_t c = cut[to], f = fail[to];
        const uint32_t score = (c | f) < (1u << 20) ? uint32_t(c) * 2048u / (uint32_t(c) + uint32_t(f) + 1u)
                                                    : uint32_t(c * 2048 / (c + f + 1));
        g->list[i] |= int32_t(score) << 16;
        const uint32_t d = 2047 - score;
        digits.low[d & 63]++;
        digits.high[d >> 6]++;
    }
    g->end = stop;
}

// The quiet stage: castling, single pushes, knight, bishop, rook, queen and king
// moves, double pushes, written after the deferred losing captures.
static void generateQuiet(MoveGen* g) {
    const Position& pos = *g->pos;
    const int k = sideToMove(pos);
    const int start = g->badCount;
    g->n = g->end = start;
    QuietCounts digits = {};
    addQuiet(g, king, genCastling(pos, k, g->list + g->end), digits);
    addQuiet(g, pawn, genPawnPushes(pos, k, g->list + g->end), digits);
    addQuiet(g, knight, genKnightQuiet(pos, k, g->list + g->end), digits);
    addQuiet(g, bishop, genBishopQuiet(pos, k, g->list + g->end), digits);
    addQuiet(g, rook, genRookQuiet(pos, k, g->list + g->end), digits);
    addQuiet(g, queen, genQueenQuiet(pos, k, g->list + g->end), digits);
    addQuiet(g, king, genKingQuiet(pos, k, g->list + g->end), digits);
    addQuiet(g, pawn, genDoublePushes(pos, k, g->list + g->end), digits);
    sortQuiet(g->list, start, g->end, digits);
}

void initMoveGen(MoveGen& g, const Position& pos, GenMode mode, Move hashMove, Move firstKiller,
                 Move secondKiller) {
    g.pos = &pos;
    g.mode = mode & 3;
    g.stageIndex = 0;
    g.stage = STAGE_EMPTY;
    g.end = 0;
    g.n = 0;
    g.hashMove = hashMove;
    g.firstKiller = firstKiller;
    g.secondKiller = secondKiller;
    g.badCount = 0;
    g.tc = 0;
}

// Next pseudo-legal move of the node, or 0 when every stage is done.
Move nextMove(MoveGen& gen) {
    MoveGen* const g = &gen;
    const Position& pos = *g->pos;
    for (;;) {
        // 1. Hand out the rest of the current batch.
        while (g->n < g->end) {
            const int32_t entry = g->list[g->n++];
            const Move m = entry & 0xffff;
            VESK_ASSERT(g->tc < 4, "gen");
            bool tried = false;
            for (int i = 0; i < g->tc; i++) tried |= g->tried[i] == m;
            if (tried) continue;
            // Losing captures and evasions wait for the losing stage; the deferred
            // moves are packed at the front, behind the read position.
            if ((g->stage == STAGE_CAPTURES || g->stage == STAGE_EVASIONS || g->stage == STAGE_CHECKS) &&
                moveKind(m) <= doublePush && losing(pos, m, scoreOf(entry))) {
                g->list[g->badCount++] = m;
                continue;
            }
            return m;
        }

        // 2. Run the next stage of the mode.
        const int stage = stageOrder[g->mode][g->stageIndex];
        if (stage != STAGE_END) g->stageIndex++;
        g->stage = stage;
        g->n = g->end = 0;
        switch (stage) {
            case STAGE_HASH:
            case STAGE_KILLER1:
            case STAGE_KILLER2: {
                int32_t* field = stage == STAGE_HASH      ? &g->hashMove
                                 : stage == STAGE_KILLER1 ? &g->firstKiller
                                                          : &g->secondKiller;
                const Move m = *field;
                if (m == 0) break;
                if (moveKind(m) == enPassant) {
                    *field = 0;
                    break;
                }
                g->tried[g->tc++] = m;
                if (isPseudoLegal(pos, m)) return m;
                break;
            }
            case STAGE_CAPTURES:
                g->end = genCapturesScored(pos, g->list);
                g->badCount = 0;
                sortMoves(g->list, 0, g->end);
                break;
            case STAGE_CHECKS:
                g->end = genChecksScored(pos, g->list);
                g->badCount = 0;
                sortMoves(g->list, 0, g->end);
                break;
            case STAGE_EVASIONS:
                g->end = genEvasions(pos, g->list);
                g->badCount = 0;
                scoreEvasions(g);
                sortMoves(g->list, 0, g->end);
                break;
            case STAGE_QUIET:
                generateQuiet(g);
                break;
            case STAGE_LOSING:
                VESK_ASSERT(g->n == 0, "gen");
                g->end = g->badCount;
                break;
            case STAGE_END:
                return 0;
            default:
                break;
        }
    }
}

// 1 when the stored move m can be played in pos by the side to move. Beyond the
// geometry, the kind must fit the piece (promotion kinds exactly for pawn moves onto
// the last rank, the double-push kind exactly for a two-square advance, kind normal
// for the other pieces), so that a move remembered from another position can never
// leave a pawn on the last rank or create a piece from nothing.
int isPseudoLegal(const Position& pos, Move m) {
    // 1. Null move, stray bits, en passant.
    if (m <= 0 || m > 0x7fff) return 0;
    const int kind = moveKind(m);
    if (kind == enPassant) return 0;
    const int k = sideToMove(pos);

    // 2. Castling: one of the moves the castling generator lists now.
    if (kind == castle) {
        Move c[2];
        const int cnt = genCastling(pos, k, c);
        for (int i = 0; i < cnt; i++)
            if (c[i] == m) return 1;
        return 0;
    }

    // 3. An own piece on from, no own piece on to.
    const int from = moveFrom(m), to = moveTo(m);
    const Bitboard own = pos.pieces[k][0];
    if (!(own & bit(from)) || (own & bit(to))) return 0;
    const int t = typeAt(pos, k, from);
    const Bitboard occ = occupancy(pos);

    // 4. Kind against piece.
    if (t != pawn) {
        if (kind != normal) return 0;
    } else if (((bit(to) & PROMOTION_RANKS) != 0) != (kind >= promoteQueen)) {
        return 0;
    }

    // 5. Geometry by piece type.
    switch (t) {
        case pawn: {
            const int step = k == white ? 8 : -8;
            const int h = from + step;
            if (h < 0 || h > 63) return 0;
            if (!(occ & bit(to))) {
                if (occ & bit(h)) return 0;
                if (h == to) return kind != doublePush;
                if ((relRank[1][k] & bit(from)) && kind == doublePush && !(occ & bit(h + step)))
                    return h + step == to;
                return 0;
            }
            const int df = fileOf(to) - fileOf(h);
            return kind != doublePush && rankOf(to) == rankOf(h) && (df == 1 || df == -1);
        }
        case knight:
            return (knightAttacks[from] & bit(to)) != 0;
        case king:
            return (kingAttacks[from] & bit(to)) != 0;
        case bishop:
            return (bishopLines[from] & bit(to)) && !(between[from][to] & occ);
        case rook:
            return (rookLines[from] & bit(to)) && !(between[from][to] & occ);
        case queen:
            return (queenLines[from] & bit(to)) && !(between[from][to] & occ);
        default:
            return 0;
    }
}
