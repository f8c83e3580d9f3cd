// vesk-tool selfplay: fast games of the engine against itself at a fixed depth,
// several processes at once, writing the quiet positions of each game with its
// result as training lines for the tuner.
//
// The engine keeps its state in process-wide tables, so each worker process
// plays one game at a time; the workers send their lines through pipes to the
// parent, which writes the file and reports progress. Game i is played from its
// own seed, so a run gives the same games whatever the number of workers.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/types.h"
#include "tools/tool/epd.h"
#include "tools/tool/tuner.h"

const char* const SYNOPSIS_SELFPLAY =
    "vesk-tool selfplay -out FILE [-games N] [-depth N] [-openings FILE] [-random N] "
    "[-concurrency N] [-seed N] [-maxplies N]";

namespace {

constexpr int GAME_SLOTS = 1100;    // positions of one game: opening, random plies, the game
constexpr int BALANCE_LIMIT = 200;  // centipawns: a start beyond this is drawn again
constexpr int BALANCE_TRIES = 20;   // starts drawn before one is taken as it is
constexpr int RESIGN_SCORE = 800;   // centipawns from white's view, both sides agreeing ...
constexpr int RESIGN_PLIES = 6;     // ... for this many plies in a row: a win
constexpr int DRAW_SCORE = 10;      // |score| at most this ...
constexpr int DRAW_PLIES = 16;      // ... for this many plies in a row ...
constexpr int DRAW_FROM_PLY = 80;   // ... from this ply of the game on: a draw
constexpr int HASH_MEGABYTES = 16;

struct SelfplayOptions {
    int64_t games = 100, depth = 6, random = 8, concurrency = 0, seed = 1, maxPlies = 400;
    std::string out, openings;
};

// Ways a game ends, in the order of the closing report.
enum GameEnd {
    END_MATE,
    END_STALEMATE,
    END_REPETITION,
    END_FIFTY,
    END_MATERIAL,
    END_RESIGN,
    END_DRAWN,
    END_LENGTH,
    END_KINDS
};
const char* const END_NAMES[END_KINDS] = {"mate",     "stalemate", "repetition", "fifty",
                                          "material", "resign",    "drawn",      "length"};

uint64_t splitMix(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// True when neither side has material enough to mate: bare kings, a single
// minor piece, or bishops only, all on squares of one colour.
bool insufficientMaterial(const Position& pos) {
    for (int k = 0; k < 2; ++k)
        if (pos.pieces[k][pawn] | pos.pieces[k][rook] | pos.pieces[k][queen]) return false;
    const Bitboard knights = pos.pieces[0][knight] | pos.pieces[1][knight];
    const Bitboard bishops = pos.pieces[0][bishop] | pos.pieces[1][bishop];
    const Bitboard minors = knights | bishops;
    if (!(minors & (minors - 1))) return true;
    constexpr Bitboard DARK = 0xaa55aa55aa55aa55ULL;
    return !knights && (!(bishops & DARK) || !(bishops & ~DARK));
}

// True when pos occurs for the third time since the last capture or pawn move.
bool thirdOccurrence(const Position* game, int n, int fifty) {
    int seen = 1;
    for (int i = n - 2; i >= 0 && i >= n - fifty; i -= 2)
        if (game[i].key == game[n].key && ++seen == 3) return true;
    return false;
}

struct GameRecord {
    int result = RESULT_DRAW;
    GameEnd end = END_LENGTH;
    int plies = 0;
    std::vector<std::string> lines;  // quiet positions, without the result
};

// Sets game[0..] up from a random opening and random plies; returns the index
// of the first position the engine plays from.
int setUpStart(Position* game, const std::vector<Position>& openings, const SelfplayOptions& o,
               uint64_t& rng) {
    int n = 0;
    for (int attempt = 0;; ++attempt) {
        game[0] = openings[splitMix(rng) % openings.size()];
        n = 0;
        bool stuck = false;
        for (int r = 0; r < o.random && !stuck; ++r) {
            const int legal = legalMoveCount(game[n]);
            if (legal == 0) {
                stuck = true;
                break;
            }
            playLegalMove(game[n], int(splitMix(rng) % uint64_t(legal)), game[n + 1]);
            ++n;
        }
        if (attempt + 1 >= BALANCE_TRIES) return n;
        if (stuck) continue;
        // A start that is already lost for one side teaches little.
        startGame();
        Position next;
        int score = 0;
        if (!searchAndPlay(game[n], int(o.depth), next, score)) continue;
        if (score >= -BALANCE_LIMIT && score <= BALANCE_LIMIT) return n;
    }
}

GameRecord playGame(const std::vector<Position>& openings, const SelfplayOptions& o, int64_t index) {
    static Position game[GAME_SLOTS];
    uint64_t rng = uint64_t(o.seed) * 0x2545f4914f6cdd1dULL + uint64_t(index) * 0x9e3779b97f4a7c15ULL;
    splitMix(rng);
    GameRecord g;
    const int first = setUpStart(game, openings, o, rng);
    startGame();

    int fifty = 0, resignRun = 0, resignSign = 0, drawRun = 0;
    for (int n = first;; ++n) {
        Position& pos = game[n];
        const int played = n - first;
        g.plies = played;
        if (n > first) fifty = resetsFiftyCount(pos) ? 0 : fifty + 1;

        // 1. The rules: mate, stalemate, repetition, fifty moves, material.
        const int legal = legalMoveCount(pos);
        if (legal == 0) {
            g.end = pos.inCheck ? END_MATE : END_STALEMATE;
            g.result = !pos.inCheck ? RESULT_DRAW : sideToMove(pos) == white ? RESULT_BLACK : RESULT_WHITE;
            break;
        }
        if (thirdOccurrence(game, n, fifty)) {
            g.end = END_REPETITION;
            break;
        }
        if (fifty >= 100) {
            g.end = END_FIFTY;
            break;
        }
        if (insufficientMaterial(pos)) {
            g.end = END_MATERIAL;
            break;
        }
        if (played >= o.maxPlies || n + 1 >= GAME_SLOTS) {
            g.end = END_LENGTH;
            break;
        }

        // 2. The engine's move and score.
        int score = 0;
        if (!searchAndPlay(pos, int(o.depth), game[n + 1], score)) {
            g.end = END_LENGTH;
            break;
        }
        const int whiteScore = sideToMove(pos) == white ? score : -score;
        if (score > -MATE_BAND && score < MATE_BAND && isQuiet(pos)) g.lines.push_back(epdOf(pos));

        // 3. Adjudication: a clear score held by both sides, or a long dead level.
        const int sign = whiteScore >= RESIGN_SCORE ? 1 : whiteScore <= -RESIGN_SCORE ? -1 : 0;
        resignRun = sign != 0 && sign == resignSign ? resignRun + 1 : sign != 0 ? 1 : 0;
        resignSign = sign;
        if (resignRun >= RESIGN_PLIES) {
            g.end = END_RESIGN;
            g.result = sign > 0 ? RESULT_WHITE : RESULT_BLACK;
            g.plies = played + 1;
            break;
        }
        drawRun = whiteScore >= -DRAW_SCORE && whiteScore <= DRAW_SCORE ? drawRun + 1 : 0;
        if (played >= DRAW_FROM_PLY && drawRun >= DRAW_PLIES) {
            g.end = END_DRAWN;
            g.plies = played + 1;
            break;
        }
    }
    return g;
}

// Plays games worker, worker + workers, ... and writes to fd one line per
// position, then "= RESULT END PLIES" per game.
void runWorker(int fd, int worker, int workers, const std::vector<Position>& openings,
               const SelfplayOptions& o) {
    FILE* out = fdopen(fd, "w");
    if (!out) _exit(1);
    prepareSearches(HASH_MEGABYTES);
    for (int64_t i = worker; i < o.games; i += workers) {
        const GameRecord g = playGame(openings, o, i);
        for (const std::string& line : g.lines)
            std::fprintf(out, "%s c9 \"%s\";\n", line.c_str(), RESULT_TEXT[g.result]);
        std::fprintf(out, "= %d %d %d\n", g.result, int(g.end), g.plies);
        if (std::fflush(out) != 0) _exit(1);
    }
    std::fclose(out);
    _exit(0);
}

struct Tally {
    int64_t games = 0, positions = 0, plies = 0;
    int64_t results[3] = {};
    int64_t ends[END_KINDS] = {};
};

void reportProgress(const Tally& t, const SelfplayOptions& o, double start, bool last) {
    const double seconds = secondsNow() - start;
    std::fprintf(stderr,
                 "selfplay: %s%lld of %lld games, %lld positions, white %lld draws %lld black %lld, "
                 "%.1f games/s\n",
                 last ? "done, " : "", (long long)t.games, (long long)o.games, (long long)t.positions,
                 (long long)t.results[RESULT_WHITE], (long long)t.results[RESULT_DRAW],
                 (long long)t.results[RESULT_BLACK], seconds > 0 ? double(t.games) / seconds : 0.0);
}

// Reads the opening file: one position per line (FEN or EPD; blank lines and
// lines starting with "#" skipped). Refused lines are reported by number.
bool readOpenings(const std::string& path, std::vector<Position>& openings, bool& refused) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) {
        std::fprintf(stderr, "vesk-tool: cannot read the opening file %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    std::string line;
    int number = 0;
    while (readTextLine(f, line)) {
        ++number;
        const size_t first = trimDataLine(line);
        if (first == std::string::npos) continue;
        // The four FEN fields; move counters and EPD operations after them are not needed.
        std::string fields, reason;
        size_t at = first;
        for (int i = 0; i < 4 && at != std::string::npos; ++i) {
            const size_t end = line.find_first_of(" \t;", at);
            fields += (i ? " " : "") + line.substr(at, end == std::string::npos ? end : end - at);
            at = end == std::string::npos ? end : line.find_first_not_of(" \t", end);
        }
        Position pos;
        if (!readPosition(fields, pos, reason)) {
            std::fprintf(stderr, "vesk-tool: %s line %d: %s\n", path.c_str(), number, reason.c_str());
            refused = true;
            continue;
        }
        openings.push_back(pos);
    }
    std::fclose(f);
    if (openings.empty()) {
        std::fprintf(stderr, "vesk-tool: no usable position in %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int runSelfplay(int argc, char** argv) {
    SelfplayOptions o;
    for (int i = 2; i < argc; i += 2) {
        const std::string name = argv[i];
        if (i + 1 >= argc) return tunerUsage(name + " needs a value", SYNOPSIS_SELFPLAY);
        const char* value = argv[i + 1];
        struct Whole {
            const char* name;
            int64_t* field;
            int64_t low, high;
        };
        const Whole wholes[] = {
            {"-games", &o.games, 1, 100000000},    {"-depth", &o.depth, 1, 30},
            {"-random", &o.random, 0, 40},         {"-concurrency", &o.concurrency, 1, 256},
            {"-seed", &o.seed, 0, INT64_MAX / 10}, {"-maxplies", &o.maxPlies, 1, 1000}};
        bool known = false;
        for (const Whole& w : wholes) {
            if (name != w.name) continue;
            known = true;
            if (!parseWhole(value, w.low, w.high, *w.field))
                return tunerUsage(name + " \"" + value + "\" is not a whole number from " +
                                      std::to_string(w.low) + " to " + std::to_string(w.high),
                                  SYNOPSIS_SELFPLAY);
        }
        if (name == "-out") {
            o.out = value;
        } else if (name == "-openings") {
            o.openings = value;
        } else if (!known) {
            return tunerUsage("unknown option \"" + name + "\"", SYNOPSIS_SELFPLAY);
        }
    }
    if (o.out.empty()) return tunerUsage("-out FILE missing", SYNOPSIS_SELFPLAY);
    if (o.concurrency == 0) o.concurrency = processorCount();
    if (o.concurrency > o.games) o.concurrency = o.games;

    // 1. Openings (the start position without a file) and the output file.
    std::vector<Position> openings;
    bool refused = false;
    if (o.openings.empty()) {
        Position pos;
        std::string reason;
        readPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", pos, reason);
        openings.push_back(pos);
    } else if (!readOpenings(o.openings, openings, refused)) {
        return EXIT_TUNER_REFUSED;
    }
    FILE* out = std::fopen(o.out.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "vesk-tool: cannot write %s: %s\n", o.out.c_str(), std::strerror(errno));
        return EXIT_TUNER_REFUSED;
    }
    std::fflush(stdout);
    std::fflush(stderr);

    // 2. The workers, each with a pipe back.
    const int workers = int(o.concurrency);
    std::vector<int> fds(size_t(workers), -1);
    std::vector<pid_t> pids(size_t(workers), -1);
    for (int w = 0; w < workers; ++w) {
        int p[2];
        if (pipe(p) != 0) {
            std::fprintf(stderr, "vesk-tool: cannot create a pipe: %s\n", std::strerror(errno));
            return EXIT_TUNER_REFUSED;
        }
        const pid_t pid = fork();
        if (pid < 0) {
            std::fprintf(stderr, "vesk-tool: cannot start a worker: %s\n", std::strerror(errno));
            return EXIT_TUNER_REFUSED;
        }
        if (pid == 0) {
            close(p[0]);
            for (int v = 0; v < w; ++v) close(fds[size_t(v)]);
            runWorker(p[1], w, workers, openings, o);
        }
        close(p[1]);
        fds[size_t(w)] = p[0];
        pids[size_t(w)] = pid;
    }

    // 3. Lines from the workers: positions into the file, game records counted.
    Tally t;
    const double start = secondsNow();
    double lastReport = start;
    std::vector<std::string> partial(static_cast<size_t>(workers));
    int open = workers;
    while (open > 0) {
        std::vector<pollfd> wait;
        for (int w = 0; w < workers; ++w)
            if (fds[size_t(w)] >= 0) wait.push_back({fds[size_t(w)], POLLIN, 0});
        if (poll(wait.data(), nfds_t(wait.size()), 1000) < 0 && errno != EINTR) break;
        for (const pollfd& p : wait) {
            if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            int w = 0;
            while (fds[size_t(w)] != p.fd) ++w;
            char buffer[65536];
            const ssize_t got = read(p.fd, buffer, sizeof buffer);
            if (got <= 0) {
                close(p.fd);
                fds[size_t(w)] = -1;
                --open;
                continue;
            }
            std::string& text = partial[size_t(w)];
            text.append(buffer, size_t(got));
            size_t begin = 0;
            for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
                if (text[begin] != '=') {
                    std::fwrite(text.data() + begin, 1, end + 1 - begin, out);
                    ++t.positions;
                    continue;
                }
                int result = 0, end_kind = 0, plies = 0;
                if (std::sscanf(text.c_str() + begin, "= %d %d %d", &result, &end_kind, &plies) == 3 &&
                    result >= 0 && result < 3 && end_kind >= 0 && end_kind < END_KINDS) {
                    ++t.games;
                    ++t.results[result];
                    ++t.ends[end_kind];
                    t.plies += plies;
                }
            }
            text.erase(0, begin);
        }
        if (secondsNow() - lastReport >= 2.0) {
            lastReport = secondsNow();
            reportProgress(t, o, start, false);
        }
    }

    // 4. The workers' ends and the closing report.
    bool failed = false;
    for (pid_t pid : pids) {
        int status = 0;
        if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = true;
    }
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "vesk-tool: cannot write %s: %s\n", o.out.c_str(), std::strerror(errno));
        failed = true;
    }
    reportProgress(t, o, start, true);
    std::fprintf(stderr,
                 "selfplay: %.1f plies a game; ends:", t.games ? double(t.plies) / double(t.games) : 0.0);
    for (int e = 0; e < END_KINDS; ++e) std::fprintf(stderr, " %s %lld", END_NAMES[e], (long long)t.ends[e]);
    std::fprintf(stderr, "\n");
    if (failed || t.games != o.games) {
        std::fprintf(stderr, "vesk-tool: a worker failed; %lld of %lld games written\n", (long long)t.games,
                     (long long)o.games);
        return EXIT_TUNER_REFUSED;
    }
    std::printf("%lld positions from %lld games written to %s\n", (long long)t.positions, (long long)t.games,
                o.out.c_str());
    return refused ? EXIT_TUNER_REFUSED : 0;
}
