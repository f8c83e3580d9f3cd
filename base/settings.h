// Process-wide settings fixed by the command line at start-up (Hash also by setoption).
#pragma once

struct Settings {
    char log[520];      // log file name; empty means no log
    int cpu;            // non-zero: the clock measures process CPU time
    int omt;            // accepted and stored; nothing reads it
    int razor;          // razoring depth limit in half plies, 0 = off, at most 8
    int report;         // run the book report instead of the engine
    int hd1;            // move-count limit at depth 2-3
    int hd2;            // move-count limit at depth 4-5
    int help;           // print the usage text and end
    int hashMegabytes;  // transposition table size, 0 = no table
};

extern Settings settings;

// Restores the defaults (log empty, hd1 10, hd2 14, hashMegabytes 32, rest 0).
void resetSettings();
