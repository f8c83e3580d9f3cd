// Process-wide settings fixed by the command line at start-up (Hash also by setoption).
#pragma once

struct Settings {
    char log[520];      // log file name; empty means no log
    int cpu;            // non-zero: the clock measures process CPU time
    int omt;            // accepted and stored; nothing reads it
    int report;         // run the book report instead of the engine
    int help;           // print the usage text and end
    int hashMegabytes;  // transposition table size, 0 = no table
};

extern Settings settings;

// Restores the defaults (log empty, hashMegabytes 32, rest 0).
void resetSettings();
