// The optional log file: opened once at start-up, written by logPrintf.
#include "base/log.h"

#include <cstdarg>

FILE* logFile = nullptr;

void logPrintf(const char* format, ...) {
    if (!logFile) return;
    char text[8192];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fputs(text, logFile);
    fflush(logFile);
}

void openLog(const char* name) {
    logFile = fopen(name, "a+");
    if (logFile) setbuf(logFile, nullptr);
}
