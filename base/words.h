// Word splitting, the command-word hash and lower-casing.
#pragma once

#include <cstdint>

constexpr int MAX_LINE = 29999;  // longest line read at once; longer ones are split

// Splits line in place at blanks, tabs, CR and LF; at most 4095 words, then a null entry.
int splitWords(char* line, char** list);
uint32_t stringHash(const char* word);
void lowerInPlace(char* text);
