// The start-up sequence and the idle loop of the engine.
#pragma once

#include "shell/cmdline.h"

// The switches of the command line, closed by a row with an empty name.
extern const CmdOption commandLineOptions[];

// Clamps the search settings to their ranges (futilityDepth, lmpDepth, razor).
void enforceRanges();

// The whole program: start-up, then the UCI loop; returns the exit status of
// the help, report and command-line error paths.
int engineMain(int argc, char** argv);
