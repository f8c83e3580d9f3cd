// vesk-tool tune: fits the 43 evaluation parameters to game results. Over the
// quiet positions of a data file it minimises the mean squared difference
// between each game's result (1, 0.5, 0 for white) and the logistic function
// 1 / (1 + 10^(-K * e / 400)) of the static evaluation e in centipawns from
// white's view. K is fitted first, to the starting parameters, and then held;
// the parameters are improved by coordinate steps, each half (middle game, end
// game) of each parameter on its own, keeping a step only when it lowers the error.
//
// The evaluation runs in worker processes, one per processor: the engine's
// tables are process-wide, so each worker holds its share of the positions
// (parsed once, before the workers start), rebuilds its tables for every trial
// set of parameters the parent sends through a pipe, and sends back its sum of
// squared errors. The sums are fixed-point integers, so the total, and with it
// every decision of the tuner, is the same whatever the number of workers.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/packed.h"
#include "eval/personality.h"
#include "tools/tool/epd.h"
#include "tools/tool/tuner.h"

const char* const SYNOPSIS_TUNE =
    "vesk-tool tune DATA [-start FILE] [-iterations N] [-out FILE] [-threads N]";

namespace {

constexpr int MAX_REPORTED = 20;            // refused data lines reported one by one
constexpr double FIXED_ONE = 4294967296.0;  // squared errors in units of 2^-32
constexpr int COORDINATES = 2 * PARAM_COUNT;

struct Request {
    int32_t op;  // OP_ERROR or OP_QUIT
    int32_t unused;
    double k;
    PackedScore params[PARAM_COUNT];
};
constexpr int32_t OP_QUIT = 0, OP_ERROR = 1;
static_assert(sizeof(Request) <= PIPE_BUF, "a request is written at once");

struct Data {
    std::vector<Position> positions;
    std::vector<uint8_t> results;  // RESULT_BLACK, RESULT_DRAW, RESULT_WHITE
};

struct Worker {
    pid_t pid;
    int toWorker, fromWorker;
};

bool readFull(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = read(fd, p, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        size -= size_t(got);
    }
    return true;
}

bool writeFull(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = write(fd, p, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        size -= size_t(put);
    }
    return true;
}

double expected(double k, int eval) { return 1.0 / (1.0 + std::pow(10.0, -k * eval / 400.0)); }

// Serves requests for positions [begin, end) until told to stop. The
// evaluations are kept while the parameters stay the same (the fit of K).
[[noreturn]] void serve(const Data& data, size_t begin, size_t end, int in, int out) {
    std::vector<Position> positions(data.positions.begin() + long(begin), data.positions.begin() + long(end));
    std::vector<int> evals(end - begin);
    PackedScore current[PARAM_COUNT];
    bool evaluated = false;
    Request r;
    while (readFull(in, &r, sizeof r) && r.op == OP_ERROR) {
        if (!evaluated || std::memcmp(current, r.params, sizeof current) != 0) {
            installParams(r.params);
            for (size_t i = 0; i < positions.size(); ++i) evals[i] = whiteEvaluation(positions[i]);
            std::memcpy(current, r.params, sizeof current);
            evaluated = true;
        }
        uint64_t sum = 0;
        for (size_t i = 0; i < positions.size(); ++i) {
            const double d = data.results[begin + i] * 0.5 - expected(r.k, evals[i]);
            sum += uint64_t(std::llround(d * d * FIXED_ONE));
        }
        if (!writeFull(out, &sum, sizeof sum)) break;
    }
    _exit(0);
}

class Pool {
public:
    Pool(const Data& data, int count) : total(data.positions.size()) {
        std::fflush(stdout);
        std::fflush(stderr);
        for (int w = 0; w < count; ++w) {
            const size_t begin = total * size_t(w) / size_t(count);
            const size_t end = total * size_t(w + 1) / size_t(count);
            int down[2], up[2];
            if (pipe(down) != 0 || pipe(up) != 0) return;
            const pid_t pid = fork();
            if (pid < 0) return;
            if (pid == 0) {
                close(down[1]);
                close(up[0]);
                for (const Worker& other : workers) {
                    close(other.toWorker);
                    close(other.fromWorker);
                }
                serve(data, begin, end, down[0], up[1]);
            }
            close(down[0]);
            close(up[1]);
            workers.push_back({pid, down[1], up[0]});
        }
        ready = true;
    }

    ~Pool() {
        Request quit{};
        quit.op = OP_QUIT;
        for (const Worker& w : workers) {
            writeFull(w.toWorker, &quit, sizeof quit);
            close(w.toWorker);
            close(w.fromWorker);
        }
        for (const Worker& w : workers) waitpid(w.pid, nullptr, 0);
    }

    bool started() const { return ready; }
    int size() const { return int(workers.size()); }

    // Mean squared error of params with constant k; negative when a worker failed.
    double error(const PackedScore* params, double k) {
        Request r{};
        r.op = OP_ERROR;
        r.k = k;
        std::memcpy(r.params, params, sizeof r.params);
        for (const Worker& w : workers)
            if (!writeFull(w.toWorker, &r, sizeof r)) return -1;
        uint64_t sum = 0;
        for (const Worker& w : workers) {
            uint64_t part = 0;
            if (!readFull(w.fromWorker, &part, sizeof part)) return -1;
            sum += part;
        }
        ++trials;
        return double(sum) / FIXED_ONE / double(total);
    }

    int64_t trials = 0;

private:
    std::vector<Worker> workers;
    size_t total;
    bool ready = false;
};

// Reads every training line of path; refused lines are reported by number.
bool readData(const std::string& path, Data& data, int64_t& refused) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) {
        std::fprintf(stderr, "vesk-tool: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    std::string line, fen, reason;
    int64_t number = 0;
    while (readTextLine(f, line)) {
        ++number;
        const size_t first = trimDataLine(line);
        if (first == std::string::npos) continue;
        int result = 0;
        Position pos;
        if (!parseDataLine(line, fen, result, reason) || !readPosition(fen, pos, reason)) {
            if (++refused <= MAX_REPORTED)
                std::fprintf(stderr, "vesk-tool: %s line %lld: %s\n", path.c_str(), (long long)number,
                             reason.c_str());
            continue;
        }
        data.positions.push_back(pos);
        data.results.push_back(uint8_t(result));
    }
    std::fclose(f);
    if (refused > MAX_REPORTED)
        std::fprintf(stderr, "vesk-tool: %s: %lld further lines refused\n", path.c_str(),
                     (long long)(refused - MAX_REPORTED));
    return true;
}

// Smallest change worth trying for a parameter: 1 for the multipliers and
// slopes (the tables scale them up), 5 millipawns for the values.
int unitOf(int param) {
    switch (param) {
        case P_NMOB:
        case P_BMOB:
        case P_RMOB:
        case P_QMOB:
        case P_KPPDIST:
        case P_NTABM:
        case P_BTABM:
        case P_RTABM:
        case P_QTABM:
        case P_KTABM:
        case P_KSAREA:
        case P_KSDEFM:
        case P_KSATTM:
        case P_PTABM:
            return 1;
        default:
            return 5;
    }
}

int halfOf(const PackedScore* params, int c) { return c & 1 ? egOf(params[c / 2]) : mgOf(params[c / 2]); }

void setHalf(PackedScore* params, int c, int value) {
    const PackedScore p = params[c / 2];
    params[c / 2] = c & 1 ? pack(mgOf(p), value) : pack(value, egOf(p));
}

int roundToUnit(int value, int unit) { return std::max(unit, (value + unit / 2) / unit * unit); }

// K minimising the error of params, by golden-section search on [0, 10].
double fitK(Pool& pool, const PackedScore* params, double& error) {
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    double a = 0.0, b = 10.0;
    double x1 = b - g * (b - a), x2 = a + g * (b - a);
    double e1 = pool.error(params, x1), e2 = pool.error(params, x2);
    for (int i = 0; i < 60 && e1 >= 0 && e2 >= 0; ++i) {
        if (e1 <= e2) {
            b = x2;
            x2 = x1;
            e2 = e1;
            x1 = b - g * (b - a);
            e1 = pool.error(params, x1);
        } else {
            a = x1;
            x1 = x2;
            e1 = e2;
            x2 = a + g * (b - a);
            e2 = pool.error(params, x2);
        }
    }
    const double k = (a + b) / 2.0;
    error = e1 < 0 || e2 < 0 ? -1 : pool.error(params, k);
    return k;
}

std::string describe(const std::string& dataPath, size_t positions, double k, double before, double after,
                     int iterations) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "Tuned by vesk-tool tune from %s: %zu positions, K %.4f,\n"
                  "mean squared error %.7f before, %.7f after %d iterations.",
                  dataPath.c_str(), positions, k, before, after, iterations);
    return text;
}

}  // namespace

int runTune(int argc, char** argv) {
    // 1. Command line.
    if (argc < 3 || argv[2][0] == '-') return tunerUsage("DATA missing", SYNOPSIS_TUNE);
    const std::string dataPath = argv[2];
    std::string startPath, outPath = "tuned.txt";
    int64_t iterations = 10, threads = processorCount();
    bool kept[PARAM_COUNT] = {};
    for (int i = 3; i < argc; i += 2) {
        const std::string name = argv[i];
        if (i + 1 >= argc) return tunerUsage(name + " needs a value", SYNOPSIS_TUNE);
        const char* value = argv[i + 1];
        if (name == "-start") {
            startPath = value;
        } else if (name == "-out") {
            outPath = value;
        } else if (name == "-iterations") {
            if (!parseWhole(value, 0, 100000, iterations))
                return tunerUsage(
                    "-iterations \"" + std::string(value) + "\" is not a whole number from 0 to 100000",
                    SYNOPSIS_TUNE);
        } else if (name == "-keep") {
            // Parameters held at their starting values, named as in a personality file.
            std::string names = value;
            for (size_t at = 0; at <= names.size();) {
                size_t end = names.find(',', at);
                if (end == std::string::npos) end = names.size();
                const std::string one = names.substr(at, end - at);
                int index = 0;
                while (index < PARAM_COUNT && one != paramNames[index]) ++index;
                if (index == PARAM_COUNT)
                    return tunerUsage("-keep: \"" + one + "\" is not a parameter name", SYNOPSIS_TUNE);
                kept[index] = true;
                at = end + 1;
            }
        } else if (name == "-threads") {
            if (!parseWhole(value, 1, 256, threads))
                return tunerUsage(
                    "-threads \"" + std::string(value) + "\" is not a whole number from 1 to 256",
                    SYNOPSIS_TUNE);
        } else {
            return tunerUsage("unknown option \"" + name + "\"", SYNOPSIS_TUNE);
        }
    }

    // 2. Starting parameters: the defaults or a personality file, read by the engine's loader.
    PackedScore params[PARAM_COUNT];
    std::memcpy(params, defaultParams, sizeof params);
    if (!startPath.empty()) {
        struct stat st;
        FILE* f = stat(startPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)
                      ? std::fopen(startPath.c_str(), "r")
                      : nullptr;
        if (!f) {
            std::fprintf(stderr, "vesk-tool: cannot read the personality file %s\n", startPath.c_str());
            return EXIT_TUNER_REFUSED;
        }
        std::fclose(f);
        loadPersonality(startPath.c_str());
        std::memcpy(params, evalParams, sizeof params);
    }

    // 3. The data, parsed once before the workers start.
    Data data;
    int64_t refused = 0;
    if (!readData(dataPath, data, refused)) return EXIT_TUNER_REFUSED;
    int64_t counts[3] = {};
    for (uint8_t r : data.results) ++counts[r];
    std::printf("data: %zu positions (1-0: %lld, 1/2-1/2: %lld, 0-1: %lld), %lld lines refused\n",
                data.positions.size(), (long long)counts[RESULT_WHITE], (long long)counts[RESULT_DRAW],
                (long long)counts[RESULT_BLACK], (long long)refused);
    if (data.positions.empty()) {
        std::fprintf(stderr, "vesk-tool: no positions to tune on in %s\n", dataPath.c_str());
        return EXIT_TUNER_REFUSED;
    }
    if (threads > int64_t(data.positions.size())) threads = int64_t(data.positions.size());

    signal(SIGPIPE, SIG_IGN);
    Pool pool(data, int(threads));
    if (!pool.started()) {
        std::fprintf(stderr, "vesk-tool: cannot start the workers: %s\n", std::strerror(errno));
        return EXIT_TUNER_REFUSED;
    }
    const auto workerFailed = [] {
        std::fprintf(stderr, "vesk-tool: a worker process failed\n");
        return EXIT_TUNER_REFUSED;
    };

    // 4. K for the starting parameters.
    const double start = secondsNow();
    double error = 0;
    const double k = fitK(pool, params, error);
    if (error < 0) return workerFailed();
    const double before = error;
    std::printf("K %.4f, %d workers\n", k, pool.size());
    std::printf("iteration 0: error %.7f\n", error);
    std::fflush(stdout);

    // 5. Coordinate steps: for each half of each parameter try +step, then -step;
    //    a step that helps no way is halved, down to the parameter's unit.
    int step[COORDINATES];
    for (int c = 0; c < COORDINATES; ++c) {
        const int unit = unitOf(c / 2), v = std::abs(halfOf(params, c));
        step[c] = v == 0 ? 4 * unit : roundToUnit(v / 16, unit);
    }
    int done = 0;
    for (int it = 1; it <= iterations; ++it) {
        int changed = 0;
        bool smallest = true;
        double lastReport = secondsNow();
        for (int c = 0; c < COORDINATES; ++c) {
            if (kept[c / 2]) continue;
            const int unit = unitOf(c / 2), v = halfOf(params, c);
            bool improved = false;
            for (int sign : {1, -1}) {
                PackedScore trial[PARAM_COUNT];
                std::memcpy(trial, params, sizeof trial);
                setHalf(trial, c, v + sign * step[c]);
                const double e = pool.error(trial, k);
                if (e < 0) return workerFailed();
                if (e < error) {
                    error = e;
                    std::memcpy(params, trial, sizeof params);
                    improved = true;
                    break;
                }
            }
            if (improved) {
                ++changed;
            } else {
                step[c] = step[c] / 2 < unit ? unit : roundToUnit(step[c] / 2, unit);
            }
            if (step[c] > unit) smallest = false;
            if (secondsNow() - lastReport >= 2.0) {
                lastReport = secondsNow();
                std::fprintf(stderr, "tune: iteration %d, %d of %d values tried (%s %s), error %.7f\n", it,
                             c + 1, COORDINATES, paramNames[c / 2], c & 1 ? "eg" : "mg", error);
            }
        }
        done = it;
        std::printf("iteration %d: error %.7f, %d of %d values changed\n", it, error, changed, COORDINATES);
        std::fprintf(stderr, "tune: iteration %d done, %lld trials, %.0f s\n", it, (long long)pool.trials,
                     secondsNow() - start);
        std::fflush(stdout);
        if (!writePersonality(outPath, params,
                              describe(dataPath, data.positions.size(), k, before, error, it)))
            return EXIT_TUNER_REFUSED;
        if (changed == 0 && smallest) {
            std::printf("converged: no step of the smallest size lowers the error\n");
            break;
        }
    }

    // 6. The personality file (also written after every iteration).
    if (!writePersonality(outPath, params, describe(dataPath, data.positions.size(), k, before, error, done)))
        return EXIT_TUNER_REFUSED;
    std::printf("error %.7f -> %.7f after %d iterations; personality written to %s\n", before, error, done,
                outPath.c_str());
    return refused ? EXIT_TUNER_REFUSED : 0;
}
