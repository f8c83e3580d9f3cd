// Shared test helpers: table set-up, positions from FEN, and a child-process
// engine driven over pipes as a GUI drives it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/settings.h"
#include "board/types.h"
#include "search/tt.h"

// Builds every process-wide table as start-up does (idempotent).
void initEngineTables();

// Position from a FEN with psq and phase computed, as a search root has them.
Position positionFromFen(const std::string& fen);

// A running engine (or tool) process with pipes on its three standard streams.
class ChildProcess {
public:
    ChildProcess(const std::string& path, const std::vector<std::string>& args = {},
                 const std::string& workDir = "");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void send(const std::string& line);  // writes line + "\n"
    void sendRaw(const std::string& text);
    void closeInput();
    // Next line of standard output without its line feed; false on timeout or end.
    bool readLine(std::string& line, double timeoutSeconds = 10.0);
    // Reads lines until one starts with prefix; returns every line read, that one last.
    std::vector<std::string> readUntil(const std::string& prefix, double timeoutSeconds = 10.0);
    // Waits for the process to end; returns its exit status (or -1 on timeout / signal).
    int wait(double timeoutSeconds = 10.0);
    // Everything read from standard error so far (drains what is available).
    std::string errorText();
    // Everything remaining on standard output until the process ends.
    std::string drainOutput(double timeoutSeconds = 10.0);
    int pid() const { return pid_; }

private:
    void pump(double timeoutSeconds);
    int pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    std::string outBuf_, errBuf_;
    bool outEof_ = false;
    int status_ = -2;
};

// What a run of vesk-tool printed, and its exit status.
struct ToolRun {
    std::string out, err;
    int status;
};
// Runs this build's vesk-tool with args, input on its standard input, to its end.
ToolRun runTool(const std::vector<std::string>& args, const std::string& input = "");

// Path of the engine binary of this build.
std::string enginePath();
// A fresh empty directory under the build tree.
std::string makeTempDir(const std::string& name);

// Sends the log to a temporary file for the length of a test.
class TempLogTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string logText();  // everything logged so far
    FILE* saved = nullptr;
};

// Puts a record back as it was when the guard was made.
template <class T>
struct Restore {
    explicit Restore(T& record) : ref(record), saved(record) {}
    ~Restore() { ref = saved; }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;
    T& ref;
    T saved;
};

// A private transposition table of the given size for the length of a test, with
// the settings and the pending-clear flag saved; all three are put back afterwards.
struct PrivateTable {
    explicit PrivateTable(int megabytes);
    ~PrivateTable();
    HashTable savedTable;
    Settings savedSettings;
    bool savedPending;
};
