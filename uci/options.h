// The setoption command: Hash, Ponder and personalityFile.
#pragma once

extern int ponderOption;

// Megabytes of a Hash value: its leading decimal number, 0 when there is none
// or it is negative, at most 4096 (the maximum the uci reply announces).
int hashOptionMegabytes(const char* value);

// words: the split command line (n words); raw: copy of the line as read.
void setOptionCommand(char** words, int n, const char* raw);
