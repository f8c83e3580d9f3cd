// Move generators by kind. Each appends pseudo-legal moves for the side to move
// to out and returns the count written; only genAllMoves produces under-promotions.
#pragma once

#include "board/types.h"

int genCaptures(const Position& pos, Move* out);
int genChecks(const Position& pos, Move* out);
// The same lists for the staged generator, each entry with its ordering score in
// bits 16-31: SCORE_PROMOTION for a queen promotion, SCORE_EN_PASSANT for en passant,
// 16 * victim - 2 * attacker for another capture, 0 for a quiet move.
int genCapturesScored(const Position& pos, Move* out);
int genChecksScored(const Position& pos, Move* out);
constexpr int SCORE_PROMOTION = 29998;
constexpr int SCORE_EN_PASSANT = 14;
int genEvasions(const Position& pos, Move* out);
int genCastling(const Position& pos, int fctm, Move* out);
int genPawnPushes(const Position& pos, int k, Move* out);
int genKnightQuiet(const Position& pos, int k, Move* out);
int genBishopQuiet(const Position& pos, int k, Move* out);
int genRookQuiet(const Position& pos, int k, Move* out);
int genQueenQuiet(const Position& pos, int k, Move* out);
int genKingQuiet(const Position& pos, int k, Move* out);
int genDoublePushes(const Position& pos, int k, Move* out);

// Parts of genEvasions.
int genCapturesOf(const Position& pos, Move* out, int s);
int genBlocks(const Position& pos, Move* out, Bitboard b);
int genEnPassant(const Position& pos, Move* out);

// Full list with all four promotion pieces (move text and tools).
int genAllMoves(const Position& pos, Move* out);

constexpr int MAX_MOVES = 256;
