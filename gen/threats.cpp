// Threat and check tests for the search's pruning rules: material at risk,
// direct checks, threats made by the last move and connected null-move threats.
#include "gen/threats.h"

#include "board/attacks.h"
#include "board/bits.h"
#include "gen/see.h"

namespace {

// Full lines of a slider type (bishop, rook or queen).
inline Bitboard sliderLines(int t, int s) {
    return t == bishop ? bishopLines[s] : t == rook ? rookLines[s] : queenLines[s];
}

// Pieces of set on the full lines through t with nothing between them and t.
inline Bitboard openOnLines(Bitboard set, Bitboard lines, int t, Bitboard occ) {
    Bitboard r = 0;
    for (Bitboard b = set & lines & ~bit(t); b; b = clearLow(b)) {
        int q = nextBit(b);
        if (!(between[t][q] & occ)) r |= bit(q);
    }
    return r;
}

// 1 when see of the mover's capture from t on some square of targets gains material.
inline int winsOne(const Position& pos, int t, Bitboard targets) {
    for (Bitboard b = targets; b; b = clearLow(b))
        if (see(pos, makeMove(t, nextBit(b)), 1) > 0) return 1;
    return 0;
}

}  // namespace

// Material the side to move stands to lose, in threat-table units (15: a pawn about to promote).
int threatLevel(const Position& pos) {
    const int s = sideToMove(pos), o = s ^ 1;
    // 1. An enemy pawn on its seventh rank.
    if (pos.pieces[o][pawn] & relRank[6][o]) return 15;

    // 2.-3. Worst exchange against one of our pieces, kinds from queen down,
    // leaving off early once a kind has found enough.
    static constexpr int kinds[5] = {queen, rook, bishop, knight, pawn};
    static constexpr int keepGoing[4] = {-4, -3, -2, -1};
    // A piece no enemy piece attacks has nothing to fear (its exchange is 0).
    const Bitboard attacked = attacksOf(pos, o) & pos.pieces[s][0];
    if (!attacked) return 0;
    int worst = 0;
    for (int i = 0; i < 5; i++) {
        for (Bitboard b = pos.pieces[s][kinds[i]] & attacked; b; b = clearLow(b)) {
            const int q = nextBit(b);
            const int r = seeThreat(pos, makeMove(q, q), 0);
            if (r < worst) worst = r;
        }
        if (i < 4 && worst < keepGoing[i]) break;
    }
    // 2. The loss as a level.
    return -worst;
}

// 1 when m gives direct check, judged with the occupancy before the move.
int givesCheck(const Position& pos, Move m) {
    const int s = sideToMove(pos), o = s ^ 1;
    if (!pos.pieces[o][king]) return 0;
    const int k = nextBit(pos.pieces[o][king]);
    const int from = moveFrom(m), to = moveTo(m);
    const Bitboard kb = bit(k);
    const int t = typeAt(pos, s, from);
    switch (t) {
        case pawn:
            return (pawnAttacksFrom(s, to) & kb) != 0;
        case knight:
            return (knightAttacks[to] & kb) != 0;
        case bishop:
        case rook:
        case queen:
            return (sliderLines(t, to) & kb) && !(between[to][k] & occupancy(pos));
        case king:
            return (kingAttacks[to] & kb) != 0;
        default:
            return 0;
    }
}

// 2 when the last move attacks a bigger piece outright, 1 when it threatens a
// winning capture, else 0.
int moveThreat(const Position& pos) {
    const Move m = pos.move;
    if (m == 0) return 0;
    const int t = moveTo(m);
    const int v = sideToMove(pos), mover = v ^ 1;
    const Bitboard* their = pos.pieces[v];
    const Bitboard occ = occupancy(pos);

    switch (typeAt(pos, mover, t)) {
        case pawn:
            return (pawnAttacksFrom(mover, t) & (their[0] & ~their[pawn])) ? 2 : 0;
        case knight:
            if (knightAttacks[t] & (their[rook] | their[queen])) return 2;
            return winsOne(pos, t, knightAttacks[t] & (their[bishop] | their[pawn]));
        case bishop:
            if (openOnLines(their[rook] | their[queen], bishopLines[t], t, occ)) return 2;
            return winsOne(pos, t, openOnLines(their[knight] | their[pawn], bishopLines[t], t, occ));
        case rook:
            if (openOnLines(their[queen], rookLines[t], t, occ)) return 2;
            return winsOne(pos, t,
                           openOnLines(their[knight] | their[pawn] | their[bishop], rookLines[t], t, occ));
        case queen:
            return winsOne(pos, t, openOnLines(their[0] & ~their[queen], queenLines[t], t, occ));
        default:
            return 0;
    }
}

// 1 when the refutation threat of a null move is connected to lastMove, which
// them played to reach pos.
int threatConnected(const Position& pos, int them, Move lastMove, Move threat) {
    // 1.
    if (threat == 0) return 0;
    const int tf = moveFrom(threat), tt = moveTo(threat);
    const int lf = moveFrom(lastMove), lt = moveTo(lastMove);
    // 1. The piece that just moved makes the threat.
    if (tf == lt) return 1;
    // 2. The threat goes to the square just left.
    if (tt == lf) return 1;
    // 3. The last move opened the threatening slider's line.
    const Bitboard* own = pos.pieces[them & 1];
    const Bitboard sliders = own[bishop] | own[rook] | own[queen];
    if ((sliders & bit(tf)) && (between[tf][tt] & bit(lf))) return 1;
    // 4. The last move captured a defender of the threatened square.
    if (!pos.prev) return 0;
    return pieceAttacks(*pos.prev, sideToMove(pos), lt, tt);
}

// 1 when side's piece on from attacks to in pos.
int pieceAttacks(const Position& pos, int side, int from, int to) {
    if (from == to) return 0;
    const Bitboard tb = bit(to);
    const int t = typeAt(pos, side, from);
    switch (t) {
        case pawn:
            return (pawnAttacksFrom(side, from) & tb) != 0;
        case knight:
            return (knightAttacks[from] & tb) != 0;
        case king:
            return (kingAttacks[from] & tb) != 0;
        case bishop:
        case rook:
        case queen:
            return (sliderLines(t, from) & tb) && !(between[from][to] & occupancy(pos));
        default:
            return 0;
    }
}
