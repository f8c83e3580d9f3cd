// Pawn structure, passed pawns, king shelter and storm, cached by pawnKey.
#pragma once

#include "board/bits.h"
#include "board/types.h"

struct PawnEntry {
    uint64_t key;           // pawnKey of the position scored; 0 = empty
    PackedScore score;      // white's terms minus black's
    uint8_t passers[2][8];  // advanced passed pawns by colour, ascending, 0-terminated
};
static_assert(sizeof(PawnEntry) == 32, "pawn cache entry is 32 bytes");

constexpr int PAWN_CACHE_SIZE = 1 << 17;
extern PawnEntry pawnCache[PAWN_CACHE_SIZE];
// Pawn cache use, for the statistics line of the log.
struct PawnCacheStats {
    uint64_t probes, hits;
};
extern PawnCacheStats pawnStats;

// Pawn score of pos and the cache entry holding it (valid until the next call).
const PawnEntry& evalPawns(const Position& pos);
void clearPawnCache();
// Asks for huge pages under the cache (before its first use: fewer TLB misses).
void advisePawnCache();

// Set helpers shared by the pawn and the piece evaluation; K is the colour whose
// direction of play counts as forward (white: toward rank 8).

// The set together with every square ahead of its squares on the same file.
template <int K>
inline Bitboard fillForward(Bitboard b) {
    if (K == white) {
        b |= b << 8;
        b |= b << 16;
        return b | (b << 32);
    }
    b |= b >> 8;
    b |= b >> 16;
    return b | (b >> 32);
}

// The set together with every square behind its squares on the same file.
template <int K>
inline Bitboard fillBackward(Bitboard b) {
    return fillForward<K ^ 1>(b);
}

// The set moved one rank forward (squares on the last rank fall off).
template <int K>
inline Bitboard stepForward(Bitboard b) {
    return K == white ? b << 8 : b >> 8;
}

template <int K>
inline Bitboard stepBackward(Bitboard b) {
    return stepForward<K ^ 1>(b);
}

// Squares attacked by the pawns b of colour K.
template <int K>
inline Bitboard pawnAttacksOf(Bitboard b) {
    return pawnAttacks(b, K);
}

// Whole files holding a square of b.
inline Bitboard fillFiles(Bitboard b) { return fillForward<white>(fillForward<black>(b)); }
