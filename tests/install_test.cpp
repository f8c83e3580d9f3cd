// Installation: cmake --install puts the engine, the bench and the tool into
// PREFIX/bin and the personality files into PREFIX/share/vesk, and the installed
// programs run from there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support.h"

namespace {

// A file that cannot be opened gives an empty string and no error, so a caller that compares two
// files must also check that one of them has text.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(InstallTest, InstalledProgramsRunFromThePrefix) {
    const std::string prefix = makeTempDir("install") + "/usr";
    // The single quotes keep a path containing spaces in one shell word, and only standard output
    // is discarded, so error messages of the install step still show up.
    const std::string command = std::string("'") + VESK_CMAKE_COMMAND + "' --install '" + VESK_BINARY_DIR +
                                "' --prefix '" + prefix + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    // If the path held no slash, rfind would give npos, and npos + 1 wraps to 0, which keeps the
    // whole name.
    const std::string engineName = enginePath().substr(enginePath().rfind('/') + 1);
    for (const std::string& program : {engineName, std::string("vesk-tool"), std::string("vesk-bench")})
        EXPECT_EQ(access((prefix + "/bin/" + program).c_str(), X_OK), 0) << program;
    const std::string personality = prefix + "/share/vesk/default.txt";
    const std::string shipped = fileText(std::string(VESK_SOURCE_DIR) + "/personalities/default.txt");
    // Without this check two unreadable files would both read as empty and compare equal below.
    EXPECT_FALSE(shipped.empty());
    EXPECT_EQ(fileText(personality), shipped);

    // The installed engine answers uci and loads the installed personality file.
    ChildProcess engine(prefix + "/bin/" + engineName);
    engine.send("uci");
    const std::vector<std::string> reply = engine.readUntil("uciok");
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(reply.back(), "uciok");
    // rfind with start position 0 can only match at the very beginning, so this is a starts-with
    // test.
    EXPECT_EQ(reply.front().rfind("id name Vesk", 0), 0u) << reply.front();
    engine.send("setoption name personalityFile value " + personality);
    const std::vector<std::string> loaded = engine.readUntil("info string personality file");
    ASSERT_GE(loaded.size(), 2u);
    EXPECT_EQ(loaded[0], "info string 43 parameters changed out of 43 total");
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);

    // 8902 is the well-known number of move sequences of length 3 from the starting position.
    ChildProcess tool(prefix + "/bin/vesk-tool", {"perft", "3"});
    std::string line;
    ASSERT_TRUE(tool.readLine(line));
    EXPECT_EQ(line, "8902");
    EXPECT_EQ(tool.wait(), 0);
}

}  // namespace
