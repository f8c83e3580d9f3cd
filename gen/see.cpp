// Static exchange evaluation: the outcome of the capture sequence on one square,
// each side recapturing with its cheapest usable piece, either side free to stop.
#include "gen/see.h"

#include "board/attacks.h"
#include "board/bits.h"

namespace {

// Values of the captured piece and the first mover, by type (0 and 7: no piece).
constexpr int seeValue[8] = {0, 1, 3, 3, 5, 9, 999, 0};
constexpr int threatValue[8] = {0, 2, 6, 6, 9, 17, 999, 0};
// Value of a piece once it has recaptured, both entry points.
constexpr int recaptureValue[8] = {0, 1, 3, 3, 5, 10, 999, 0};

// Attackers of one side on the target square, by type; sliders from the full lines.
struct SeeSide {
    Bitboard set[7];
};

// Cheapest usable attacker of side a; returns its type (0 when none) and its square.
inline int cheapestAttacker(const SeeSide& a, int to, Bitboard occ, int& sq) {
    if (a.set[pawn]) {
        sq = nextBit(a.set[pawn]);
        return pawn;
    }
    if (a.set[knight]) {
        sq = nextBit(a.set[knight]);
        return knight;
    }
    // One piece per slider kind: the lowest-numbered, usable when nothing lies between.
    for (int t = bishop; t <= queen; t++) {
        if (a.set[t]) {
            int s = nextBit(a.set[t]);
            if (!(between[s][to] & occ)) {
                sq = s;
                return t;
            }
        }
    }
    if (a.set[king]) {
        sq = nextBit(a.set[king]);
        return king;
    }
    return noPiece;
}

// The exchange on the destination of m by side us, the captured and moving types
// known, with the given captured/moving value table.
int exchange(const Position& pos, Move m, int us, int captured, int mover, const int* value) {
    // 1. Sides and squares.
    const int them = us ^ 1;
    const int to = moveTo(m), from = moveFrom(m);

    // 2.-3. Balance of the last capture and value of the piece standing on to.
    int g = value[captured];
    int v = value[mover];

    // 2. Attackers of to from the full lines; the mover and the target are not attackers.
    SeeSide side[2];  // [0] us, [1] them
    const Bitboard toBit = bit(to);
    const Bitboard pawnFromBelow = pawnAttacksFrom(black, to);
    const Bitboard pawnFromAbove = pawnAttacksFrom(white, to);
    for (int r = 0; r < 2; r++) {
        const int k = r == 0 ? us : them;
        const Bitboard* p = pos.pieces[k];
        SeeSide& a = side[r];
        a.set[noPiece] = 0;
        a.set[pawn] = p[pawn] & (k == white ? pawnFromBelow : pawnFromAbove);
        a.set[knight] = p[knight] & knightAttacks[to];
        a.set[bishop] = p[bishop] & bishopLines[to];
        a.set[rook] = p[rook] & rookLines[to];
        a.set[queen] = p[queen] & queenLines[to];
        a.set[king] = p[king] & kingAttacks[to];
    }
    // Only the mover's own type can hold from, only the captured type to.
    side[0].set[mover] &= ~bit(from);
    side[1].set[captured] &= ~toBit;

    // 5.-6. Occupancy without from and to; best results so far per side.
    Bitboard occ = occupancy(pos) & ~(bit(from) | toBit);
    int best[2] = {-9999, -9999};
    int s = 0;

    for (;;) {
        // 1.-2. The side o to recapture may stand pat instead.
        const int o = s ^ 1;
        if (-g >= best[o]) {
            if (g <= best[s]) {
                best[o] = -best[s];
                break;
            }
            best[o] = -g;
        }
        // 3.-4. Cheapest usable attacker of o; none ends the sequence.
        int sq = 0;
        const int t = cheapestAttacker(side[o], to, occ, sq);
        if (t == noPiece) {
            if (g >= best[s]) best[s] = -best[o];
            break;
        }
        // 3. o captures on to with it.
        occ &= ~bit(sq);
        side[o].set[t] &= ~bit(sq);
        g = v - g;
        v = recaptureValue[t];
        s = o;
    }
    return best[0];
}

// The exchange of m with side to move ^ who as the mover.
int exchange(const Position& pos, Move m, int who, const int* value) {
    const int us = sideToMove(pos) ^ who;
    const int to = moveTo(m), from = moveFrom(m);
    const int captured = from == to ? int(noPiece) : typeAt(pos, us ^ 1, to);
    return exchange(pos, m, us, captured, typeAt(pos, us, from), value);
}

}  // namespace

int see(const Position& pos, Move m, int who) { return exchange(pos, m, who, seeValue); }

int seeThreat(const Position& pos, Move m, int who) { return exchange(pos, m, who, threatValue); }

// Either side may stop capturing, so the mover keeps at least the captured value
// minus its own: a capture of a piece worth at least the mover never loses. A
// destination no enemy piece reaches (the mover gone from its square) ends the
// sequence at once with the captured value.
bool seeLoses(const Position& pos, Move m) {
    const int us = sideToMove(pos), them = us ^ 1;
    const int to = moveTo(m), from = moveFrom(m);
    const int captured = from == to ? int(noPiece) : typeAt(pos, them, to);
    const int mover = typeAt(pos, us, from);
    if (seeValue[captured] >= seeValue[mover]) return false;
    if (!squareAttacked(pos, them, to, occupancy(pos) & ~bit(from))) return false;
    return exchange(pos, m, us, captured, mover, seeValue) < 0;
}
