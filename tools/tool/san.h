// Standard algebraic notation (Nf3, exd5, O-O, e8=Q+): read as test suites and
// game records write it, and written for reports.
#pragma once

#include <string>

#include "board/types.h"
#include "gen/movegen.h"

// Room for the legal moves of any position a FEN can set up.
constexpr int LEGAL_MOVES_ROOM = MAX_MOVES * 4;

// The legal moves of pos into out (LEGAL_MOVES_ROOM entries); returns their count.
int legalMoves(const Position& pos, Move* out);

// The legal move of pos that san names, or 0 with the reason in *fault. Accepts
// castling as O-O / 0-0 / O-O-O / 0-0-0, promotions with or without '=', a
// capture mark only on a capture, and check, mate and annotation marks, which
// are not verified. A move that matches two legal moves is refused as ambiguous.
Move parseSan(const Position& pos, const std::string& san, std::string* fault);

// SAN of the legal move m of pos: disambiguation by file, else by rank, else by
// both, only where needed; '+' or '#' when the move checks or mates.
std::string sanOf(const Position& pos, Move m);
