// Test suites: each EPD position searched as a go command would search it, one
// report line per position and a closing score; progress on standard error.
#include "tools/tool/suite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/settings.h"
#include "eval/personality.h"
#include "search/tt.h"
#include "tools/tool/epd.h"
#include "tools/tool/gosearch.h"
#include "tools/tool/san.h"

namespace {

// Runs a file of EPD positions through the engine's search and prints one verdict per position,
// then a total. The command line is checked completely before any file is opened. The whole suite
// is then read into memory, the personality and hash table are set up, and each record is searched
// with the same go command text. Report lines go to standard output, while progress and errors go
// to standard error, so the results can be redirected cleanly. Settings, table and personality are
// process-wide engine state and must be in place before the first search.
const char* const SYNOPSIS_EPD =
    "vesk-tool epd FILE [-depth N | -movetime MS] [-hash MB] [-personality FILE]";

constexpr int EXIT_REFUSED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int MAX_DEPTH = 99;            // go depth 100 would be an infinite search
constexpr long MAX_MOVETIME = 86400000;  // a day, in milliseconds
constexpr int MAX_HASH_MB = 4096;
constexpr int DEFAULT_MOVETIME = 1000;
constexpr int DEFAULT_HASH_MB = 32;

// Text as it is echoed in a message: control characters shown as '?', so that
// every message stays on one line.
std::string printable(std::string text) {
    for (char& c : text)
        if ((unsigned char)c < 0x20 || c == 0x7f) c = '?';
    return text;
}

// Hands back the usage status so that callers can report a problem and leave in one return
// statement.
int badCommandLine(const std::string& problem) {
    std::fprintf(stderr, "vesk-tool: %s; usage: %s\n", printable(problem).c_str(), SYNOPSIS_EPD);
    return EXIT_USAGE;
}

// Decimal number in [low, high], or -1.
long parseNumber(const char* text, long low, long high) {
    long v = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return -1;
        v = v * 10 + (*c - '0');
        // Checking inside the loop keeps v small enough that the next multiplication cannot
        // overflow, however long the text. With high 99, "100" passes through 1 and 10 and is
        // rejected on reaching 100.
        if (v > high) return -1;
    }
    // Empty text skips the loop and ends here as -1, as does a value below low, such as "0" for
    // -depth.
    return *text && v >= low ? v : -1;
}

// A depth or movetime of 0 means not given, which works because both switches accept only values
// from 1. The strings point into argv and are not owned.
struct SuiteOptions {
    const char* file = nullptr;
    int depth = 0;
    long movetime = 0;
    int hash = DEFAULT_HASH_MB;
    const char* personality = nullptr;
};

// Reads the command line into o; returns 0 or the status of its error.
int readOptions(int argc, char** argv, SuiteOptions& o) {
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool takesValue = a == "-depth" || a == "-movetime" || a == "-hash" || a == "-personality";
        if (takesValue && i + 1 >= argc) return badCommandLine(a + " needs a value");
        // The next argument is consumed whatever it looks like, so "-depth -hash" fails as a bad
        // depth instead of being read as two switches.
        const char* v = takesValue ? argv[++i] : nullptr;
        if (a == "-depth") {
            o.depth = int(parseNumber(v, 1, MAX_DEPTH));
            if (o.depth < 0)
                return badCommandLine("-depth \"" + std::string(v) + "\" is not a whole number from 1 to 99");
        } else if (a == "-movetime") {
            o.movetime = parseNumber(v, 1, MAX_MOVETIME);
            if (o.movetime < 0)
                return badCommandLine("-movetime \"" + std::string(v) +
                                      "\" is not a number of milliseconds from 1 to " +
                                      std::to_string(MAX_MOVETIME));
        } else if (a == "-hash") {
            o.hash = int(parseNumber(v, 0, MAX_HASH_MB));
            if (o.hash < 0)
                return badCommandLine("-hash \"" + std::string(v) + "\" is not a size from 0 to 4096 MB");
        } else if (a == "-personality") {
            o.personality = v;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" is too short to count as a switch and is taken as the FILE name.
            return badCommandLine("unknown switch \"" + a + "\"");
        } else if (o.file) {
            return badCommandLine("more than one FILE");
        } else {
            // The argv pointer is stored, not a.c_str(), because a is destroyed at the end of each
            // pass.
            o.file = argv[i];
        }
    }
    if (!o.file) return badCommandLine("FILE missing");
    if (o.depth && o.movetime) return badCommandLine("-depth and -movetime together");
    if (!o.depth && !o.movetime) o.movetime = DEFAULT_MOVETIME;
    return 0;
}

// Adapts loadPersonality to the callback with a void pointer that captureOutput takes; the const
// cast away by the caller is restored here.
void loadPersonalityQuietly(void* path) { loadPersonality(static_cast<const char*>(path)); }

// Installs the personality of path; its report goes to standard error. False
// (with a message) when the file is not a readable regular file.
bool installPersonality(const char* path) {
    struct stat st;
    // The file type is tested before opening, since fopen can succeed on a directory and can block
    // on a named pipe.
    FILE* probe = stat(path, &st) == 0 && S_ISREG(st.st_mode) ? std::fopen(path, "r") : nullptr;
    if (!probe) {
        std::fprintf(stderr, "vesk-tool: personality file \"%s\" is not a readable file\n",
                     printable(path).c_str());
        return false;
    }
    std::fclose(probe);
    std::string report;
    // If the output cannot be captured, the personality is still loaded, by a direct call.
    if (!captureOutput(loadPersonalityQuietly, const_cast<char*>(path), report)) loadPersonality(path);
    const std::string prefix = "info string ";
    if (report.compare(0, prefix.size(), prefix) == 0) report.erase(0, prefix.size());
    std::fprintf(stderr, "vesk-tool: personality %s: %s", path, report.c_str());
    return true;
}

// A refused line: "vesk-tool: FILE:LINE: fault", control characters shown as '?'.
void reportRefused(const char* file, int line, const std::string& fault) {
    std::fprintf(stderr, "vesk-tool: %s:%d: %s\n", printable(file).c_str(), line, printable(fault).c_str());
}

std::string joined(const char* opcode, const std::vector<std::string>& moves) {
    // An empty list gives empty text without the opcode; otherwise "bm" with Nf3 and e4 gives "bm
    // Nf3 e4".
    if (moves.empty()) return "";
    std::string s = opcode;
    for (const std::string& m : moves) s += " " + m;
    return s;
}

bool contains(const std::vector<Move>& moves, Move m) {
    for (Move x : moves)
        if (x == m) return true;
    return false;
}

}  // namespace

int runEpd(int argc, char** argv) {
    SuiteOptions o;
    if (const int status = readOptions(argc, argv, o)) return status;

    // 1. Every line of the file first, so that faults show at once and progress knows the total.
    FILE* in = std::fopen(o.file, "r");
    if (!in) {
        std::fprintf(stderr, "vesk-tool: cannot read \"%s\"\n", printable(o.file).c_str());
        return EXIT_USAGE;
    }
    std::vector<EpdRecord> records;
    int refused = 0, number = 0;
    std::string line;
    while (readTextLine(in, line)) {
        ++number;
        EpdRecord rec;
        std::string fault;
        const EpdLineKind kind = readEpdLine(line, rec, fault);
        if (kind == EPD_REFUSED) {
            reportRefused(o.file, number, fault);
            ++refused;
        } else if (kind == EPD_RECORD) {
            rec.id = rec.id.empty() ? "line " + std::to_string(number) : printable(rec.id);
            records.push_back(rec);
        }
    }
    std::fclose(in);

    // 2. Table and personality.
    if (o.personality && !installPersonality(o.personality)) return EXIT_USAGE;
    settings.hashMegabytes = o.hash;
    // The old table is released before the new one is requested, so the two never need memory
    // together. With -hash 0 no new table is allocated.
    hashFree();
    if (o.hash > 0) {
        hashTable = hashInit(o.hash);
        if (!hashTable.buckets) {
            std::fprintf(stderr, "vesk-tool: no memory for a %d MB table\n", o.hash);
            return EXIT_USAGE;
        }
    }

    // 3. The searches, one report line each.
    const std::string go =
        o.depth ? "go depth " + std::to_string(o.depth) : "go movetime " + std::to_string(o.movetime);
    const bool terminal = isatty(2);
    const int total = int(records.size());
    int solved = 0;
    uint64_t nodes = 0;
    double seconds = 0;
    for (int i = 0; i < total; ++i) {
        const EpdRecord& rec = records[i];
        // On a terminal, each progress message returns to the start of the line and erases the
        // previous one; in a log, each gets its own line.
        std::fprintf(stderr, "%sposition %d of %d (%s), %d solved so far%s", terminal ? "\r\033[K" : "",
                     i + 1, total, rec.id.c_str(), solved, terminal ? "" : "\n");
        const GoResult r = searchAsGo(rec.pos, go);
        // Without a move the position is unsolved. An empty bm list accepts whatever move is not
        // in am; when both lists are present, the move must be in bm and outside am.
        const bool ok = r.move && (rec.bm.empty() || contains(rec.bm, r.move)) && !contains(rec.am, r.move);
        solved += ok;
        nodes += r.nodes;
        seconds += r.seconds;
        std::string expected = joined("bm", rec.bmText);
        const std::string avoid = joined("am", rec.amText);
        // With both opcodes the avoided moves come first, as in "am Qxb2 bm Nf3".
        if (!avoid.empty()) expected = avoid + (expected.empty() ? "" : " " + expected);
        std::printf("%s found %s expected %s %s depth %d score %s nodes %" PRIu64 " time %.3f s\n",
                    rec.id.c_str(), r.move ? sanOf(rec.pos, r.move).c_str() : "none", expected.c_str(),
                    ok ? "solved" : "unsolved", r.depth, r.score.empty() ? "none" : r.score.c_str(), r.nodes,
                    r.seconds);
        // Flushing here makes each result visible at once even when standard output is a pipe or
        // file, which would otherwise be buffered.
        std::fflush(stdout);
    }
    // Erases the last progress message, which has no newline, so the score starts on an empty
    // line.
    if (terminal && total) std::fputs("\r\033[K", stderr);

    // 4. The score.
    std::printf("solved %d of %d, nodes %" PRIu64 ", time %.3f s", solved, total, nodes, seconds);
    if (refused) std::printf(", %d line%s refused", refused, refused == 1 ? "" : "s");
    std::printf("\n");
    std::fflush(stdout);
    // Unsolved positions do not affect the status; a single refused line does, even if every
    // position was solved.
    return refused ? EXIT_REFUSED : 0;
}
