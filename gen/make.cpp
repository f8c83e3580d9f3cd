// Copy-make with incremental keys, piece-square sums and phase.
#include "gen/make.h"

#include "base/log.h"
#include "board/attacks.h"
#include "board/bits.h"
#include "board/fen.h"
#include "board/keys.h"
#include "board/packed.h"
#include "gen/psq.h"

uint64_t nodeCount;

namespace {

// Phase weight by piece type (index 7 is the failed-lookup type).
constexpr int32_t PHASE_WEIGHT[8] = {0, 0, 0, 1, 2, 6, 0, 0};
// New piece type by move kind (kinds 4-7 promote).
constexpr int PROMOTED_TYPE[8] = {0, 0, 0, 0, queen, knight, rook, bishop};
// The six squares whose presence in touched decides castling.
constexpr Bitboard CASTLE_SQUARES = 0x9100000000000091ULL;

}  // namespace

// The report of a move whose origin holds none of the mover's pieces.
[[gnu::noinline, gnu::cold]] static void reportIllegalMove(const Position& parent, Move m) {
    char text[8];
    moveToText(m, text);
    char fen[80];
    writeFen(parent, fen);
    logPrintf("\n ILLEGAL MOVE IN SEARCH\n  move in question: %s\n  position: %s  CTM = %d\n", text, fen,
              parent.ctm);
}

// Applies m to a copy of parent; the caller tests legality afterwards. The
// derived values are worked out from the parent and written to the child once.
void make(const Position& parent, Position& child, Move m) {
    // 1. Copy and link
    child = parent;
    child.prev = &parent;
    child.move = m;
    child.ctm = parent.ctm + 1;
    ++nodeCount;

    // 2. The old en-passant square goes; 3. side keys
    uint64_t key = parent.key ^ pieceKeys[white][0][0] ^ pieceKeys[white][0][1];
    if (parent.ep) {
        key ^= epKey(nextBit(parent.ep));
        child.ep = 0;
    }

    // 4. Null move
    if (m == 0) {
        child.key = key;
        child.inCheck = 0;
        return;
    }

    // 5. The moving piece
    const int k = parent.ctm & 1, o = k ^ 1;
    const int from = moveFrom(m), to = moveTo(m), kind = moveKind(m);
    const Bitboard fromBit = bit(from), toBit = bit(to), both = fromBit | toBit;
    const int t = typeAt(parent, k, from);
    if (t == noPiece) {
        // Nothing is moved: the child is the parent with the turn passed.
        reportIllegalMove(parent, m);
        child.key = key;
        return;
    }

    // 6. Move the piece
    key ^= pieceKeys[k][t][from] ^ pieceKeys[k][t][to];
    uint64_t pawnKey = parent.pawnKey ^ pawnKeys[k][t][from] ^ pawnKeys[k][t][to];
    PackedScore psq = packedSub(packedAdd(parent.psq, pieceSquare[k][t][to]), pieceSquare[k][t][from]);
    child.pieces[k][t] = parent.pieces[k][t] ^ both;
    child.pieces[k][0] = parent.pieces[k][0] ^ both;

    // 7. Castling bookkeeping: the term changes only when a castling square is
    //    touched for the first time.
    const Bitboard oldTouched = parent.touched;
    Bitboard touched = oldTouched | both;

    // 8. Castling: the implied rook move
    if (kind == castle) {
        const int rf = (to & 0x3c) + ((to & 4) ? 3 : 0);
        const int rt = (from + to) / 2;
        const Bitboard rookBits = bit(rf) | bit(rt);
        psq = packedSub(packedAdd(psq, pieceSquare[k][rook][rt]), pieceSquare[k][rook][rf]);
        key ^= pieceKeys[k][rook][rt] ^ pieceKeys[k][rook][rf];
        child.pieces[k][rook] ^= rookBits;
        child.pieces[k][0] ^= rookBits;
        touched |= rookBits;
        child.key = key ^ castleTerm(oldTouched) ^ castleTerm(touched);
        child.pawnKey = pawnKey;
        child.psq = psq;
        child.touched = touched;
        return;
    }

    // 9. New castling term, then the kind's own work
    if (both & CASTLE_SQUARES & ~oldTouched) key ^= castleTerm(oldTouched) ^ castleTerm(touched);
    child.touched = touched;
    if (kind >= promoteQueen) {
        const int n = PROMOTED_TYPE[kind];
        psq = packedSub(psq, pieceSquare[k][pawn][to]);
        key ^= pieceKeys[k][pawn][to] ^ pieceKeys[k][n][to];
        pawnKey ^= pawnKeys[k][pawn][to];
        child.pieces[k][pawn] ^= toBit;
        child.pieces[k][n] ^= toBit;
        psq = packedAdd(psq, pieceSquare[k][n][to]);
        child.phase += PHASE_WEIGHT[n];
    } else if (kind == enPassant) {
        const int cs = (from & 0x38) | (to & 7);
        const Bitboard csBit = bit(cs);
        child.key = key ^ pieceKeys[o][pawn][cs];
        child.pawnKey = pawnKey ^ pawnKeys[o][pawn][cs];
        child.pieces[o][pawn] ^= csBit;
        child.pieces[o][0] ^= csBit;
        child.psq = packedSub(psq, pieceSquare[o][pawn][cs]);
        return;
    } else if (kind == doublePush) {
        const Bitboard sides = ((toBit << 1) & NOT_A_FILE) | ((toBit >> 1) & NOT_H_FILE);
        if (sides & parent.pieces[o][pawn]) {
            const int s = (from + to) / 2;
            child.ep = bit(s);
            key ^= epKey(s);
        }
        child.key = key;
        child.pawnKey = pawnKey;
        child.psq = psq;
        return;
    }

    // 10. Capture
    if (parent.pieces[o][0] & toBit) {
        int ty = pawn;
        while (ty <= king && !(parent.pieces[o][ty] & toBit)) ty++;
        if (ty > king) ty = noPiece;
        VESK_ASSERT(ty != noPiece, "gen");
        if (ty == king) logPrintf("ERROR: king capture here\n");
        child.phase -= PHASE_WEIGHT[ty];
        key ^= pieceKeys[o][ty][to];
        pawnKey ^= pawnKeys[o][ty][to];
        psq = packedSub(psq, pieceSquare[o][ty][to]);
        child.pieces[o][ty] ^= toBit;
        child.pieces[o][0] ^= toBit;
    }

    // 11. The derived values
    child.key = key;
    child.pawnKey = pawnKey;
    child.psq = psq;
}

uint64_t keyAfter(const Position& pos, Move m) {
    uint64_t key = pos.key ^ pieceKeys[white][0][0] ^ pieceKeys[white][0][1];
    if (pos.ep) key ^= epKey(nextBit(pos.ep));
    const int k = pos.ctm & 1, o = k ^ 1;
    const int from = moveFrom(m), to = moveTo(m), kind = moveKind(m);
    const Bitboard both = bit(from) | bit(to);
    const int t = typeAt(pos, k, from);
    if (t == noPiece) return key;
    key ^= pieceKeys[k][t][from] ^ pieceKeys[k][t][to];
    key ^= castleTerm(pos.touched) ^ castleTerm(pos.touched | both);
    if (kind >= promoteQueen) key ^= pieceKeys[k][pawn][to] ^ pieceKeys[k][PROMOTED_TYPE[kind]][to];
    if (const int ty = typeAt(pos, o, to)) key ^= pieceKeys[o][ty][to];
    return key;
}
