// The setoption command: Hash, Ponder and personalityFile.
#include "uci/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "base/settings.h"
#include "base/words.h"
#include "eval/params.h"
#include "eval/personality.h"
#include "search/tt.h"

int ponderOption = 1;

constexpr int NAME_LIMIT = 31;     // longest name text, leading blank included
constexpr int VALUE_LIMIT = 511;   // longest value text, leading blank included
constexpr int MAX_HASH_MB = 4096;  // the maximum the uci reply announces

// Appends a blank and word to text (length *n), never beyond limit characters.
static void appendWord(char* text, int* n, int limit, const char* word) {
    if (*n < limit) text[(*n)++] = ' ';
    for (const char* p = word; *p && *n < limit; p++) text[(*n)++] = *p;
    text[*n] = 0;
}

int hashOptionMegabytes(const char* value) {
    long v = strtol(value, nullptr, 10);
    if (v < 0) return 0;
    return v > MAX_HASH_MB ? MAX_HASH_MB : int(v);
}

// Rebuilds (or turns off) the transposition table at settings.hashMegabytes.
static void setHashSize(int megabytes) {
    settings.hashMegabytes = megabytes;
    hashFree();
    if (megabytes > 0) {
        hashTable = hashInit(megabytes, &settings.hashMegabytes);
        if (hashTable.buckets) {
            hashClear();
            printf("info string Hash table size is now %d meg\n", settings.hashMegabytes);
            return;
        }
        settings.hashMegabytes = 0;  // hashInit has reported the refusal
    }
    printf("info string Hash tables turned OFF\n");
    logPrintf("Hash tables turned off\n");
}

// The personality file name from the raw line: what follows "value" and one
// separator of any kind, further blanks (not tabs) skipped, trailing CR and LF
// removed; false without "value".
static bool personalityPath(const char* raw, char* path, size_t capacity) {
    const char* p = strstr(raw, "value");
    if (!p) return false;
    p += 5;
    if (*p) p++;
    while (*p == ' ') p++;
    size_t n = strlen(p);
    while (n > 0 && (p[n - 1] == '\n' || p[n - 1] == '\r')) n--;
    if (n > capacity - 1) n = capacity - 1;
    memcpy(path, p, n);
    path[n] = 0;
    return true;
}

void setOptionCommand(char** words, int n, const char* raw) {
    // 1. Name and value texts; the keywords are recognised in lower case only.
    char name[NAME_LIMIT + 1] = "", value[VALUE_LIMIT + 1] = "";
    int nameLength = 0, valueLength = 0;
    enum { NONE, NAME, VALUE } mode = NONE;
    for (int i = 1; i < n; i++) {
        if (strcmp(words[i], "name") == 0)
            mode = NAME;
        else if (strcmp(words[i], "value") == 0)
            mode = VALUE;
        else if (mode == NAME)
            appendWord(name, &nameLength, NAME_LIMIT, words[i]);
        else if (mode == VALUE)
            appendWord(value, &valueLength, VALUE_LIMIT, words[i]);
    }
    lowerInPlace(name);
    lowerInPlace(value);
    const char* optionName = name[0] ? name + 1 : name;
    const char* optionValue = value[0] ? value + 1 : value;

    // 2. The option of that name.
    if (strcmp(optionName, "hash") == 0) {
        setHashSize(hashOptionMegabytes(optionValue));
    } else if (strcmp(optionName, "ponder") == 0) {
        ponderOption = strcmp(optionValue, "true") == 0;
        printf("ponder set %s\n", ponderOption ? "ON" : "OFF");
        logPrintf("Ponder set to %d\n", ponderOption);
    } else if (strcmp(optionName, "personalityfile") == 0) {
        static char path[MAX_LINE + 1];
        if (!personalityPath(raw, path, sizeof path)) {
            printf("info string personality file parse error\n");
        } else {
            // Scores stored under the old parameters are not valid any more.
            if (loadPersonality(path)) hashClear();
            printf("info string personality file = |%s|\n", path);
        }
    } else {
        printf("info string %s not recognized\n", optionName);
        logPrintf("option %s (value %s) not understood.\n", optionName, optionValue);
    }
    fflush(stdout);
}
