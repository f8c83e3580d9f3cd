// FEN set-up and output, coordinate move notation.
#include "board/fen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/bits.h"
#include "board/keys.h"

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

namespace {

constexpr int FEN_COPY = 254;  // longer input is cut here

// Type of the piece letter c, 0 when it is none; sets colour.
int pieceOfLetter(char c, int& colour) {
    static const char* const letters[2] = {"PNBRQK", "pnbrqk"};
    for (int k = 0; k < 2; ++k)
        for (int t = 0; t < 6; ++t)
            if (c == letters[k][t]) {
                colour = k;
                return t + 1;
            }
    return 0;
}

// Colour and type of the piece on s; false when the square is empty.
bool pieceAt(const Position& pos, int s, int& colour, int& type) {
    for (int k = 0; k < 2; ++k)
        if ((type = typeAt(pos, k, s)) != noPiece) {
            colour = k;
            return true;
        }
    return false;
}

}  // namespace

// Sets up pos from a FEN text; reads only within the (cut) text.
void readFen(Position& pos, const char* text) {
    // 1. Fields with fixed starting values
    pos.prev = nullptr;
    pos.touched = 0xff000000000000ffULL;
    pos.ep = 0;
    pos.move = 0;
    pos.reduced = 0;

    // 2. Private copy
    char fen[FEN_COPY + 1];
    if (!text || !*text) text = START_FEN;
    strncpy(fen, text, FEN_COPY);
    fen[FEN_COPY] = 0;

    // 3. Unknown side, empty board
    pos.ctm = -1;
    memset(pos.pieces, 0, sizeof pos.pieces);

    // 4. Placement; squares counted past h1 are ignored
    const char* c = fen;
    int counter = 0;
    for (; *c && *c != ' '; ++c) {
        int colour = 0;
        if (*c >= '0' && *c <= '9') {
            counter += *c - '0';
        } else if (*c == '/') {
            counter = (counter + 7) & ~7;
        } else {
            const int t = pieceOfLetter(*c, colour);
            if (t && counter < 64) pos.pieces[colour][t] |= bit(counter ^ 56);
            ++counter;
        }
        if (counter > 64) counter = 64;
    }

    // 5. Colour unions
    for (int k = 0; k < 2; ++k) {
        pos.pieces[k][0] = 0;
        for (int t = pawn; t <= king; ++t) pos.pieces[k][0] |= pos.pieces[k][t];
    }

    // 6. Side to move
    const char side = *c ? c[1] : 0;
    if (side == 'w')
        pos.ctm = 0;
    else if (side == 'b')
        pos.ctm = 1;
    else {
        fprintf(stderr, "Error in ctm for fen \"%s\"", fen);
        exit(1);
    }
    c += 2;

    // 7. Castling field, from two characters after the side letter
    if (*c) {
        for (++c; *c && *c != ' '; ++c) {
            if (*c == 'K') pos.touched &= ~Bitboard(0x90);
            if (*c == 'Q') pos.touched &= ~Bitboard(0x11);
            if (*c == 'k') pos.touched &= ~0x9000000000000000ULL;
            if (*c == 'q') pos.touched &= ~0x1100000000000000ULL;
        }
    }
    // A right whose king or rook is not on its square is not granted: castling
    // would otherwise conjure the rook up.
    const int homes[6][3] = {{white, king, E1}, {white, rook, A1}, {white, rook, H1},
                             {black, king, E8}, {black, rook, A8}, {black, rook, H8}};
    for (const auto& h : homes)
        if (!(pos.pieces[h[0]][h[1]] & bit(h[2]))) pos.touched |= bit(h[2]);

    // 8. Check and keys
    pos.inCheck = sideInCheck(pos, pos.ctm & 1);
    pos.key = fullKey(pos);
    pos.pawnKey = fullPawnKey(pos);

    // 9. En-passant field
    while (*c == ' ') ++c;
    if (*c == '-' || *c < 'a' || *c > 'h' || c[1] < '1' || c[1] > '8') return;
    const int s = (*c - 'a') + 8 * (c[1] - '1');
    const int r = rankOf(s);
    if (r == 0 || r == 7) return;

    // 10. The double step that passed over s
    const int from = r == 2 ? s - 8 : s + 8;
    const int to = r == 2 ? s + 8 : s - 8;
    pos.move = makeMove(from, to);

    // 11. ep only when a pawn of the side to move stands beside to, and only for
    // the square an enemy pawn really passed over
    const int k = pos.ctm & 1, o = k ^ 1;
    const Bitboard toBit = bit(to);
    const Bitboard sides = ((toBit << 1) & NOT_A_FILE) | ((toBit >> 1) & NOT_H_FILE);
    const bool passedByEnemy =
        r == (k == white ? 5 : 2) && (pos.pieces[o][pawn] & toBit) && !(occupancy(pos) & bit(s));
    if (passedByEnemy && (sides & pos.pieces[k][pawn])) {
        pos.ep = bit(s);
        pos.key ^= epKey(s);
    }
}

// Placement and side to move, then " - -".
void writeFen(const Position& pos, char* out) {
    static const char* const letters[2] = {"-PNBRQK", "-pnbrqk"};
    char* w = out;
    for (int rank = 7; rank >= 0; --rank) {
        int run = 0;
        for (int file = 0; file < 8; ++file) {
            int colour, type;
            if (!pieceAt(pos, file + 8 * rank, colour, type)) {
                ++run;
                continue;
            }
            if (run) *w++ = char('0' + run);
            run = 0;
            *w++ = letters[colour][type];
        }
        if (run) *w++ = char('0' + run);
        if (rank) *w++ = '/';
    }
    *w++ = ' ';
    *w++ = (pos.ctm & 1) ? 'b' : 'w';
    memcpy(w, " - -", 5);
}

// Coordinate notation: from, to, and the promotion letter.
void moveToText(Move m, char* out) {
    if (m == 0) {
        memcpy(out, "null", 5);
        return;
    }
    const int from = moveFrom(m), to = moveTo(m), kind = moveKind(m);
    out[0] = char('a' + fileOf(from));
    out[1] = char('1' + rankOf(from));
    out[2] = char('a' + fileOf(to));
    out[3] = char('1' + rankOf(to));
    out[4] = kind >= promoteQueen ? "----qnrb"[kind] : 0;
    out[5] = 0;
}
