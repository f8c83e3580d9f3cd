// Companion program for engine testers: perft and divide counts, the static
// evaluation and the exchange value of positions given as FEN, read exactly as
// the engine reads them.
#include <sys/time.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/clock.h"
#include "board/attacks.h"
#include "board/fen.h"
#include "board/keys.h"
#include "eval/evaluate.h"
#include "eval/kpk.h"
#include "eval/pawns.h"
#include "eval/tables.h"
#include "gen/legal.h"
#include "gen/make.h"
#include "gen/movegen.h"
#include "gen/see.h"
#include "search/search.h"
#include "search/setup.h"
#include "tools/tool/suite.h"
#include "tools/tool/tuner.h"

namespace {

constexpr int EXIT_REFUSED = 1;  // some input was refused
constexpr int EXIT_USAGE = 2;    // bad command line
constexpr int MAX_DEPTH = 30;
constexpr int FEN_COPY = 254;  // readFen reads no further

// Synopsis of each command, for the one-line command-line errors.
const char* const SYNOPSIS_ANY =
    "vesk-tool perft|divide DEPTH [FEN], eval [FEN]..., see [FEN] MOVE, epd FILE [switches], "
    "selfplay -out FILE ..., tune DATA ..., help";
const char* const SYNOPSIS_PERFT = "vesk-tool perft DEPTH [FEN]";
const char* const SYNOPSIS_DIVIDE = "vesk-tool divide DEPTH [FEN]";
const char* const SYNOPSIS_SEE = "vesk-tool see [FEN] MOVE";

const char* const USAGE =
    "usage: vesk-tool perft DEPTH [FEN]\n"
    "       vesk-tool divide DEPTH [FEN]\n"
    "       vesk-tool eval [FEN]...\n"
    "       vesk-tool see [FEN] MOVE\n"
    "       vesk-tool epd FILE [-depth N | -movetime MS] [-hash MB] [-personality FILE]\n"
    "       vesk-tool selfplay -out FILE [-games N] [-depth N] [-openings FILE] [-random N]\n"
    "                          [-concurrency N] [-seed N] [-maxplies N]\n"
    "       vesk-tool tune DATA [-start FILE] [-iterations N] [-out FILE] [-threads N]\n"
    "                      [-keep NAME,...]\n"
    "\n"
    "  perft   number of legal move sequences of DEPTH plies (0-30), every promotion counted\n"
    "  divide  that number below each legal root move (\"e2e4: 20\"), then \"total: N\" (DEPTH 1-30)\n"
    "  eval    static evaluation in centipawns for the side to move, one line per position,\n"
    "          each from empty caches; without FEN arguments one FEN per line of standard input\n"
    "          (blank lines skipped)\n"
    "  see     exchange value in pawns of MOVE (coordinate notation, e.g. e4d5 or e7e8q), a\n"
    "          legal move of the position, for the side to move\n"
    "  epd     searches each position of an EPD test suite as the engine's \"go depth N\" or\n"
    "          \"go movetime MS\" does (default -movetime 1000), each from an empty table of\n"
    "          -hash MB (0-4096, default 32), with the personality FILE if given; prints per\n"
    "          position its id, the move found (SAN), the expected moves (bm: one of them is\n"
    "          solved, am: none of them), solved or unsolved, depth, score, nodes and time,\n"
    "          then \"solved N of M\" with the total nodes and time; progress on standard\n"
    "          error. A line that cannot be read, or names a move not legal in its position,\n"
    "          is reported on standard error with its line number and skipped\n"
    "\n"
    "For perft and divide the FEN is every word after DEPTH, for see every word before MOVE,\n"
    "quoted as one argument or not; without them the start position is used. For eval each\n"
    "argument is one FEN: quote it. Time and speed go to standard error.\n"
    "A FEN the engine would refuse (a side to move other than w or b, a missing or extra\n"
    "king, more material than a game can reach, the side not to move in check) is reported\n"
    "on standard error and skipped, as is a MOVE that is not a legal move of its position.\n"
    "Exit status: 0 done, 1 an input refused, 2 bad command line (a malformed MOVE included).\n"
    "\n";

// Text as it is echoed in a message: control characters shown as '?', so that
// every message stays on one line.
std::string printable(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if ((unsigned char)c < 0x20 || c == 0x7f) c = '?';
    return out;
}

// One line naming what is wrong with the command line and the command's synopsis.
int badCommandLine(const std::string& problem, const char* synopsis) {
    std::fprintf(stderr, "vesk-tool: %s; usage: %s\n", printable(problem).c_str(), synopsis);
    return EXIT_USAGE;
}

// Builds every table as the engine's start-up does.
// True when readFen accepts the side-to-move field of text (it ends the process
// on any other); it reads the character after the first space of its cut copy.
bool sideFieldValid(const char* text) {
    if (!*text) return true;  // the start position
    const size_t len = strnlen(text, FEN_COPY);
    const char* space = static_cast<const char*>(std::memchr(text, ' ', len));
    if (!space || space + 1 >= text + len) return false;
    return space[1] == 'w' || space[1] == 'b';
}

// Sets pos up from text as a search root (psq and phase computed); on refusal
// writes the error line and returns false.
bool setUp(const std::string& text, Position& pos) {
    const char* reason = nullptr;
    if (!sideFieldValid(text.c_str())) {
        reason = "the side to move is not w or b";
    } else {
        pos = Position{};
        readFen(pos, text.c_str());
        reason = unsafePositionReason(pos);
        if (!*reason) reason = nullptr;
    }
    if (reason) {
        std::fprintf(stderr, "vesk-tool: refused FEN \"%s\": %s\n", printable(text).c_str(), reason);
        return false;
    }
    pos.psq = fullPsq(pos);
    pos.phase = fullPhase(pos);
    return true;
}

std::string joinWords(char** words, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        if (i) s += ' ';
        s += words[i];
    }
    return s;
}

// DEPTH argument, decimal digits only, in [low, MAX_DEPTH]; -1 when it is not one.
int parseDepth(const char* text, int low) {
    int d = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return -1;
        d = d * 10 + (*c - '0');
        if (d > MAX_DEPTH) return -1;
    }
    return *text && d >= low ? d : -1;
}

void reportSpeed(uint64_t nodes, double start) {
    const double seconds = wallClock() - start;
    std::fprintf(stderr, "time %.3f s, %.0f nodes per second\n", seconds,
                 seconds > 0 ? double(nodes) / seconds : 0.0);
}

// perft / divide DEPTH [FEN]
int runPerft(int argc, char** argv, bool divide) {
    const char* synopsis = divide ? SYNOPSIS_DIVIDE : SYNOPSIS_PERFT;
    const int low = divide ? 1 : 0;
    if (argc < 3) return badCommandLine("DEPTH missing", synopsis);
    const int depth = parseDepth(argv[2], low);
    if (depth < 0)
        return badCommandLine("DEPTH \"" + std::string(argv[2]) + "\" is not a whole number from " +
                                  std::to_string(low) + " to " + std::to_string(MAX_DEPTH),
                              synopsis);
    Position pos;
    if (!setUp(joinWords(argv + 3, argc - 3), pos)) return EXIT_REFUSED;

    const double start = wallClock();
    uint64_t total = 0;
    if (!divide) {
        total = perft(pos, depth);
        std::printf("%" PRIu64 "\n", total);
    } else {
        Move moves[MAX_MOVES * 4];
        const int n = genAllMoves(pos, moves);
        Position child;
        for (int i = 0; i < n; ++i) {
            if (!makeLegal(pos, child, moves[i])) continue;
            const uint64_t count = perft(child, depth - 1);
            char text[8];
            moveToText(moves[i], text);
            std::printf("%s: %" PRIu64 "\n", text, count);
            total += count;
        }
        std::printf("total: %" PRIu64 "\n", total);
    }
    std::fflush(stdout);
    reportSpeed(total, start);
    return 0;
}

// One evaluation line; false when the FEN was refused.
bool evalOne(const std::string& fen) {
    Position pos;
    if (!setUp(fen, pos)) return false;
    clearPawnCache();
    clearEvalCache();
    std::printf("%d\n", evaluate(pos));
    std::fflush(stdout);
    return true;
}

// The next line of standard input without its line end; false at the end.
bool readLine(std::string& line) {
    line.clear();
    int c;
    while ((c = std::getchar()) != EOF && c != '\n') line += char(c);
    if (c == EOF && line.empty()) return false;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return true;
}

// eval [FEN]...
int runEval(int argc, char** argv) {
    bool refused = false;
    if (argc > 2) {
        for (int i = 2; i < argc; ++i) refused |= !evalOne(argv[i]);
    } else {
        std::string line;
        while (readLine(line)) {
            const size_t first = line.find_first_not_of(" \t");
            if (first == std::string::npos) continue;
            refused |= !evalOne(line.substr(first));
        }
    }
    return refused ? EXIT_REFUSED : 0;
}

// True when text has the form of a move in coordinate notation: from and to
// squares, then an optional promotion letter (any case).
bool moveShaped(const char* text) {
    const size_t len = std::strlen(text);
    if (len != 4 && len != 5) return false;
    for (int i = 0; i < 4; i += 2) {
        const char file = char(std::tolower((unsigned char)text[i]));
        if (file < 'a' || file > 'h' || text[i + 1] < '1' || text[i + 1] > '8') return false;
    }
    return len == 4 || std::strchr("qnrb", std::tolower((unsigned char)text[4])) != nullptr;
}

// see [FEN] MOVE
int runSee(int argc, char** argv) {
    if (argc < 3) return badCommandLine("MOVE missing", SYNOPSIS_SEE);
    const char* wanted = argv[argc - 1];
    if (!moveShaped(wanted))
        return badCommandLine(
            "MOVE \"" + std::string(wanted) + "\" is not a move in coordinate notation (e2e4, e7e8q)",
            SYNOPSIS_SEE);
    Position pos;
    if (!setUp(joinWords(argv + 2, argc - 3), pos)) return EXIT_REFUSED;
    Move moves[MAX_MOVES * 4];
    const int n = genAllMoves(pos, moves);
    for (int i = 0; i < n; ++i) {
        char text[8];
        moveToText(moves[i], text);
        int j = 0;
        while (text[j] && char(std::tolower((unsigned char)wanted[j])) == text[j]) ++j;
        if (text[j] || wanted[j]) continue;
        // The full list is pseudo-legal: a move leaving its own king attacked is refused.
        Position child;
        if (!makeLegal(pos, child, moves[i])) break;
        std::printf("%d\n", see(pos, moves[i], 0));
        return 0;
    }
    std::fprintf(stderr, "vesk-tool: \"%s\" is not a legal move of this position\n", wanted);
    return EXIT_REFUSED;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return badCommandLine("no command", SYNOPSIS_ANY);
    const std::string command = argv[1];
    if (command == "help" || command == "-h" || command == "--help") {
        std::fputs(USAGE, stdout);
        std::fputs(USAGE_TUNER, stdout);
        return 0;
    }
    initTables();
    if (command == "perft") return runPerft(argc, argv, false);
    if (command == "divide") return runPerft(argc, argv, true);
    if (command == "eval") return runEval(argc, argv);
    if (command == "see") return runSee(argc, argv);
    if (command == "epd") return runEpd(argc, argv);
    if (command == "selfplay") return runSelfplay(argc, argv);
    if (command == "tune") return runTune(argc, argv);
    return badCommandLine("unknown command \"" + command + "\"", SYNOPSIS_ANY);
}
