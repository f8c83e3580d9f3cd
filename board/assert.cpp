// Failure report of the internal consistency checks.
#include <cstdio>
#include <cstdlib>

#include "board/types.h"

void assertFailed(const char* expr, const char* module, int line, const char* func) {
    fprintf(stderr, "Assertion failed: %s, module %s, line %d, function %s\n", expr, module, line, func);
    fflush(stderr);
    abort();
}
