// The personality file loader.
#include "eval/personality.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "base/words.h"
#include "board/packed.h"
#include "eval/evaluate.h"
#include "eval/params.h"

namespace {

// Leading decimal integer of a word (optional sign, then digits), wrapped to 31 bits.
int32_t readValue(const char* word) {
    bool negative = *word == '-';
    if (*word == '-' || *word == '+') word++;
    uint32_t v = 0;
    for (; *word >= '0' && *word <= '9'; word++) v = v * 10 + uint32_t(*word - '0');
    if (negative) v = 0 - v;
    return int32_t(v & 0x7fffffffu);
}

// Index of the parameter called name (exact match), or -1.
int findParam(const char* name) {
    for (int i = 0; i < PARAM_COUNT; i++)
        if (std::strcmp(name, paramNames[i]) == 0) return i;
    return -1;
}

// True for the option value "<empty>" in any mix of cases.
bool isEmptyName(const char* path) {
    const char* empty = "<empty>";
    for (; *empty; path++, empty++) {
        char c = *path;
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != *empty) return false;
    }
    return *path == 0;
}

void reportUnreadable(const char* path) {
    std::printf("info string personalityFile %s cannot be read as a file.\n", path);
    std::fflush(stdout);
}

}  // namespace

bool fileExists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}

bool loadPersonality(const char* path) {
    // 1. No file named: nothing to do.
    if (!path || !*path || isEmptyName(path)) return false;

    // 2. Missing file: the parameters keep their values.
    if (!fileExists(path)) {
        std::printf("info string personalityFile %s does not exist.\n", path);
        std::fflush(stdout);
        return false;
    }

    // 3. Only a readable regular file replaces the parameters (a folder opens but
    //    cannot be read; a pipe could block).
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        reportUnreadable(path);
        return false;
    }
    FILE* file = std::fopen(path, "r");
    if (!file) {
        reportUnreadable(path);
        return false;
    }

    // 4. A file defines the whole personality: every parameter it does not name is 0.
    PackedScore loaded[PARAM_COUNT] = {};
    int changed = 0;

    // 5. Parameter lines: exactly three words, a known name, two values. Long
    //    lines are read in pieces of 1022 characters, each taken as a line.
    char line[1023];
    char* words[4096];
    while (std::fgets(line, sizeof line, file)) {
        if (line[0] == '#') continue;
        if (splitWords(line, words) != 3 || words[0][0] == '#') continue;
        int index = findParam(words[0]);
        if (index < 0) continue;
        loaded[index] = pack(readValue(words[1]), readValue(words[2]));
        changed++;
    }

    // 6. A read error leaves the current personality in force.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        reportUnreadable(path);
        return false;
    }

    // 7. Report, install and rebuild the tables (which empties the caches).
    std::printf("info string %d parameters changed out of %d total\n", changed, PARAM_COUNT);
    std::fflush(stdout);
    for (int i = 0; i < PARAM_COUNT; i++) evalParams[i] = loaded[i];
    buildEvalTables();
    return true;
}
