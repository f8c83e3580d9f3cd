// Command-line parser, its messages, the usage text, the range enforcement and
// the reduction table of start-up.
#include "shell/cmdline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/settings.h"
#include "search/search.h"
#include "shell/startup.h"
#include "tests/support.h"

namespace {

// Runs parseOptions over the engine's table; returns the result, stderr in *err.
int parseArgs(const std::vector<std::string>& args, std::string* err = nullptr,
              const CmdOption* table = commandLineOptions) {
    // "vesk" takes the program-name slot argv[0], so the first real argument is number 1, as the
    // messages count: in {"-cpu", "1", "word"} the word is argument 3.
    std::vector<std::string> storage = {"vesk"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers go into the strings' own buffers, so they are taken once storage has its final
    // size; adding a string later could leave them dangling.
    for (auto& s : storage) argv.push_back(&s[0]);
    argv.push_back(nullptr);
    testing::internal::CaptureStderr();
    int r = parseOptions(int(storage.size()), argv.data(), table);
    // Fetching the text also ends the capture, so it happens even when err is null; a capture left
    // open would break the next one.
    std::string text = testing::internal::GetCapturedStderr();
    if (err) *err = text;
    return r;
}

// Both settings records at their defaults.
void resetAllSettings() {
    resetSettings();
    resetSearchSettings();
}

class CmdLine : public testing::Test {
protected:
    void SetUp() override { resetAllSettings(); }
    // Members are constructed before SetUp runs, so both Restore objects are handed the records
    // before resetAllSettings changes them.
    Restore<Settings> keepSettings{settings};
    Restore<SearchSettings> keepSearchSettings{searchSettings};
};

}  // namespace

TEST_F(CmdLine, ErrorsNameTheArgument) {
    // An option name must match in full: -omtx does not pass for -omt, nor --log for -log. -report
    // takes no value, so the word after it is read as the next option. A missing value is an error
    // even after a good pair such as -cpu 1.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"-log"}, "Error.  No argument.\n"},
        {{"-cpu", "1", "-razor"}, "Error.  No argument.\n"},
        {{"vesk.log"}, "Error in command line processing.  option expected at argument 1\n"},
        {{"-cpu", "1", "word"}, "Error in command line processing.  option expected at argument 3\n"},
        {{"-lmr", "1"}, "Error. option -lmr not found.\n"},
        {{"-ckq", "0"}, "Error. option -ckq not found.\n"},
        {{"-nmp", "1"}, "Error. option -nmp not found.\n"},
        {{"--log", "x"}, "Error. option --log not found.\n"},
        {{"-"}, "Error. option - not found.\n"},
        {{"-report", "-omtx", "3"}, "Error. option -omtx not found.\n"},
    };
    for (auto& c : cases) {
        resetAllSettings();
        std::string err;
        EXPECT_EQ(parseArgs(c.args, &err), 1) << c.message;
        EXPECT_EQ(err, c.message);
    }
}

TEST_F(CmdLine, ValuesReachTheirSettings) {
    // The {} row gives the defaults. Numbers are read as far as their digits go, so "5x" gives 5
    // and "abc" gives 0; one too large for int stops at 2147483647. -LOG and -Log both mean -log,
    // and the last value given stands.
    struct Case {
        std::vector<std::string> args;
        const char* log;
        int cpu, omt, razor, report, hd1, hd2, help;
    } cases[] = {
        {{}, "", 0, 0, 0, 0, 10, 14, 0},
        {{"-razor", "abc"}, "", 0, 0, 0, 0, 10, 14, 0},
        {{"-razor", "5x"}, "", 0, 0, 5, 0, 10, 14, 0},
        {{"-report", "-cpu", "1"}, "", 1, 0, 0, 1, 10, 14, 0},
        {{"-hd1", "8", "-hd2", "12"}, "", 0, 0, 0, 0, 8, 12, 0},
        {{"-hd2", "12"}, "", 0, 0, 0, 0, 10, 12, 0},
        {{"-omt", "3"}, "", 0, 3, 0, 0, 10, 14, 0},
        {{"-LOG", "a.log", "-Log", "b.log"}, "b.log", 0, 0, 0, 0, 10, 14, 0},
        {{"-help", "-HELP"}, "", 0, 0, 0, 0, 10, 14, 1},
        {{"-cpu", "99999999999999999999"}, "", 2147483647, 0, 0, 0, 10, 14, 0},
    };
    for (auto& c : cases) {
        resetAllSettings();
        ASSERT_EQ(parseArgs(c.args), 0);
        EXPECT_STREQ(settings.log, c.log);
        EXPECT_EQ(settings.cpu, c.cpu);
        EXPECT_EQ(settings.omt, c.omt);
        EXPECT_EQ(searchSettings.razor, c.razor);
        EXPECT_EQ(settings.report, c.report);
        EXPECT_EQ(searchSettings.hd1, c.hd1);
        EXPECT_EQ(searchSettings.hd2, c.hd2);
        EXPECT_EQ(settings.help, c.help);
        EXPECT_EQ(settings.hashMegabytes, 32);
    }
}

TEST_F(CmdLine, ValuesReadBeforeAnErrorStay) {
    // Options are stored as they are read, with no rollback: -razor 5 has taken effect by the time
    // -bad makes the parse return 1.
    EXPECT_EQ(parseArgs({"-razor", "5", "-bad"}), 1);
    EXPECT_EQ(searchSettings.razor, 5);
}

// A log name that does not fit its setting is refused with one line, never cut to the name
// of another file; the longest name that fits is kept whole, and parsing goes on.
TEST_F(CmdLine, LogNameTooLongIsRefusedNotCut) {
    const size_t longest = sizeof settings.log - 1;
    for (size_t length : {longest + 1, size_t(625), size_t(5000)}) {
        resetAllSettings();
        std::string err;
        // The first -log is valid, so the empty result below shows that a refused name also clears
        // an earlier one. The refusal is not an error: the parse returns 0 and still reads -cpu
        // after it.
        ASSERT_EQ(parseArgs({"-log", "/tmp/first.log", "-log", std::string(length, 'n'), "-cpu", "1"}, &err),
                  0);
        EXPECT_STREQ(settings.log, "") << length;
        EXPECT_EQ(err,
                  "Argument of -log longer than " + std::to_string(longest) + " characters, not used.\n");
        EXPECT_EQ(settings.cpu, 1);
        EXPECT_EQ(searchSettings.hd1, 10);
    }
    const std::string fits(longest, 'f');
    std::string err;
    ASSERT_EQ(parseArgs({"-log", fits}, &err), 0);
    EXPECT_EQ(std::string(settings.log), fits);
    EXPECT_EQ(err, "");
}

TEST_F(CmdLine, OtherKindsOfRows) {
    double real = 0;
    int count = 0;
    char text[4] = "";
    // The table is passed without a length, so the row with the empty name marks its end. CMD_NONE
    // stores nothing here, hence the null target; kind 5 is one parseOptions rejects.
    const CmdOption table[] = {
        {"x", &real, CMD_DOUBLE, 0}, {"z", nullptr, CMD_NONE, 0}, {"t", text, CMD_TEXT, sizeof text},
        {"bad", &count, 5, 0},       {"", nullptr, CMD_NONE, 0},
    };
    EXPECT_EQ(parseArgs({"-z", "-x", "2.5e1", "-t", "abc"}, nullptr, table), 0);
    EXPECT_EQ(real, 25.0);
    EXPECT_STREQ(text, "abc");
    std::string err;
    // "abcd" needs five bytes with its terminator and text has four, so it is refused and the
    // "abc" of the first parse is cleared.
    EXPECT_EQ(parseArgs({"-t", "abcd"}, &err, table), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(err, "Argument of -t longer than 3 characters, not used.\n");
    EXPECT_EQ(parseArgs({"-bad"}, &err, table), 1);
    EXPECT_EQ(err, "Error.  Do not understand command line switch.");
}

TEST_F(CmdLine, RangesAreEnforced) {
    // Inputs come first, then results: razor is capped at 8 and both depths at 14, while a
    // futility depth of 1 drops to 0 and 2 stays.
    struct Case {
        int razorIn, futilityIn, lmpIn, razor, futility, lmp;
    } cases[] = {
        {20, 12, 6, 8, 12, 6}, {5, 12, 6, 5, 12, 6}, {8, 20, 30, 8, 14, 14},
        {0, 1, 14, 0, 0, 14},  {0, 2, 0, 0, 2, 0},
    };
    for (auto& c : cases) {
        searchSettings.razor = c.razorIn;
        searchSettings.futilityDepth = c.futilityIn;
        searchSettings.lmpDepth = c.lmpIn;
        enforceRanges();
        EXPECT_EQ(searchSettings.razor, c.razor);
        EXPECT_EQ(searchSettings.futilityDepth, c.futility);
        EXPECT_EQ(searchSettings.lmpDepth, c.lmp);
    }
    ASSERT_EQ(parseArgs({"-razor", "20"}), 0);
    enforceRanges();
    EXPECT_EQ(searchSettings.razor, 8);
}

// The reduction table of start-up: entry i is 3 log10(i), entry 0 is 0.
TEST(StartupTables, ReductionTable) {
    initLmrTable();
    struct Case {
        int i;
        double value;
    } cases[] = {{0, 0.0}, {1, 0.0}, {2, 0.90309}, {10, 3.0}, {100, 6.0}, {255, 7.21963}};
    // The tolerance matches expected values written to five decimals, such as 3 log10(2) =
    // 0.90309.
    for (auto& c : cases) EXPECT_NEAR(lmrTable[c.i], c.value, 1e-5) << c.i;
    EXPECT_EQ(lmrTable[10], 3.0);
    EXPECT_EQ(lmrTable[100], 6.0);
}

TEST_F(CmdLine, UsageText) {
    testing::internal::CaptureStderr();
    printUsage("prog");
    // The whole text is compared, so a change to the wording, column spacing or blank lines of the
    // usage has to be repeated here.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nusage: prog {options} \n\n"
              "  -log FILE      log file name\n"
              "  -cpu {0|1}     cpu time?\n"
              "  -help          display this help message\n"
              "  -lmr {1|0}     use late move reductions\n"
              "  -ckq {1|0}     use checks in quies\n"
              "  -nmp {1|0}     use null move pruning\n"
              "\n");
}
