// The setoption command: Hash, Ponder and personalityFile.
#pragma once

extern int ponderOption;

// words: the split command line (n words); raw: copy of the line as read.
void setOptionCommand(char** words, int n, const char* raw);
