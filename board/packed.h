// PackedScore: bits 32-62 middle game, bits 0-30 end game, each a 31-bit
// two's-complement number; bits 31 and 63 are always 0.
#pragma once

#include "board/types.h"

constexpr PackedScore PACK_MASK = 0x7fffffff7fffffffULL;

constexpr PackedScore pack(int32_t mg, int32_t eg) {
    return (PackedScore(uint32_t(mg) & 0x7fffffffu) << 32) | (uint32_t(eg) & 0x7fffffffu);
}
// Sign-extends bits 32-62.
constexpr int32_t mgOf(PackedScore x) { return int32_t(uint32_t(x >> 31) & 0xfffffffeu) >> 1; }
// Sign-extends bits 0-30.
constexpr int32_t egOf(PackedScore x) { return int32_t(uint32_t(x) << 1) >> 1; }

constexpr PackedScore packedAdd(PackedScore a, PackedScore b) { return (a + b) & PACK_MASK; }
constexpr PackedScore packedSub(PackedScore a, PackedScore b) {
    return (a + ((0x8000000080000000ULL - b) & PACK_MASK)) & PACK_MASK;
}
constexpr PackedScore packedMul(PackedScore a, PackedScore b) {
    return ((((a >> 32) * (b >> 32)) & 0x7fffffffULL) << 32) | ((a * b) & 0x7fffffffULL);
}
// k x a for an integer k.
constexpr PackedScore packedScale(int32_t k, PackedScore a) { return packedMul(a, pack(k, k)); }

static_assert(mgOf(pack(-50, -80)) == -50 && egOf(pack(-50, -80)) == -80, "packed sign extension");
static_assert(packedSub(pack(1, 2), pack(3, 5)) == pack(-2, -3), "packed difference");
