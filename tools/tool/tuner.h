// Self-play data and the personality tuner of vesk-tool: the two commands, the
// reader of training lines they share, and the few calls into the engine they
// make (kept in tuner.cpp, so that the engine's internals are touched in one place).
#pragma once

#include <cstdint>
#include <string>

#include "board/types.h"
#include "eval/params.h"

// vesk-tool selfplay ... and vesk-tool tune ...; argv[1] is the command word.
int runSelfplay(int argc, char** argv);
int runTune(int argc, char** argv);
extern const char* const SYNOPSIS_SELFPLAY;
extern const char* const SYNOPSIS_TUNE;
extern const char* const USAGE_TUNER;  // help text of both commands

constexpr int EXIT_TUNER_REFUSED = 1;  // some input was refused
constexpr int EXIT_TUNER_USAGE = 2;    // bad command line

// Game result in half points from white's view: 0 black won, 1 draw, 2 white won.
constexpr int RESULT_BLACK = 0, RESULT_DRAW = 1, RESULT_WHITE = 2;
extern const char* const RESULT_TEXT[3];  // "0-1", "1/2-1/2", "1-0"

// A training line: the first four FEN fields, then a result written as the EPD
// operation c9 "1-0" / "0-1" / "1/2-1/2" or in brackets as [1.0] / [0.5] / [0.0]
// (also [1], [0], [1-0], [0-1], [1/2-1/2]); exactly one result per line. On
// success fen holds the four fields; otherwise reason says what is wrong.
bool parseDataLine(const std::string& line, std::string& fen, int& result, std::string& reason);

// Sets pos from the four FEN fields, checked before the engine's reader sees
// them (placement, side, castling, en passant), and refused when a search could
// not take it; psq and phase computed. False with reason otherwise.
bool readPosition(const std::string& fen, Position& pos, std::string& reason);

// Placement, side, castling rights and en-passant square of pos.
std::string epdOf(const Position& pos);

// Makes params the evaluation parameters: the tables are rebuilt, and with
// them the evaluation cache and the pawn cache are emptied.
void installParams(const PackedScore* params);

// Static evaluation in centipawns from white's view, pos.psq first recomputed
// from the current tables (it depends on the parameters).
int whiteEvaluation(Position& pos);

// Searches of the self-play games: set-up once per process (a private
// transposition table, no input polling, no reports), then a fresh table and
// history for each game.
void prepareSearches(int hashMegabytes);
void startGame();
// Searches pos (a game position whose prev links lead back to the game's start)
// for depth iterations, plays the move found into next and returns the score
// for the side to move; false when pos has no legal move.
bool searchAndPlay(Position& pos, int depth, Position& next, int& score);
int legalMoveCount(const Position& pos);
// Plays the i-th legal move of pos (0 <= i < legalMoveCount) into next.
void playLegalMove(const Position& pos, int i, Position& next);
// Not in check, and the quiescence search finds nothing better than the static evaluation.
bool isQuiet(const Position& pos);
// True when pos's move captured or moved a pawn (the fifty-move count starts again).
bool resetsFiftyCount(const Position& pos);

// Writes params as a personality file (comment lines first, each without "#");
// a regular file is replaced whole, by renaming a complete copy over it, and
// anything else (a pipe, a device, a link) is written in place. False with a
// message on standard error when it cannot be written.
bool writePersonality(const std::string& path, const PackedScore* params, const std::string& comment);

// Command-line helpers: a decimal whole number in [low, high]; a message naming
// the problem and the synopsis (returns EXIT_TUNER_USAGE).
bool parseWhole(const char* text, int64_t low, int64_t high, int64_t& out);
int tunerUsage(const std::string& problem, const char* synopsis);

// Online processors, at least 1.
int processorCount();
double secondsNow();
