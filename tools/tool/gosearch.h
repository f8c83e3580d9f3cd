// The companion program's one door into the engine's search: a go command on a
// position, carried out as the UCI front end carries it out.
#pragma once

#include <cstdint>
#include <string>

#include "board/types.h"

struct GoResult {
    Move move;          // the bestmove as a move of the root, 0 if none
    int depth;          // depth of the last info line, 0 without one
    std::string score;  // score of the last info line ("cp 35", "mate 3"), empty without one
    uint64_t nodes;     // nodes of the whole search
    double seconds;     // wall-clock time of the whole search
};

// Searches root with the words of a go command ("go depth 8", "go movetime 500")
// from a fresh state (empty table, history and caches), so that a result depends
// on nothing searched before; standard input is not read and the search's info
// and bestmove lines are taken in, not printed.
GoResult searchAsGo(const Position& root, const std::string& goLine);

// Runs fn with standard output going to a temporary file; returns what it wrote
// (every byte also when fn prints no line end), or false when the file cannot be made.
bool captureOutput(void (*fn)(void*), void* arg, std::string& text);
