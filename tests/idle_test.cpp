// The engine program between searches and at its end: an idle or holding
// engine uses no processor time, a GUI that stops listening ends the engine,
// and standard input is left in blocking mode at every exit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support.h"

namespace {

double wallClock() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return double(tv.tv_sec) + double(tv.tv_usec) * 1e-6;
}

// User plus system time of a process in seconds, from /proc (clock-tick resolution).
double processorTime(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    // After the command name: state is field 3, utime field 14, stime field 15.
    if (f.size() < 13) return -1;
    return double(std::stoull(f[11]) + std::stoull(f[12])) / double(sysconf(_SC_CLK_TCK));
}

// The engine with pipes of its own, so that the test can keep the read end of
// the engine's standard input (to see its file status flags after the engine has
// ended) and close the read end of its standard output (a GUI that went away).
// SIGPIPE is ignored in the engine, as it is in a child of a GUI that ignores it.
struct PipedEngine {
    explicit PipedEngine(const std::vector<std::string>& args = {}) {
        int in[2], out[2];
        if (pipe(in) || pipe(out)) return;
        signal(SIGPIPE, SIG_IGN);
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            const int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, 2);
            for (int fd : {in[0], in[1], out[0], out[1], devNull}) close(fd);
            std::string path = enginePath();
            std::vector<char*> argv{&path[0]};
            for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        inputRead = in[0];
        input = in[1];
        output = out[0];
        close(out[1]);
    }
    ~PipedEngine() {
        if (pid > 0 && !ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        for (int fd : {inputRead, input, output})
            if (fd >= 0) close(fd);
    }
    void send(const std::string& line) {
        const std::string text = line + "\n";
        if (write(input, text.data(), text.size()) != ssize_t(text.size())) ADD_FAILURE() << line;
    }
    // Reads standard output until a line starts with prefix; false on end or after 30 s.
    bool readUntil(const std::string& prefix) {
        std::string buffer;
        const double end = wallClock() + 30;
        for (char c; wallClock() < end && read(output, &c, 1) == 1;) {
            if (c != '\n') {
                buffer += c;
                continue;
            }
            if (buffer.rfind(prefix, 0) == 0) return true;
            buffer.clear();
        }
        return false;
    }
    void closeOutput() {
        close(output);
        output = -1;
    }
    void closeInput() {
        close(input);
        input = -1;
    }
    // Exit status, or -1 when the engine was still running after the given time or died by a signal.
    int wait(double seconds) {
        const double end = wallClock() + seconds;
        for (;;) {
            int st;
            if (waitpid(pid, &st, WNOHANG) == pid) {
                ended = true;
                return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            }
            if (wallClock() > end) return -1;
            usleep(10000);
        }
    }
    bool inputNonBlocking() const { return (fcntl(inputRead, F_GETFL) & O_NONBLOCK) != 0; }

    int pid = -1;
    int inputRead = -1, input = -1, output = -1;
    bool ended = false;
};

}  // namespace

// Left alone, the engine waits for input without using the processor: idle
// between commands, and holding the answer of an infinite or ponder search that
// has ended by itself (a mate found at once). It answers at once afterwards.
TEST(Idle, WaitingUsesNoProcessorTime) {
    const struct {
        const char* name;
        std::vector<const char*> commands;
        const char* release;
        const char* answer;
    } cases[] = {
        {"idle", {}, "isready", "readyok"},
        {"infinite hold",
         {"position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go infinite"},
         "stop",
         "bestmove a1a8"},
        {"ponder hold",
         {"position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go ponder wtime 1000 btime 1000"},
         "ponderhit",
         "bestmove a1a8"},
    };
    for (const auto& c : cases) {
        ChildProcess engine(enginePath());
        engine.send("isready");
        ASSERT_FALSE(engine.readUntil("readyok").empty()) << c.name;
        for (const char* command : c.commands) engine.send(command);
        // A search that ends by itself has written its last info line (score mate 1).
        if (!c.commands.empty()) {
            ASSERT_FALSE(engine.readUntil("info depth 1 ").empty()) << c.name;
        }
        usleep(100000);
        const double cpu0 = processorTime(engine.pid()), wall0 = wallClock();
        usleep(1500000);
        const double cpu = processorTime(engine.pid()) - cpu0, wall = wallClock() - wall0;
        ASSERT_GE(cpu0, 0) << c.name;
        // One clock tick (10 ms) at most over 1.5 s: under 1% of the wall time.
        EXPECT_LE(cpu, 0.01 * wall) << c.name << ": " << cpu << " s of processor time in " << wall << " s";
        engine.send(c.release);
        auto lines = engine.readUntil(c.answer, 5);
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_EQ(lines.back(), c.answer) << c.name;
        engine.send("quit");
        EXPECT_EQ(engine.wait(), 0) << c.name;
    }
}

// A GUI that has gone away cannot read the answers: the first failed write
// (EPIPE, with SIGPIPE ignored) stops the search, and the engine ends as at the
// end of input, also from a long timed search or an idle wait.
TEST(Idle, EngineEndsWhenNobodyListens) {
    const struct {
        const char* name;
        std::vector<const char*> commands;
        const char* first;  // output read before the GUI goes away
        const char* after;  // command sent after it has gone, empty for none
    } cases[] = {
        {"go depth 40", {"position startpos", "go depth 40"}, "info depth 1 ", ""},
        {"go wtime", {"position startpos", "go wtime 3600000 btime 3600000"}, "info depth 1 ", ""},
        {"go infinite", {"position startpos", "go infinite"}, "info depth 1 ", ""},
        {"idle", {"isready"}, "readyok", "isready"},
    };
    for (const auto& c : cases) {
        PipedEngine engine;
        ASSERT_GT(engine.pid, 0);
        for (const char* command : c.commands) engine.send(command);
        ASSERT_TRUE(engine.readUntil(c.first)) << c.name;
        engine.closeOutput();
        if (c.after[0]) engine.send(c.after);
        EXPECT_EQ(engine.wait(20), 0) << c.name << ": still running after the GUI went away";
        EXPECT_FALSE(engine.inputNonBlocking()) << c.name;
    }
}

// Standard input is switched to non-blocking reads while the engine runs and
// back to blocking mode at every exit: quit, end of input, a fatal position
// command, -help.
TEST(Idle, InputIsBlockingAgainAfterExit) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* command;  // nullptr: close the input instead
        int status;
    } cases[] = {
        {"quit", {}, "quit", 0},
        {"end of input", {}, nullptr, 0},
        {"fatal position", {}, "position", 1},
        {"help", {"-help"}, nullptr, 0},
    };
    for (const auto& c : cases) {
        PipedEngine engine(c.args);
        ASSERT_GT(engine.pid, 0);
        if (c.args.empty()) {
            engine.send("isready");
            ASSERT_TRUE(engine.readUntil("readyok")) << c.name;
            EXPECT_TRUE(engine.inputNonBlocking()) << c.name;
        }
        if (c.command)
            engine.send(c.command);
        else
            engine.closeInput();
        EXPECT_EQ(engine.wait(10), c.status) << c.name;
        EXPECT_FALSE(engine.inputNonBlocking()) << c.name;
    }
}
