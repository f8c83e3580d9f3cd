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

// Cheapest usable attacker of side k on to among the pieces still in occ; returns
// its type (0 when none) and its square. The attackers of a kind are the pieces on
// its full lines through to; of the sliders only the lowest-numbered one of each
// kind is looked at, usable when nothing lies between it and to, so a blocked
// slider comes into play once the pieces in front of it have been used (x-rays).
// occ never holds from or to, so the mover and the captured piece are not attackers.
inline int cheapestAttacker(const Position& pos, int k, int to, Bitboard occ, int& sq) {
    const Bitboard* p = pos.pieces[k];
    Bitboard b = p[pawn] & occ & pawnAttacksFrom(k ^ 1, to);
    if (b) {
        sq = nextBit(b);
        return pawn;
    }
    if ((b = p[knight] & occ & knightAttacks[to])) {
        sq = nextBit(b);
        return knight;
    }
    if ((b = p[bishop] & occ & bishopLines[to])) {
        const int s = nextBit(b);
        if (!(between[s][to] & occ)) {
            sq = s;
            return bishop;
        }
    }
    if ((b = p[rook] & occ & rookLines[to])) {
        const int s = nextBit(b);
        if (!(between[s][to] & occ)) {
            sq = s;
            return rook;
        }
    }
    if ((b = p[queen] & occ & queenLines[to])) {
        const int s = nextBit(b);
        if (!(between[s][to] & occ)) {
            sq = s;
            return queen;
        }
    }
    if ((b = p[king] & occ & kingAttacks[to])) {
        sq = nextBit(b);
        return king;
    }
    return noPiece;
}

// The exchange on the destination of m by side us, the captured and moving types
// known, with the given captured/moving value table.
int exchange(const Position& pos, Move m, int us, int captured, int mover, const int* value) {
    const int to = moveTo(m), from = moveFrom(m);
    // Balance of the last capture for the side that made it, and the value of the
    // piece standing on to.
    int g = value[captured];
    int v = value[mover];
    const int side[2] = {us, us ^ 1};

    // Occupancy without from and to; best results so far per side ([0] us).
    Bitboard occ = occupancy(pos) & ~(bit(from) | bit(to));
    int best[2] = {-9999, -9999};
    int s = 0;

    for (;;) {
        // The side o to recapture may stand pat instead.
        const int o = s ^ 1;
        if (-g >= best[o]) {
            if (g <= best[s]) {
                best[o] = -best[s];
                break;
            }
            best[o] = -g;
        }
        // Cheapest usable attacker of o; none ends the sequence.
        int sq = 0;
        const int t = cheapestAttacker(pos, side[o], to, occ, sq);
        if (t == noPiece) {
            if (g >= best[s]) best[s] = -best[o];
            break;
        }
        // o captures on to with it.
        occ &= ~bit(sq);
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

int seeThreatStanding(const Position& pos, int sq, int type) {
    return exchange(pos, makeMove(sq, sq), sideToMove(pos), noPiece, type, threatValue);
}

bool seeLoses(const Position& pos, Move m) {
    const int us = sideToMove(pos);
    const int to = moveTo(m), from = moveFrom(m);
    const int captured = from == to ? int(noPiece) : typeAt(pos, us ^ 1, to);
    return seeLoses(pos, m, captured, typeAt(pos, us, from));
}

// The exchange is the minimum over the capture sequence: with g(i) the balance of
// the side that made capture i (g(0) the captured value, g(i) = value of the piece
// taken by capture i minus g(i - 1)) and R(n) = g(n) for the last one,
// R(i) = min(g(i), -R(i + 1)). So R(0) >= 0 exactly when g(0) >= 0 and
// (g(1) <= 0 or (g(2) >= 0 and (g(3) <= 0 or ...))), which is decided by the first
// balance that breaks the pattern, else by who made the last capture; the sequence
// is followed only that far.
bool seeLoses(const Position& pos, Move m, int captured, int mover) {
    const int us = sideToMove(pos), them = us ^ 1;
    // Either side may stop capturing, so a capture of a piece worth at least the
    // mover never loses.
    int g = seeValue[mover] - seeValue[captured];
    if (g <= 0) return false;
    const int to = moveTo(m);
    Bitboard occ = occupancy(pos) & ~(bit(moveFrom(m)) | bit(to));
    int sq = 0;
    int t = cheapestAttacker(pos, them, to, occ, sq);
    if (t == noPiece) return false;
    for (;;) {
        // g > 0: the opponent's capture t on sq is ahead; our recapture must not fall behind.
        occ &= ~bit(sq);
        int v = recaptureValue[t];
        t = cheapestAttacker(pos, us, to, occ, sq);
        if (t == noPiece) return true;
        g = v - g;
        if (g < 0) return true;
        // g >= 0: we are level or ahead after our recapture; the opponent's next one
        // must gain for the line to go on.
        occ &= ~bit(sq);
        v = recaptureValue[t];
        t = cheapestAttacker(pos, them, to, occ, sq);
        if (t == noPiece) return false;
        g = v - g;
        if (g <= 0) return false;
    }
}
