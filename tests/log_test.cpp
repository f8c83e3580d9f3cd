// The log writer and the clock.
#include "base/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/clock.h"
#include "tests/support.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Opens a log in a fresh directory and closes it again afterwards.
class LogFile : public testing::Test {
protected:
    void SetUp() override {
        dir = makeTempDir("log_test");
        path = dir + "/engine.log";
    }
    void TearDown() override {
        if (logFile) fclose(logFile);
        logFile = nullptr;
    }
    std::string dir, path;
};

}  // namespace

TEST_F(LogFile, AppendsAfterExistingContent) {
    std::ofstream(path) << "previous run\n";
    openLog(path.c_str());
    ASSERT_NE(logFile, nullptr);
    logPrintf("uci -> %s\n", "isready\n");
    logPrintf("Ponder set to %d\n", 1);
    EXPECT_EQ(readFile(path), "previous run\nuci -> isready\n\nPonder set to 1\n");
}

TEST_F(LogFile, LongMessageIsCutTo8191Characters) {
    openLog(path.c_str());
    ASSERT_NE(logFile, nullptr);
    std::string big(29999, 'x');
    logPrintf("uci -> %s\n", big.c_str());
    std::string text = readFile(path);
    EXPECT_EQ(text.size(), 8191u);
    EXPECT_EQ(text.substr(0, 7), "uci -> ");
}

TEST_F(LogFile, UnopenableNameLeavesNoLog) {
    openLog((dir + "/missing/dir/engine.log").c_str());
    EXPECT_EQ(logFile, nullptr);
    logPrintf("nothing %d\n", 1);  // must be harmless
    EXPECT_EQ(readFile(path), "");
}

// The engine started with a log name longer than its setting holds says so in one line and
// runs without a log: no file of any other name (such as the name cut short) appears. A
// name that fits is opened as given.
TEST_F(LogFile, EngineRefusesALogNameItCannotHold) {
    std::string deep = dir;
    while (deep.size() < 500) {
        deep += "/" + std::string(60, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    }
    const std::string tooLong = deep + "/" + std::string(100, 'n') + ".log";
    const std::string fits = deep.substr(0, deep.rfind('/')) + "/engine.log";
    ASSERT_GT(tooLong.size(), sizeof settings.log);
    ASSERT_LT(fits.size(), sizeof settings.log);
    for (const std::string& name : {tooLong, fits}) {
        ChildProcess engine(enginePath(), {"-log", name});
        engine.send("uci");
        engine.readUntil("uciok");
        engine.send("quit");
        EXPECT_EQ(engine.wait(), 0);
        const std::string err = engine.errorText();
        const bool refused =
            err.find("Argument of -log longer than 519 characters, not used.\n") != std::string::npos;
        EXPECT_EQ(refused, name == tooLong) << err;
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (!entry.is_directory()) files.push_back(entry.path().string());
    ASSERT_EQ(files.size(), 1u) << files.back();
    EXPECT_EQ(files[0], fits);
    EXPECT_NE(readFile(fits).find("uci -> uci\n"), std::string::npos);
}

TEST(Clock, WallClockInMilliseconds) {
    timeval tv;
    gettimeofday(&tv, nullptr);
    double before = tv.tv_sec + tv.tv_usec * 1e-6;
    double r = readClock(0);
    EXPECT_NEAR(r, before, 0.5);
    EXPECT_NEAR(r * 1000, std::round(r * 1000), 1e-3);
    // A millisecond later the reading has moved on by whole milliseconds.
    usleep(1000);
    double later = readClock(0);
    EXPECT_GE(std::round((later - r) * 1000), 1.0);
    EXPECT_NEAR((later - r) * 1000, std::round((later - r) * 1000), 1e-3);
}

// Sleeping advances the wall clock but not the process CPU clock.
TEST(Clock, CpuClockIgnoresSleep) {
    double wall0 = readClock(0), cpu0 = readClock(1);
    usleep(100000);
    double wall1 = readClock(0), cpu1 = readClock(1);
    EXPECT_GE(wall1 - wall0, 0.09);
    EXPECT_LT(cpu1 - cpu0, 0.05);
    EXPECT_GE(cpu1, cpu0);
    EXPECT_NEAR(cpu1 * 1000, std::round(cpu1 * 1000), 1e-3);
}
