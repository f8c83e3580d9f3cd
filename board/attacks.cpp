// Builds the attack, line and sliding tables at start-up; the attack tests of a position.
#include "board/attacks.h"

#include <cstdlib>

#include "board/bits.h"

Bitboard kingAttacks[64];
Bitboard knightAttacks[64];
Bitboard bishopLines[64];
Bitboard rookLines[64];
Bitboard queenLines[64];
Bitboard between[64][64];
Bitboard relRank[8][2];
Bitboard fileWindow[64];
Bitboard pawnAttackSets[2][64];
Bitboard lineMask[4][64];
uint64_t lineMagic[4][64];
SquareList lineSquares[4][64][64];
Bitboard lineAttacks[4][64][64];

namespace {

// Direction steps (file, rank) of the four lines, positive direction first.
constexpr int lineDf[4] = {1, -1, 0, 1};
constexpr int lineDr[4] = {1, 1, 1, 0};

bool onBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

Bitboard stepSet(int s, const int (*d)[2], int n) {
    Bitboard b = 0;
    for (int i = 0; i < n; i++) {
        int f = fileOf(s) + d[i][0], r = rankOf(s) + d[i][1];
        if (onBoard(f, r)) b |= bit(f + 8 * r);
    }
    return b;
}

// Every square of line l through s, s included.
Bitboard fullLine(int l, int s) {
    Bitboard b = bit(s);
    for (int dir = -1; dir <= 1; dir += 2) {
        int f = fileOf(s) + dir * lineDf[l], r = rankOf(s) + dir * lineDr[l];
        while (onBoard(f, r)) {
            b |= bit(f + 8 * r);
            f += dir * lineDf[l];
            r += dir * lineDr[l];
        }
    }
    return b;
}

// Squares attacked along line l from s with the given occupancy, in ascending order.
void walkLine(int l, int s, Bitboard occ, SquareList& out, Bitboard& set) {
    set = 0;
    for (int dir = -1; dir <= 1; dir += 2) {
        int f = fileOf(s) + dir * lineDf[l], r = rankOf(s) + dir * lineDr[l];
        while (onBoard(f, r)) {
            int q = f + 8 * r;
            set |= bit(q);
            if (occ & bit(q)) break;
            f += dir * lineDf[l];
            r += dir * lineDr[l];
        }
    }
    out.n = 0;
    for (Bitboard b = set; b; b &= b - 1) out.sq[out.n++] = uint8_t(__builtin_ctzll(b));
}

// Multipliers that gather the inner squares of a line into the top six bits
// without carries: ranks by a plain shift, diagonals by collapsing one bit per
// file onto rank 8, files by one term per rank landing on distinct bits.
uint64_t magicFor(int l, int s) {
    if (l == 3) return uint64_t(1) << (57 - 8 * rankOf(s));
    if (l == 2) {
        uint64_t m = 0;
        for (int i = 0; i < 6; i++) m |= uint64_t(1) << (50 - 7 * i - fileOf(s));
        return m;
    }
    return 0x0202020202020202ULL;
}

}  // namespace

[[noreturn]] static void magicFailure() { abort(); }

void initAttacks() {
    static const int kingD[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    static const int knightD[8][2] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-1, 2}, {1, 2}};
    const Bitboard edges = 0xff818181818181ffULL;

    for (int s = 0; s < 64; s++) {
        kingAttacks[s] = stepSet(s, kingD, 8);
        knightAttacks[s] = stepSet(s, knightD, 8);
        bishopLines[s] = fullLine(0, s) | fullLine(1, s);
        rookLines[s] = fullLine(2, s) | fullLine(3, s);
        queenLines[s] = bishopLines[s] | rookLines[s];
        pawnAttackSets[white][s] = pawnAttacks(bit(s), white);
        pawnAttackSets[black][s] = pawnAttacks(bit(s), black);
    }
    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 64; b++) {
            between[a][b] = 0;
            if (a == b) continue;
            for (int l = 0; l < 4; l++) {
                if (!(fullLine(l, a) & bit(b))) continue;
                int df = (fileOf(b) > fileOf(a)) - (fileOf(b) < fileOf(a));
                int dr = (rankOf(b) > rankOf(a)) - (rankOf(b) < rankOf(a));
                int f = fileOf(a) + df, r = rankOf(a) + dr;
                while (f + 8 * r != b) {
                    between[a][b] |= bit(f + 8 * r);
                    f += df;
                    r += dr;
                }
            }
        }
    for (int r = 0; r < 8; r++) {
        relRank[r][white] = 0xffULL << (8 * r);
        relRank[r][black] = 0xffULL << (8 * (7 - r));
    }

    for (int l = 0; l < 4; l++)
        for (int s = 0; s < 64; s++) {
            Bitboard line = fullLine(l, s) & ~bit(s);
            // Inner squares: drop the far ends (for files and ranks the end squares
            // of the line, for diagonals every square on the board edge).
            Bitboard inner = line;
            if (l == 2) inner &= ~(0xffULL | (0xffULL << 56));
            else if (l == 3) inner &= ~(0x0101010101010101ULL | 0x8080808080808080ULL);
            else inner &= ~edges;
            lineMask[l][s] = inner;
            lineMagic[l][s] = magicFor(l, s);
            for (int i = 0; i < 64; i++) {
                lineSquares[l][s][i].n = 0;
                lineAttacks[l][s][i] = 0;
            }
            bool seen[64] = {};
            // Every subset of the inner squares (carry-rippler enumeration).
            Bitboard sub = 0;
            do {
                int idx = lineIndex(l, s, sub);
                SquareList list;
                Bitboard set;
                walkLine(l, s, sub, list, set);
                if (seen[idx] && lineAttacks[l][s][idx] != set) magicFailure();
                seen[idx] = true;
                lineSquares[l][s][idx] = list;
                lineAttacks[l][s][idx] = set;
                sub = (sub - inner) & inner;
            } while (sub);
        }

    for (int s = 0; s < 64; s++) {
        int f = fileOf(s);
        int c = f == 0 ? 1 : f == 7 ? 6 : f;
        fileWindow[s] = 0x0101010101010101ULL * ((0x7ULL << (c - 1)) & 0xff);
    }
}

// The leapers in one test, then the sliders on the king's lines.
int kingAttacked(const Position& pos, int k) {
    const Bitboard kingBit = pos.pieces[k][king];
    if (!kingBit) return 0;
    const Bitboard* their = pos.pieces[k ^ 1];
    const int s = nextBit(kingBit);

    // Knights, pawns and the king in one test.
    if ((knightAttacks[s] & their[knight]) | (pawnAttacksFrom(k, s) & their[pawn]) |
        (kingAttacks[s] & their[king]))
        return 1;

    // Sliders sharing a line with the king (no square lies on both a diagonal and
    // a file or rank of s), attacking when nothing stands between.
    const Bitboard occ = occupancy(pos);
    Bitboard b =
        ((their[queen] | their[bishop]) & bishopLines[s]) | ((their[queen] | their[rook]) & rookLines[s]);
    for (; b; b = clearLow(b))
        if (!(between[nextBit(b)][s] & occ)) return 1;
    return 0;
}

// Union of the squares colour k's pieces attack (blockers of either colour included).
Bitboard attacksOf(const Position& pos, int k) {
    const Bitboard own = pos.pieces[k][0];
    const Bitboard occ = occupancy(pos);
    const Bitboard p = pos.pieces[k][pawn];

    // 1. Pawns
    Bitboard a = pawnAttacks(p, k);

    // 2. Knights
    for (Bitboard b = pos.pieces[k][knight]; b; b = clearLow(b)) a |= knightAttacks[nextBit(b)] & ~own;

    // 3. Sliders
    for (Bitboard b = pos.pieces[k][queen] | pos.pieces[k][bishop]; b; b = clearLow(b))
        a |= bishopAttacks(nextBit(b), occ);
    for (Bitboard b = pos.pieces[k][queen] | pos.pieces[k][rook]; b; b = clearLow(b))
        a |= rookAttacks(nextBit(b), occ);

    // 4. King
    for (Bitboard b = pos.pieces[k][king]; b; b = clearLow(b)) a |= kingAttacks[nextBit(b)] & ~own;
    return a;
}

int sideInCheck(const Position& pos, int k) { return (pos.pieces[k][king] & attacksOf(pos, k ^ 1)) ? 1 : 0; }
