// Bit helpers over Bitboard: lowest-bit scan and population count, always inlined
// (the compiler would keep them out of line in the 32-bit build's larger loops).
#pragma once

#include "board/types.h"

// Portable bit scan of the lowest set bit by six mask tests; bb must not be 0.
[[gnu::always_inline]] inline int XnextBit(Bitboard bb) {
    VESK_ASSERT(bb != 0, "general");
    Bitboard low = bb & (0 - bb);
    uint32_t half = uint32_t(low);
    int r = 0;
    if (half == 0) {
        half = uint32_t(low >> 32);
        r = 32;
    }
    if (half & 0xffff0000u) r += 16;
    if (half & 0xff00ff00u) r += 8;
    if (half & 0xf0f0f0f0u) r += 4;
    if (half & 0xccccccccu) r += 2;
    if (half & 0xaaaaaaaau) r += 1;
    return r;
}

// Index of the lowest set bit of a non-empty set.
[[gnu::always_inline]] inline int nextBit(Bitboard b) {
#ifdef VESK_32BIT
    // Two 32-bit scans: the low word when it holds a bit, else the high word plus 32.
    VESK_ASSERT(b != 0, "general");
    const uint32_t lo = uint32_t(b);
    return lo ? __builtin_ctz(lo) : 32 + __builtin_ctz(uint32_t(b >> 32));
#else
    return __builtin_ctzll(b);
#endif
}

// Number of set bits (parallel bit count).
[[gnu::always_inline]] inline int popCount(Bitboard b) {
#ifdef __POPCNT__
    return __builtin_popcountll(b);
#else
    // Without the popcnt instruction the builtin calls a library routine; this
    // inline count is faster on both word sizes.
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
#ifdef VESK_32BIT
    // Byte counts of at most 8: the two halves add without carry, and a 32-bit
    // multiply sums the four bytes where a 64-bit one would take three.
    const uint32_t x = uint32_t(b) + uint32_t(b >> 32);
    return int((x * 0x01010101u) >> 24);
#else
    return int((b * 0x0101010101010101ULL) >> 56);
#endif
#endif
}

// Clears the lowest set bit.
inline Bitboard clearLow(Bitboard b) { return b & (b - 1); }

// Squares attacked by pawns of colour k standing on the squares of b.
inline Bitboard pawnAttacks(Bitboard b, int k) {
    return k == white ? ((b << 7) & NOT_H_FILE) | ((b << 9) & NOT_A_FILE)
                      : ((b >> 7) & NOT_A_FILE) | ((b >> 9) & NOT_H_FILE);
}
