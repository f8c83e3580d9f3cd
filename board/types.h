// The engine's vocabulary: squares, colours, piece types, bitboards, the packed
// move word, the position record and the score constants.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/assert.h"
#ifdef VESK_32BIT
#include <emmintrin.h>
#endif

using Bitboard = uint64_t;
using PackedScore = uint64_t;  // see board/packed.h
using Move = int32_t;

// Squares: a1 = 0, h1 = 7, a8 = 56, h8 = 63; square = file + 8 * rank.
// clang-format off
enum Square : int {
    A1 = 0, B1, C1, D1, E1, F1, G1, H1,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8
};
// clang-format on

constexpr int fileOf(int s) { return s & 7; }
constexpr int rankOf(int s) { return s >> 3; }
#ifdef VESK_32BIT
// A 64-bit shift by a variable count takes six general-register instructions in
// the 32-bit build; one SSE2 shift does it, and leaves the set in the register
// where the compiler keeps most 64-bit sets anyway.
constexpr Bitboard bit(int s) {
    if (__builtin_is_constant_evaluated()) return Bitboard(1) << s;
    return Bitboard(((__v2di)_mm_sll_epi64(_mm_cvtsi32_si128(1), _mm_cvtsi32_si128(s)))[0]);
}
#else
constexpr Bitboard bit(int s) { return Bitboard(1) << s; }
#endif

enum Colour : int { white = 0, black = 1 };

// Piece types; 0 is "no piece" (and the all-pieces slot of Position::pieces),
// 7 the result of a failed lookup.
enum PieceType : int {
    noPiece = 0,
    pawn = 1,
    knight = 2,
    bishop = 3,
    rook = 4,
    queen = 5,
    king = 6,
    badPiece = 7
};

constexpr Bitboard NOT_A_FILE = 0xfefefefefefefefeULL;  // after shifts toward the h-file
constexpr Bitboard NOT_H_FILE = 0x7f7f7f7f7f7f7f7fULL;  // after shifts toward the a-file
constexpr Bitboard PROMOTION_RANKS = 0xff000000000000ffULL;

// Move word: to in bits 0-5, from in bits 6-11, kind in bits 12-14; an ordering
// score may sit in bits 16-31 while the move is inside a generator list.
enum MoveKind : int {
    normal = 0,
    doublePush = 1,
    enPassant = 2,
    castle = 3,
    promoteQueen = 4,
    promoteKnight = 5,
    promoteRook = 6,
    promoteBishop = 7
};

constexpr int moveTo(Move m) { return m & 63; }
constexpr int moveFrom(Move m) { return (m >> 6) & 63; }
constexpr int moveKind(Move m) { return (m >> 12) & 7; }
constexpr Move makeMove(int from, int to, int kind = normal) { return (kind << 12) | (from << 6) | to; }
constexpr bool isPromotion(Move m) { return (m & 0xffff) >= 0x4000; }

constexpr Move CASTLE_WK = 0x3106;  // e1g1
constexpr Move CASTLE_WQ = 0x3102;  // e1c1
constexpr Move CASTLE_BK = 0x3f3e;  // e8g8
constexpr Move CASTLE_BQ = 0x3f3a;  // e8c8
static_assert(CASTLE_WK == makeMove(E1, G1, castle), "castle word");
static_assert(CASTLE_BQ == makeMove(E8, C8, castle), "castle word");

// One complete position; copied by value at every node, owns nothing.
struct Position {
    int32_t ctm;            // side-to-move counter; low bit is the colour to move
    int32_t inCheck;        // 1 when the side to move is in check
    Bitboard pieces[2][7];  // [colour][0] all pieces, [colour][type] by type
    Bitboard touched;       // squares moved from/to since set-up, plus lost castling squares
    Bitboard ep;            // en-passant target square as a one-bit set, or 0
    uint64_t key;           // hash key of the whole position
    uint64_t pawnKey;       // hash key of pawns and kings
    PackedScore psq;        // packed material + piece-square sum, white positive
    int32_t phase;          // bishops 1, rooks 2, queens 6, both colours
    int32_t move;           // the move that produced this position, 0 after set-up or null
    const Position* prev;   // parent position, null after set-up
    int16_t reduced;        // 1 while searched with a late-move reduction
};
static_assert(std::is_trivially_copyable<Position>::value, "Position is copied by assignment");

constexpr int sideToMove(const Position& p) { return p.ctm & 1; }
inline Bitboard occupancy(const Position& p) { return p.pieces[0][0] | p.pieces[1][0]; }

// Type of side's piece on sq, 0 when the square holds none of side's pieces.
inline int typeAt(const Position& pos, int side, int sq) {
#ifdef VESK_32BIT
    // One 32-bit load and test per set: only the half holding sq is read (the low
    // half comes first), where a 64-bit test would move both halves out of an SSE
    // register.
    const char* base = reinterpret_cast<const char*>(pos.pieces[side]) + 4 * (sq >> 5);
    const uint32_t m = uint32_t(1) << (sq & 31);
    auto holds = [base, m](int t) {
        uint32_t w;
        std::memcpy(&w, base + t * sizeof(Bitboard), sizeof w);
        return (w & m) != 0;
    };
    if (!holds(0)) return 0;
    for (int t = pawn; t <= king; t++)
        if (holds(t)) return t;
    return 0;
#else
    const Bitboard b = bit(sq);
    if (!(pos.pieces[side][0] & b)) return 0;
    for (int t = pawn; t <= king; t++)
        if (pos.pieces[side][t] & b) return t;
    return 0;
#endif
}

// Search scores: centipawns from the side to move's view.
constexpr int MATE = 32000;
constexpr int INFINITE = 32001;
constexpr int MATE_BAND = 31800;  // magnitudes from here on are mate scores
constexpr int MAX_PLY = 128;

constexpr int matedIn(int ply) { return ply - MATE; }
constexpr int scoreToHash(int s, int ply) { return s >= MATE_BAND ? s + ply : s <= -MATE_BAND ? s - ply : s; }
constexpr int scoreFromHash(int s, int ply) {
    return s >= MATE_BAND ? s - ply : s <= -MATE_BAND ? s + ply : s;
}
