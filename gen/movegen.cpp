// Move generators by kind. Pieces are visited in ascending square order and each
// piece's targets in ascending order; sliders walk their lines 0, 1 (diagonals)
// and 2, 3 (file, rank), one line at a time.
#include "gen/movegen.h"

#include "board/attacks.h"
#include "board/bits.h"
#include "gen/make.h"

namespace {

constexpr Bitboard KING_CENTRE = 0x007e7e7e7e7e7e00ULL;  // b2-g7

// One step forward for colour k.
inline Bitboard forward(Bitboard b, int k) { return k == white ? b << 8 : b >> 8; }

// Pawn capture targets toward the a-file and toward the h-file, and the
// offset from target back to origin.
inline Bitboard captureTowardA(Bitboard p, int k) {
    return k == white ? (p << 7) & NOT_H_FILE : (p >> 9) & NOT_H_FILE;
}
inline Bitboard captureTowardH(Bitboard p, int k) {
    return k == white ? (p << 9) & NOT_A_FILE : (p >> 7) & NOT_A_FILE;
}
inline int backTowardA(int k) { return k == white ? -7 : 9; }
inline int backTowardH(int k) { return k == white ? -9 : 7; }
inline int backPush(int k) { return k == white ? -8 : 8; }

// Squares holding a pawn of colour k that attacks square s.
inline Bitboard pawnsAttacking(Bitboard pawns, int k, int s) { return pawnAttacksFrom(k ^ 1, s) & pawns; }

// Appends from -> every square of targets with the given kind.
inline int addTargets(Move* out, int n, int from, Bitboard targets, int kind = normal) {
    for (; targets; targets = clearLow(targets)) out[n++] = makeMove(from, nextBit(targets), kind);
    return n;
}

// Appends target-shifted pawn moves: each target t came from t + back; score is
// the ordering score already in place (bits 16-31), if any.
inline int addPawnMoves(Move* out, int n, Bitboard targets, int back, int kind, int32_t score = 0) {
    for (; targets; targets = clearLow(targets)) {
        const int to = nextBit(targets);
        out[n++] = makeMove(to + back, to, kind) | score;
    }
    return n;
}

// Ordering score of the staged generator (bits 16-31) for a move onto to by a piece
// of type a: 16 * victim - 2 * a for a capture, 0 onto an empty square.
inline int32_t captureScore(const Bitboard* their, int to, int a) {
    const Bitboard b = bit(to);
    if (!(their[0] & b)) return 0;
    int v = pawn;
    while (v < king && !(their[v] & b)) v++;
    return int32_t(16 * v - 2 * a) << 16;
}

// addTargets for a piece of type a, each move with its capture score when Scored.
template <bool Scored>
inline int addScoredTargets(Move* out, int n, int from, Bitboard targets, const Bitboard* their, int a) {
    for (; targets; targets = clearLow(targets)) {
        const int to = nextBit(targets);
        out[n++] = makeMove(from, to) | (Scored ? captureScore(their, to, a) : 0);
    }
    return n;
}

// Slider moves of a piece of type a on s along lines l and l + 1 to squares of
// targets, scored when Scored; one test for a target on either line, as a slider
// mostly has none.
template <bool Scored>
inline int addScoredLinePair(Move* out, int n, int s, Bitboard occ, Bitboard targets, int l,
                             const Bitboard* their, int a) {
    const Bitboard t0 = lineAttack(l, s, occ) & targets, t1 = lineAttack(l + 1, s, occ) & targets;
    if (t0 | t1) {
        n = addScoredTargets<Scored>(out, n, s, t0, their, a);
        n = addScoredTargets<Scored>(out, n, s, t1, their, a);
    }
    return n;
}

// The four promotion moves, queen first.
inline int addPromotions(Move* out, int n, int from, int to) {
    out[n++] = makeMove(from, to, promoteQueen);
    out[n++] = makeMove(from, to, promoteKnight);
    out[n++] = makeMove(from, to, promoteRook);
    out[n++] = makeMove(from, to, promoteBishop);
    return n;
}

// Pawn captures of the side to move onto targets (plus the ep square), toward
// the a-file then the h-file; the ep square gets enPassant, the promotion rank
// promoteQueen, or all four promotions when full is set.
template <bool Scored = false>
int addPawnCaptures(const Position& pos, Move* out, int n, Bitboard targets, bool full) {
    const int k = sideToMove(pos);
    const Bitboard* their = pos.pieces[k ^ 1];
    const Bitboard p = pos.pieces[k][pawn];
    targets |= pos.ep;
    for (int dir = 0; dir < 2; ++dir) {
        Bitboard t = (dir == 0 ? captureTowardA(p, k) : captureTowardH(p, k)) & targets;
        const int back = dir == 0 ? backTowardA(k) : backTowardH(k);
        for (; t; t = clearLow(t)) {
            const int to = nextBit(t);
            const Bitboard toBit = bit(to);
            if (toBit & pos.ep)
                out[n++] = makeMove(to + back, to, enPassant) | (Scored ? SCORE_EN_PASSANT << 16 : 0);
            else if (!(toBit & PROMOTION_RANKS))
                out[n++] = makeMove(to + back, to, normal) | (Scored ? captureScore(their, to, pawn) : 0);
            else if (full)
                n = addPromotions(out, n, to + back, to);
            else
                out[n++] = makeMove(to + back, to, promoteQueen) | (Scored ? SCORE_PROMOTION << 16 : 0);
        }
    }
    return n;
}

// Slider moves of piece on s along lines first..last to squares of targets.
inline int addSliderMoves(Move* out, int n, int s, Bitboard occ, Bitboard targets, int first, int last) {
    for (int l = first; l <= last; ++l) n = addTargets(out, n, s, lineAttack(l, s, occ) & targets);
    return n;
}

// Moves of every piece of set to squares of targets: steps from the table, or
// slider lines first..last when steps is null.
inline int addPieceMoves(Move* out, int n, Bitboard set, const Bitboard* steps, Bitboard occ,
                         Bitboard targets, int first, int last) {
    for (; set; set = clearLow(set)) {
        const int s = nextBit(set);
        n = steps ? addTargets(out, n, s, steps[s] & targets)
                  : addSliderMoves(out, n, s, occ, targets, first, last);
    }
    return n;
}

// Moves onto s by pieces of colour k along aligned, unobstructed lines.
inline int addLineMovesOnto(Move* out, int n, Bitboard sliders, const Bitboard* lines, int s, Bitboard occ,
                            int kind = normal) {
    for (Bitboard b = sliders & lines[s]; b; b = clearLow(b)) {
        const int q = nextBit(b);
        if (!(between[q][s] & occ)) out[n++] = makeMove(q, s, kind);
    }
    return n;
}

}  // namespace

namespace {

// Captures, en passant and queen promotions of the side to move, with the staged
// generator's ordering scores when Scored.
template <bool Scored>
int captures(const Position& pos, Move* out) {
    const int k = sideToMove(pos), o = k ^ 1;
    const Bitboard occ = occupancy(pos), enemy = pos.pieces[o][0];
    const Bitboard* own = pos.pieces[k];
    const Bitboard* their = pos.pieces[o];

    // 1. Pawn captures
    int n = addPawnCaptures<Scored>(pos, out, 0, enemy, false);
    // 2. Queen promotions by push
    n = addPawnMoves(out, n, forward(own[pawn], k) & ~occ & PROMOTION_RANKS, backPush(k), promoteQueen,
                     Scored ? SCORE_PROMOTION << 16 : 0);
    // 3. Knights
    for (Bitboard b = own[knight]; b; b = clearLow(b)) {
        const int s = nextBit(b);
        n = addScoredTargets<Scored>(out, n, s, knightAttacks[s] & enemy, their, knight);
    }
    // 4. Queens and bishops on the diagonals, 5. queens and rooks on files and ranks.
    // Scored, the bishops, the rooks and the queens (diagonals, then files and ranks)
    // go one kind at a time: the moves of one score keep their order, which is all
    // the staged generator's stable sort by score depends on.
    if (Scored) {
        for (Bitboard b = own[bishop]; b; b = clearLow(b))
            n = addScoredLinePair<Scored>(out, n, nextBit(b), occ, enemy, 0, their, bishop);
        for (Bitboard b = own[rook]; b; b = clearLow(b))
            n = addScoredLinePair<Scored>(out, n, nextBit(b), occ, enemy, 2, their, rook);
        for (Bitboard b = own[queen]; b; b = clearLow(b))
            n = addScoredLinePair<Scored>(out, n, nextBit(b), occ, enemy, 0, their, queen);
        for (Bitboard b = own[queen]; b; b = clearLow(b))
            n = addScoredLinePair<Scored>(out, n, nextBit(b), occ, enemy, 2, their, queen);
    } else {
        n = addPieceMoves(out, n, own[queen] | own[bishop], nullptr, occ, enemy, 0, 1);
        n = addPieceMoves(out, n, own[queen] | own[rook], nullptr, occ, enemy, 2, 3);
    }
    // 5. King
    for (Bitboard b = own[king]; b; b = clearLow(b)) {
        const int s = nextBit(b);
        n = addScoredTargets<Scored>(out, n, s, kingAttacks[s] & enemy, their, king);
    }
    return n;
}

// Captures plus every quiet move that may give check, direct or discovered, scored
// as captures() scores.
template <bool Scored>
int checks(const Position& pos, Move* out) {
    const int k = sideToMove(pos), o = k ^ 1;
    if (!pos.pieces[o][king]) return captures<Scored>(pos, out);
    const Bitboard* their = pos.pieces[o];
    const int ks = nextBit(pos.pieces[o][king]);
    const Bitboard occ = occupancy(pos), empty = ~occ;
    const Bitboard* own = pos.pieces[k];
    const Bitboard enemy = pos.pieces[o][0], notOwn = ~own[0];
    const Bitboard lr = rookLines[ks], ld = bishopLines[ks], l = lr | ld;
    const bool straightAligned = ((own[queen] | own[rook]) & lr) != 0;
    const bool diagonalAligned = ((own[queen] | own[bishop]) & ld) != 0;
    const bool aligned = straightAligned || diagonalAligned;
    const Bitboard pawns = own[pawn];
    const int back = backPush(k);

    // 1. Pawn captures
    int n = addPawnCaptures<Scored>(pos, out, 0, enemy, false);

    // 2. Direct checks by a single push: push squares from which a pawn of k attacks ks
    const Bitboard checkSquares = pawnsAttacking(~Bitboard(0), k, ks);
    const Bitboard single = forward(pawns, k) & empty;
    n = addPawnMoves(out, n, single & checkSquares, back, normal);

    // 3. Direct checks by a double push
    const Bitboard doubles = forward(forward(pawns & relRank[1][k], k) & empty, k) & empty;
    if (bit(ks) & relRank[4][k]) n = addPawnMoves(out, n, doubles & checkSquares, 2 * back, doublePush);

    // 4. Pushes of pawns that may uncover a slider
    if (aligned) {
        const Bitboard blockers = pawns & l & ~relRank[6][k];
        n = addPawnMoves(out, n, forward(blockers, k) & empty, back, normal);
        const Bitboard d = forward(forward(blockers & relRank[1][k], k) & empty, k) & empty;
        n = addPawnMoves(out, n, d, 2 * back, doublePush);
    }

    // 5. Queen promotions by push
    n = addPawnMoves(out, n, single & PROMOTION_RANKS, back, promoteQueen,
                     Scored ? SCORE_PROMOTION << 16 : 0);

    // 6. Knights
    const Bitboard knightChecks = (knightAttacks[ks] & notOwn) | enemy;
    for (Bitboard b = own[knight]; b; b = clearLow(b)) {
        const int s = nextBit(b);
        const Bitboard targets = (aligned && (bit(s) & l)) ? notOwn : knightChecks;
        n = addScoredTargets<Scored>(out, n, s, knightAttacks[s] & targets, their, knight);
    }

    // 7. Queens
    for (Bitboard b = own[queen]; b; b = clearLow(b)) {
        const int s = nextBit(b);
        n = addScoredLinePair<Scored>(out, n, s, occ, (l | enemy) & notOwn, 0, their, queen);
        n = addScoredLinePair<Scored>(out, n, s, occ, (l | enemy) & notOwn, 2, their, queen);
    }

    // 8. Bishops
    for (Bitboard b = own[bishop]; b; b = clearLow(b)) {
        const int s = nextBit(b);
        const Bitboard targets = (straightAligned && (bit(s) & lr)) ? notOwn : (ld | enemy) & notOwn;
        n = addScoredLinePair<Scored>(out, n, s, occ, targets, 0, their, bishop);
    }

    // 9. Rooks
    for (Bitboard b = own[rook]; b; b = clearLow(b)) {
        const int s = nextBit(b);
        const Bitboard targets = (diagonalAligned && (bit(s) & ld)) ? notOwn : (lr | enemy) & notOwn;
        n = addScoredLinePair<Scored>(out, n, s, occ, targets, 2, their, rook);
    }

    // 10. King
    const Bitboard kingTargets = (aligned && (own[king] & KING_CENTRE)) ? notOwn : enemy;
    for (Bitboard b = own[king]; b; b = clearLow(b)) {
        const int s = nextBit(b);
        n = addScoredTargets<Scored>(out, n, s, kingAttacks[s] & kingTargets, their, king);
    }
    return n;
}

}  // namespace

int genCaptures(const Position& pos, Move* out) { return captures<false>(pos, out); }
int genChecks(const Position& pos, Move* out) { return checks<false>(pos, out); }
int genCapturesScored(const Position& pos, Move* out) { return captures<true>(pos, out); }
int genChecksScored(const Position& pos, Move* out) { return checks<true>(pos, out); }

// King moves, then the captures and blocks that may answer the check.
int genEvasions(const Position& pos, Move* out) {
    const int k = sideToMove(pos), o = k ^ 1;
    const Bitboard* own = pos.pieces[k];
    const Bitboard* their = pos.pieces[o];
    const Bitboard occ = occupancy(pos);

    // 1. King moves, captures included
    int n = addPieceMoves(out, 0, own[king], kingAttacks, occ, ~own[0], 0, 0);
    if (!own[king]) return n;
    const int s = nextBit(own[king]);

    // 2. A knight check: only its captures
    if (const Bitboard b = knightAttacks[s] & their[knight])
        return n + genCapturesOf(pos, out + n, nextBit(b));

    // 3. A pawn check: its captures, en passant included
    if (const Bitboard b = pawnsAttacking(their[pawn], o, s)) {
        n += genCapturesOf(pos, out + n, nextBit(b));
        if (pos.ep) n += genEnPassant(pos, out + n);
        return n;
    }

    // 4. Slider checks: captures of and blocks against each checker
    for (Bitboard b = (their[queen] | their[bishop]) & bishopLines[s]; b; b = clearLow(b)) {
        const int q = nextBit(b);
        if (between[q][s] & occ) continue;
        n += genCapturesOf(pos, out + n, q);
        n += genBlocks(pos, out + n, between[q][s]);
    }
    for (Bitboard b = (their[queen] | their[rook]) & rookLines[s]; b; b = clearLow(b)) {
        const int q = nextBit(b);
        if (between[q][s] & occ) continue;
        n += genCapturesOf(pos, out + n, q);
        n += genBlocks(pos, out + n, between[q][s]);
    }
    return n;
}

// Castling moves of colour fctm whose squares are free, unattacked and untouched.
int genCastling(const Position& pos, int fctm, Move* out) {
    if (fctm != 0) VESK_ASSERT(fctm == 1, "gen");
    const Bitboard occ = occupancy(pos);
    const int shift = fctm == white ? 0 : 56;
    const Bitboard touched = pos.touched >> shift, empty = ~occ >> shift;
    const bool kingSide = !(touched & 0x90) && (empty & 0x60) == 0x60;
    const bool queenSide = !(touched & 0x11) && (empty & 0x0e) == 0x0e;
    if (!kingSide && !queenSide) return 0;

    const Bitboard attacked = attacksOf(pos, fctm ^ 1) >> shift;
    int n = 0;
    if (kingSide && !(attacked & 0x70)) out[n++] = fctm == white ? CASTLE_WK : CASTLE_BK;
    if (queenSide && !(attacked & 0x1c)) out[n++] = fctm == white ? CASTLE_WQ : CASTLE_BQ;
    return n;
}

// Single pushes that do not promote.
int genPawnPushes(const Position& pos, int k, Move* out) {
    const Bitboard p = pos.pieces[k][pawn] & ~relRank[6][k];
    return addPawnMoves(out, 0, forward(p, k) & ~occupancy(pos), backPush(k), normal);
}

int genKnightQuiet(const Position& pos, int k, Move* out) {
    const Bitboard occ = occupancy(pos);
    return addPieceMoves(out, 0, pos.pieces[k][knight], knightAttacks, occ, ~occ, 0, 0);
}

int genBishopQuiet(const Position& pos, int k, Move* out) {
    const Bitboard occ = occupancy(pos);
    return addPieceMoves(out, 0, pos.pieces[k][bishop], nullptr, occ, ~occ, 0, 1);
}

int genRookQuiet(const Position& pos, int k, Move* out) {
    const Bitboard occ = occupancy(pos);
    return addPieceMoves(out, 0, pos.pieces[k][rook], nullptr, occ, ~occ, 2, 3);
}

int genQueenQuiet(const Position& pos, int k, Move* out) {
    const Bitboard occ = occupancy(pos);
    return addPieceMoves(out, 0, pos.pieces[k][queen], nullptr, occ, ~occ, 0, 3);
}

int genKingQuiet(const Position& pos, int k, Move* out) {
    const Bitboard occ = occupancy(pos);
    return addPieceMoves(out, 0, pos.pieces[k][king], kingAttacks, occ, ~occ, 0, 0);
}

// Two-square advances from the start rank over two empty squares.
int genDoublePushes(const Position& pos, int k, Move* out) {
    const Bitboard empty = ~occupancy(pos);
    const Bitboard d = forward(forward(pos.pieces[k][pawn] & relRank[1][k], k) & empty, k) & empty;
    return addPawnMoves(out, 0, d, 2 * backPush(k), doublePush);
}

// Captures of the piece on s: pawns, knights, king, diagonal then straight sliders.
int genCapturesOf(const Position& pos, Move* out, int s) {
    const int k = sideToMove(pos);
    const Bitboard* own = pos.pieces[k];
    const Bitboard occ = occupancy(pos);
    const int pawnKind = (bit(s) & PROMOTION_RANKS) ? promoteQueen : normal;
    int n = 0;
    for (Bitboard b = pawnsAttacking(own[pawn], k, s); b; b = clearLow(b))
        out[n++] = makeMove(nextBit(b), s, pawnKind);
    for (Bitboard b = knightAttacks[s] & own[knight]; b; b = clearLow(b)) out[n++] = makeMove(nextBit(b), s);
    for (Bitboard b = kingAttacks[s] & own[king]; b; b = clearLow(b)) out[n++] = makeMove(nextBit(b), s);
    n = addLineMovesOnto(out, n, own[queen] | own[bishop], bishopLines, s, occ);
    return addLineMovesOnto(out, n, own[queen] | own[rook], rookLines, s, occ);
}

// Non-capturing moves onto the squares of b, by kind: pushes, double pushes,
// knights, diagonal sliders, straight sliders; never the king.
int genBlocks(const Position& pos, Move* out, Bitboard b) {
    const int k = sideToMove(pos);
    const Bitboard* own = pos.pieces[k];
    const Bitboard occ = occupancy(pos), empty = ~occ;
    b &= empty;
    const int back = backPush(k);

    // 1. Single pushes (queen promotion on the last rank)
    int n = 0;
    for (Bitboard t = forward(own[pawn], k) & b; t; t = clearLow(t)) {
        const int to = nextBit(t);
        out[n++] = makeMove(to + back, to, (bit(to) & PROMOTION_RANKS) ? promoteQueen : normal);
    }

    // 2. Double pushes onto the fourth rank over an empty square
    const Bitboard d = forward(forward(own[pawn] & relRank[1][k], k) & empty, k) & b & relRank[3][k];
    n = addPawnMoves(out, n, d, 2 * back, doublePush);

    // 3. Knights
    n = addPieceMoves(out, n, own[knight], knightAttacks, occ, b, 0, 0);

    // 4. Queens and bishops along diagonals, 5. queens and rooks along files and ranks
    for (Bitboard p = own[queen] | own[bishop]; p; p = clearLow(p)) {
        const int q = nextBit(p);
        for (Bitboard t = bishopLines[q] & b; t; t = clearLow(t))
            if (!(between[q][nextBit(t)] & occ)) out[n++] = makeMove(q, nextBit(t));
    }
    for (Bitboard p = own[queen] | own[rook]; p; p = clearLow(p)) {
        const int q = nextBit(p);
        for (Bitboard t = rookLines[q] & b; t; t = clearLow(t))
            if (!(between[q][nextBit(t)] & occ)) out[n++] = makeMove(q, nextBit(t));
    }
    return n;
}

// En-passant captures onto the ep square.
int genEnPassant(const Position& pos, Move* out) {
    if (!pos.ep) return 0;
    const int k = sideToMove(pos);
    const int s = nextBit(pos.ep);
    int n = 0;
    for (Bitboard b = pawnsAttacking(pos.pieces[k][pawn], k, s); b; b = clearLow(b))
        out[n++] = makeMove(nextBit(b), s, enPassant);
    return n;
}

// Every pseudo-legal move with all four promotion pieces, in the text-move order.
int genAllMoves(const Position& pos, Move* out) {
    const int k = sideToMove(pos), o = k ^ 1;
    const Bitboard occ = occupancy(pos), empty = ~occ;
    const Bitboard* own = pos.pieces[k];
    const Bitboard notOwn = ~own[0];
    const int back = backPush(k);

    // 1. Promotions by push, four each
    int n = 0;
    for (Bitboard t = forward(own[pawn], k) & empty & PROMOTION_RANKS; t; t = clearLow(t)) {
        const int to = nextBit(t);
        n = addPromotions(out, n, to + back, to);
    }
    // 2. Castling
    n += genCastling(pos, k, out + n);
    // 3. Pawn captures
    n = addPawnCaptures(pos, out, n, pos.pieces[o][0], true);
    // 4. Single pushes
    n += genPawnPushes(pos, k, out + n);
    // 5. Pieces to every square not holding an own piece
    n = addPieceMoves(out, n, own[knight], knightAttacks, occ, notOwn, 0, 0);
    n = addPieceMoves(out, n, own[bishop], nullptr, occ, notOwn, 0, 1);
    n = addPieceMoves(out, n, own[rook], nullptr, occ, notOwn, 2, 3);
    n = addPieceMoves(out, n, own[queen], nullptr, occ, notOwn, 0, 3);
    n = addPieceMoves(out, n, own[king], kingAttacks, occ, notOwn, 0, 0);
    // 6. Double pushes
    return n + genDoublePushes(pos, k, out + n);
}
