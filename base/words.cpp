// Word splitting, the command-word hash and lower-casing.
#include "base/words.h"

// Splits a line by writing zero bytes into it, so list entries point into the caller's buffer, and
// hashes or lower-cases single words.
int splitWords(char* line, char** list) {
    int n = 0;
    char* p = line;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') p++;
        if (!*p || n == 4095) break;
        list[n++] = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') p++;
        if (!*p) break;
        *p++ = 0;
    }
    list[n] = nullptr;
    return n;
}

uint32_t stringHash(const char* word) {
    uint32_t h = 5381;
    // Sign extension keeps hashes of bytes above 127 independent of the platform's char
    // signedness.
    for (const char* p = word; *p; p++) h = h * 33 + uint32_t(int32_t(static_cast<signed char>(*p)));
    return h;
}

void lowerInPlace(char* text) {
    for (char* p = text; *p; p++)
        if (*p >= 'A' && *p <= 'Z') *p = char(*p - 'A' + 'a');
}
