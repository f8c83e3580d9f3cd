// Command-line parsing by an option table, and the usage text.
#include "shell/cmdline.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// True when a equals b with letters compared through their lower-case forms.
static bool equalsIgnoringCase(const char* a, const char* b) {
    for (;; a++, b++) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
        if (!x) return true;
    }
}

// Decimal number at the start of text, 0 when there is none; clamped to int.
static int leadingInt(const char* text) {
    long v = strtol(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

// Copies text into a target of capacity bytes, cut so that it always fits.
static void copyText(char* target, size_t capacity, const char* text) {
    if (capacity == 0) return;
    size_t n = strlen(text);
    if (n > capacity - 1) n = capacity - 1;
    memcpy(target, text, n);
    target[n] = 0;
}

int parseOptions(int argc, char** argv, const CmdOption* table) {
    for (int i = 1; i < argc; i++) {
        // 1. A switch must begin with a dash.
        const char* arg = argv[i];
        if (arg[0] != '-') {
            fprintf(stderr, "Error in command line processing.  option expected at argument %d\n", i);
            return 1;
        }
        // 2. The first row of that name, case aside.
        const CmdOption* row = table;
        while (row->name[0] && !equalsIgnoringCase(row->name, arg + 1)) row++;
        if (!row->name[0]) {
            fprintf(stderr, "Error. option %s not found.\n", arg);
            return 1;
        }
        if (row->kind > CMD_FLAG || row->kind < CMD_NONE) {
            fprintf(stderr, "Error.  Do not understand command line switch.");
            return 1;
        }
        // 3. Flags and empty rows take no argument; the other kinds read the next one.
        if (row->kind == CMD_FLAG) {
            *static_cast<int*>(row->target) = 1;
            continue;
        }
        if (row->kind == CMD_NONE) continue;
        if (i + 1 >= argc) {
            fprintf(stderr, "Error.  No argument.\n");
            return 1;
        }
        const char* value = argv[++i];
        if (row->kind == CMD_TEXT && strlen(value) >= row->capacity) {
            // A cut text would name something else (another file for -log): none is taken.
            fprintf(stderr, "Argument of %s longer than %zu characters, not used.\n", arg,
                    row->capacity ? row->capacity - 1 : 0);
            copyText(static_cast<char*>(row->target), row->capacity, "");
        } else if (row->kind == CMD_TEXT)
            copyText(static_cast<char*>(row->target), row->capacity, value);
        else if (row->kind == CMD_INT)
            *static_cast<int*>(row->target) = leadingInt(value);
        else
            *static_cast<double*>(row->target) = strtod(value, nullptr);
    }
    return 0;
}

void printUsage(const char* programName) {
    fprintf(stderr, "\nusage: %s {options} \n\n", programName ? programName : "vesk");
    fprintf(stderr, "  -log FILE      log file name\n");
    fprintf(stderr, "  -cpu {0|1}     cpu time?\n");
    fprintf(stderr, "  -help          display this help message\n");
    fprintf(stderr, "  -lmr {1|0}     use late move reductions\n");
    fprintf(stderr, "  -ckq {1|0}     use checks in quies\n");
    fprintf(stderr, "  -nmp {1|0}     use null move pruning\n");
    fprintf(stderr, "\n");
}
