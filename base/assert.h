// Internal consistency checks.
#pragma once

// Assertion naming module, line and function; stops the program.
[[noreturn]] void assertFailed(const char* expr, const char* module, int line, const char* func);
#define VESK_ASSERT(cond, module)                                     \
    do {                                                              \
        if (!(cond)) assertFailed(#cond, module, __LINE__, __func__); \
    } while (0)
