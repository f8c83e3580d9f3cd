// Legality: make-and-test, moves given as text, refused positions and perft.
#include "gen/legal.h"

#include "board/attacks.h"
#include "board/bits.h"
#include "board/fen.h"
#include "gen/make.h"
#include "gen/movegen.h"

namespace {

char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

bool makeLegal(const Position& pos, Position& child, Move m) {
    make(pos, child, m);
    if (kingAttacked(child, sideToMove(pos))) {
        --nodeCount;
        return false;
    }
    return true;
}

// Finds text among the full move list of pos and plays it into next.
int playMoveText(const Position& pos, Position& next, const char* text) {
    if (!text) return 0;
    // Room for any placement a FEN can set up: at most 27 targets for each of
    // n own pieces and 64 - n squares not own, so never 1024 moves.
    Move moves[MAX_MOVES * 4];
    const int n = genAllMoves(pos, moves);
    for (int i = 0; i < n; ++i) {
        char mt[8] = {};
        moveToText(moves[i], mt);
        int j = 0;
        while (mt[j] && lowerChar(text[j]) == mt[j]) ++j;
        if (mt[j] || text[j]) continue;
        make(pos, next, moves[i]);
        next.inCheck = sideInCheck(next, next.ctm & 1);
        return 1;
    }
    return 0;
}

// Reason a search must not start from pos, or "" when it is safe.
const char* unsafePositionReason(const Position& pos) {
    static const char* const noKing[2] = {"white has no king", "black has no king"};
    static const char* const twoKings[2] = {"white has more than one king", "black has more than one king"};
    static const char* const tooMuch[2] = {"white has more material than a game can reach",
                                           "black has more material than a game can reach"};
    for (int k = 0; k < 2; ++k) {
        const Bitboard* p = pos.pieces[k];
        if (!p[king]) return noKing[k];
        if (popCount(p[king]) > 1) return twoKings[k];
        // Every piece beyond the initial set must have been a pawn.
        auto extra = [](Bitboard b, int initial) {
            return popCount(b) > initial ? popCount(b) - initial : 0;
        };
        const int promoted =
            extra(p[queen], 1) + extra(p[rook], 2) + extra(p[bishop], 2) + extra(p[knight], 2);
        if (popCount(p[pawn]) + promoted > 8) return tooMuch[k];
    }
    if (sideInCheck(pos, (pos.ctm & 1) ^ 1)) return "side not to move is in check";
    return "";
}

// Legal moves of pos, counted without making most of them: out of check, a piece that
// is not pinned may make any of its moves, a pinned one only along its pin line, and a
// king step is legal when nothing attacks its destination; castling, en passant and
// every move in check are made and tested.
static uint64_t countLegal(const Position& pos) {
    Move moves[MAX_MOVES * 4];
    const int n = genAllMoves(pos, moves);
    const int k = sideToMove(pos), o = k ^ 1;
    uint64_t total = 0;
    Position child;
    if (!pos.pieces[k][king] || kingAttacked(pos, k)) {
        for (int i = 0; i < n; ++i) total += makeLegal(pos, child, moves[i]);
        return total;
    }
    const int ks = nextBit(pos.pieces[k][king]);
    const Bitboard occ = occupancy(pos);
    const Bitboard* their = pos.pieces[o];
    Bitboard pinned = 0;
    const Bitboard pinners =
        ((their[queen] | their[bishop]) & bishopLines[ks]) | ((their[queen] | their[rook]) & rookLines[ks]);
    for (Bitboard b = pinners; b; b &= b - 1) {
        const Bitboard blockers = between[nextBit(b)][ks] & occ;
        if (blockers && !(blockers & (blockers - 1)) && (blockers & pos.pieces[k][0])) pinned |= blockers;
    }
    for (int i = 0; i < n; ++i) {
        const Move m = moves[i];
        const int from = moveFrom(m), to = moveTo(m), kind = moveKind(m);
        if (kind == enPassant || kind == castle)
            total += makeLegal(pos, child, m);
        else if (from == ks)
            total += !squareAttacked(pos, o, to, occ ^ bit(ks));
        else if (pinned & bit(from))
            total += (between[ks][to] & bit(from)) || (between[ks][from] & bit(to));
        else
            total += 1;
    }
    return total;
}

// The last ply is counted, not made.
uint64_t perft(const Position& pos, int depth) {
    if (depth == 0) return 1;
    if (depth == 1) return countLegal(pos);
    Move moves[MAX_MOVES * 4];
    const int n = genAllMoves(pos, moves);
    uint64_t total = 0;
    Position child;
    for (int i = 0; i < n; ++i) {
        if (!makeLegal(pos, child, moves[i])) continue;
        total += perft(child, depth - 1);
    }
    return total;
}
