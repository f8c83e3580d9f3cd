// Shared test helpers.
#include "tests/support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/clock.h"
#include "base/log.h"
#include "board/attacks.h"
#include "board/fen.h"
#include "board/keys.h"
#include "eval/kpk.h"
#include "eval/tables.h"
#include "search/search.h"
#include "search/setup.h"
#include "uci/uci.h"

// Gives tests their engine set-up, a child process driven over pipes, temporary directories, a
// redirected log and a private hash table. ChildProcess is fed through sendRaw, and its reading is
// done in pump, which moves both output streams into buffers that readLine, drainOutput and
// errorText serve. The log and hash guards save process-wide globals first and put them back at
// the end. The function here sets its flag on the first call, so later calls return at once and
// the tables and search hook are set up once per process.
void initEngineTables() {
    static bool done = false;
    if (done) return;
    done = true;
    initTables();
    uciAttachSearch();
}

Position positionFromFen(const std::string& fen) {
    Position p{};
    readFen(p, fen.c_str());
    p.psq = fullPsq(p);
    p.phase = fullPhase(p);
    return p;
}

ChildProcess::ChildProcess(const std::string& path, const std::vector<std::string>& args,
                           const std::string& workDir) {
    int pin[2], pout[2], perr[2];
    if (pipe(pin) || pipe(pout) || pipe(perr)) return;
    // Writing to a child that has exited then fails with an error, which ends sendRaw, instead of
    // killing the test process.
    signal(SIGPIPE, SIG_IGN);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(pin[0], 0);
        dup2(pout[1], 1);
        dup2(perr[1], 2);
        close(pin[0]);
        close(pin[1]);
        close(pout[0]);
        close(pout[1]);
        close(perr[0]);
        close(perr[1]);
        // _exit skips static destructors; with exit, the forked copy of tempDirs would delete the
        // parent's directories. Status 127 marks a failed chdir or execv.
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    // The parent must drop its copies of the child's ends: while it held pout[1], read would never
    // report end of file and outEof_ would stay false.
    close(pin[0]);
    close(pout[1]);
    close(perr[1]);
    in_ = pin[1];
    out_ = pout[0];
    err_ = perr[0];
    // pump reads until nothing is left, so an empty pipe has to make read return -1 rather than
    // block.
    fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
    fcntl(err_, F_SETFL, fcntl(err_, F_GETFL) | O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
    // -2 means the child has not been reaped. Once wait has reaped it, the pid may belong to
    // another process and must not be killed.
    if (pid_ > 0 && status_ == -2) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
}

void ChildProcess::sendRaw(const std::string& text) {
    if (in_ < 0) return;
    size_t off = 0;
    while (off < text.size()) {
        ssize_t w = write(in_, text.data() + off, text.size() - off);
        if (w <= 0) {
            if (errno == EINTR) continue;
            return;
        }
        off += size_t(w);
    }
}

void ChildProcess::send(const std::string& line) { sendRaw(line + "\n"); }

void ChildProcess::closeInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
}

// Reads whatever is available on both output pipes, waiting up to timeout for something.
void ChildProcess::pump(double timeoutSeconds) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    // Truncates to whole milliseconds: 0.05 gives 50, while 0.0005 gives 0, which polls without
    // waiting.
    int ms = timeoutSeconds <= 0 ? 0 : int(timeoutSeconds * 1000);
    if (poll(fds, 2, ms) <= 0) return;
    char buf[65536];
    for (;;) {
        ssize_t r = read(out_, buf, sizeof buf);
        if (r > 0)
            outBuf_.append(buf, size_t(r));
        else {
            if (r == 0) outEof_ = true;
            break;
        }
    }
    for (;;) {
        ssize_t r = read(err_, buf, sizeof buf);
        if (r > 0)
            errBuf_.append(buf, size_t(r));
        else
            break;
    }
}

bool ChildProcess::readLine(std::string& line, double timeoutSeconds) {
    double end = wallClock() + timeoutSeconds;
    for (;;) {
        // The buffer is searched before end of file and the deadline are looked at, so lines
        // already received are returned even with no time left or after the child has ended. An
        // unfinished last line stays in outBuf_ for drainOutput.
        size_t nl = outBuf_.find('\n');
        if (nl != std::string::npos) {
            line = outBuf_.substr(0, nl);
            outBuf_.erase(0, nl + 1);
            return true;
        }
        if (outEof_) return false;
        double left = end - wallClock();
        if (left <= 0) return false;
        pump(left < 0.05 ? left : 0.05);
    }
}

std::vector<std::string> ChildProcess::readUntil(const std::string& prefix, double timeoutSeconds) {
    std::vector<std::string> lines;
    double end = wallClock() + timeoutSeconds;
    std::string line;
    // The lines share one deadline. On timeout the list may be empty or end in a line without the
    // prefix, so the caller has to check.
    while (readLine(line, end - wallClock())) {
        lines.push_back(line);
        if (line.compare(0, prefix.size(), prefix) == 0) break;
    }
    return lines;
}

int ChildProcess::wait(double timeoutSeconds) {
    if (status_ != -2) return status_;
    double end = wallClock() + timeoutSeconds;
    for (;;) {
        int st;
        pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            return status_;
        }
        if (wallClock() > end) return -1;
        // Keeps emptying the pipes, since a child blocked on a full one would never exit.
        pump(0.01);
    }
}

std::string ChildProcess::errorText() {
    pump(0);
    return errBuf_;
}

std::string ChildProcess::drainOutput(double timeoutSeconds) {
    double end = wallClock() + timeoutSeconds;
    while (!outEof_ && wallClock() < end) pump(0.05);
    std::string s = outBuf_;
    outBuf_.clear();
    return s;
}

std::string enginePath() { return VESK_ENGINE_PATH; }

namespace {
// The directories this test process made, removed with everything in them when it ends.
struct TempDirs {
    std::vector<std::string> dirs;
    ~TempDirs() {
        std::error_code ignored;
        for (const std::string& d : dirs) std::filesystem::remove_all(d, ignored);
    }
};
TempDirs tempDirs;
}  // namespace

std::string makeTempDir(const std::string& name) {
    // ctest runs each test in a process of its own, in parallel: the process id keeps
    // their directories apart, the counter those of one process.
    static int made = 0;
    std::string dir = std::string(VESK_BINARY_DIR) + "/testtmp/" + name + "-" + std::to_string(getpid()) +
                      "-" + std::to_string(++made);
    std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
    if (system(cmd.c_str()) != 0) return "";
    tempDirs.dirs.push_back(dir);
    return dir;
}

void TempLogTest::SetUp() {
    saved = logFile;
    logFile = tmpfile();
    ASSERT_NE(logFile, nullptr);
}

void TempLogTest::TearDown() {
    if (logFile) fclose(logFile);
    logFile = saved;
}

std::string TempLogTest::logText() {
    fflush(logFile);
    rewind(logFile);
    std::string text;
    for (int c; (c = fgetc(logFile)) != EOF;) text += char(c);
    return text;
}

PrivateTable::PrivateTable(int megabytes)
    : savedTable(hashTable), savedSettings(settings), savedPending(hashClearPending) {
    hashTable = hashInit(megabytes);
    settings.hashMegabytes = megabytes;
}

PrivateTable::~PrivateTable() {
    // Frees the private table, so it must come before hashTable is set back to the saved one.
    hashFree();
    hashTable = savedTable;
    settings = savedSettings;
    hashClearPending = savedPending;
}

ToolRun runTool(const std::vector<std::string>& args, const std::string& input) {
    ChildProcess tool(VESK_TOOL_PATH, args);
    tool.sendRaw(input);
    // Lets a tool that reads to end of input finish. Standard error is read last, so it includes
    // what the tool wrote up to its exit.
    tool.closeInput();
    ToolRun r;
    r.out = tool.drainOutput(300);
    r.status = tool.wait(300);
    r.err = tool.errorText();
    return r;
}
