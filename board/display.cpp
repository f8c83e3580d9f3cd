// Board diagram written to the log.
#include "board/display.h"

#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "board/fen.h"

// Header with side, check, the last two moves and castling rights, then the
// board from a8 to h1.
void printBoard(const Position& pos) {
    // 1. Only with a log
    if (!logFile) return;

    // 2. Texts of the header
    char last[8], before[8], rights[5];
    moveToText(pos.move, last);
    if (pos.prev)
        moveToText(pos.prev->move, before);
    else
        strcpy(before, "N/A");
    const Bitboard t = pos.touched;
    int n = 0;
    if (!(t & 0x90)) rights[n++] = 'K';
    if (!(t & 0x11)) rights[n++] = 'Q';
    if (!(t & 0x9000000000000000ULL)) rights[n++] = 'k';
    if (!(t & 0x1100000000000000ULL)) rights[n++] = 'q';
    if (!n) rights[n++] = '-';
    rights[n] = 0;

    // 3. Header
    fprintf(logFile, "\n-----[ CTM = %d   INCHECK = %d   last: %s %s   rights: %s]-----", pos.ctm,
            pos.inCheck, before, last, rights);

    // 4. Squares in reading order; the first set, white pawn to black king, names the piece
    static const char* const symbols[2] = {"-^NBRQK", "-vnbrqk"};
    for (int v = 0; v < 64; ++v) {
        const int s = v ^ 56;
        if ((v & 7) == 0) fputc('\n', logFile);
        char c = '-';
        for (int k = 0; k < 2 && c == '-'; ++k)
            if (const int ty = typeAt(pos, k, s)) c = symbols[k][ty];
        fprintf(logFile, " %c", c);
    }

    // 5. Closing blank line
    fputs("\n\n", logFile);
    fflush(logFile);
}
