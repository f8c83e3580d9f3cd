// Failure report of the internal consistency checks.
#include "base/assert.h"

#include <cstdio>
#include <cstdlib>

void assertFailed(const char* expr, const char* module, int line, const char* func) {
    fprintf(stderr, "Assertion failed: %s, module %s, line %d, function %s\n", expr, module, line, func);
    fflush(stderr);
    abort();
}
