// The epd command: runs a test suite of EPD positions through the engine's search.
#pragma once

// vesk-tool epd FILE [-depth N | -movetime MS] [-hash MB] [-personality FILE];
// argv[1] is "epd". Returns the exit status: 0 every line read, 1 a line refused,
// 2 bad command line or a file that cannot be read.
int runEpd(int argc, char** argv);
