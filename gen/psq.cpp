// Piece-square sums and the game phase from scratch.
#include "gen/psq.h"

#include "board/bits.h"
#include "board/packed.h"

// Rebuilds both totals by walking the piece bitboards, independent of any running value; the sum
// reads this table, which is all zeros until filled.
PackedScore pieceSquare[2][8][64];

PackedScore fullPsq(const Position& pos) {
    PackedScore sum = 0;
    for (int c = white; c <= black; c++)
        for (int t = pawn; t <= king; t++)
            for (Bitboard b = pos.pieces[c][t]; b; b = clearLow(b))
                sum = packedAdd(sum, pieceSquare[c][t][nextBit(b)]);
    return sum;
}

int fullPhase(const Position& pos) {
    int phase = 0;
    // Two bishops, two rooks and a queen give 2 + 4 + 6 = 12 a side, 24 for both; extra promoted
    // pieces can exceed that, as nothing is capped.
    for (int c = white; c <= black; c++)
        phase += popCount(pos.pieces[c][bishop]) + 2 * popCount(pos.pieces[c][rook]) +
                 6 * popCount(pos.pieces[c][queen]);
    return phase;
}
