// STUB: replaced by the log writer.
#include "shell/log.h"
FILE* logFile;
void logPrintf(const char*, ...) {}
void openLog(const char*) {}
