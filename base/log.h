// The optional log file and its writer.
#pragma once

#include <cstdio>

extern FILE* logFile;  // open log stream, or null

// Formats (printf conventions) into at most 8191 characters, appends to the
// log and flushes it; does nothing without a log.
void logPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens name for reading and appending, unbuffered; on failure runs without a log.
void openLog(const char* name);
