// A go command on a position with its report lines captured.
#include "tools/tool/gosearch.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "base/clock.h"
#include "board/fen.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "gen/make.h"
#include "search/control.h"
#include "search/iterate.h"
#include "search/tt.h"
#include "tools/tool/san.h"
#include "uci/go.h"
#include "uci/uci.h"

namespace {

// Runs one search through the UCI go handler and reads the outcome back from the text it prints.
// searchAsGo resets the engine's shared state, then captureOutput points descriptor 1 at a
// temporary file while runGo works. The captured info and bestmove lines are then parsed into a
// GoResult. Because that state and descriptor 1 belong to the whole process, searches must run one
// after another.
struct GoCall {
    char line[128];
    char* words[4097];  // splitWords' limit and its closing null entry
    int n;
    Position root;
};

void runGo(void* arg) {
    GoCall* call = static_cast<GoCall*>(arg);
    goCommand(call->words, call->n, call->root);
}

}  // namespace

bool captureOutput(void (*fn)(void*), void* arg, std::string& text) {
    // Text already buffered has to leave before descriptor 1 is switched, or it would land in the
    // temporary file. The flush after fn is the counterpart: without it, fn's last output would go
    // to the restored descriptor.
    std::fflush(stdout);
    FILE* file = std::tmpfile();
    const int saved = file ? dup(1) : -1;
    if (saved < 0 || dup2(fileno(file), 1) < 0) {
        if (saved >= 0) close(saved);
        if (file) std::fclose(file);
        return false;
    }
    fn(arg);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    text.clear();
    std::rewind(file);
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    std::fclose(file);
    return true;
}

GoResult searchAsGo(const Position& root, const std::string& goLine) {
    // Input is not polled, nothing ponders, and every search starts afresh.
    control.pollInput = false;
    control.ponder = false;
    control.output = true;
    hashClearPending = true;
    clearEvalCache();
    clearPawnCache();

    GoCall call;
    call.root = root;
    std::snprintf(call.line, sizeof call.line, "%s", goLine.c_str());
    call.n = splitWords(call.line, call.words);
    // Counting from zero lets GoResult take nodeCount after the call as this search's total.
    nodeCount = 0;
    const double start = wallClock();
    std::string text;
    if (!captureOutput(runGo, &call, text)) {
        std::fprintf(stderr, "vesk-tool: no temporary file for the search's output\n");
        std::exit(1);
    }
    GoResult r{0, 0, "", nodeCount, wallClock() - start};

    // The last info line with a depth, and the bestmove line.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string w;
        words >> w;
        if (w == "bestmove") {
            words >> w;
            Move moves[LEGAL_MOVES_ROOM];
            // The bestmove text is compared with the text of each legal move of root; if none
            // matches, r.move stays 0.
            const int n = legalMoves(root, moves);
            for (int i = 0; i < n; ++i) {
                char mt[8];
                moveToText(moves[i], mt);
                if (w == mt) r.move = moves[i];
            }
        } else if (w == "info") {
            int depth = 0;
            std::string score;
            for (std::string key; words >> key;) {
                if (key == "depth") words >> depth;
                if (key == "score") {
                    std::string kind, value;
                    words >> kind >> value;
                    score = kind + " " + value;
                }
                if (key == "pv") break;
            }
            // Later lines overwrite earlier ones: "info depth 8 score cp 35" gives 8 and "cp 35".
            // A line without a positive depth changes nothing.
            if (depth > 0) {
                r.depth = depth;
                r.score = score;
            }
        }
    }
    return r;
}
