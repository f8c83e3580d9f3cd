// The setoption command: name and value collection, Hash, Ponder and
// personalityFile, and unknown names.
#include "uci/options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/log.h"
#include "base/settings.h"
#include "eval/evaluate.h"
#include "eval/params.h"
#include "eval/tables.h"
#include "search/tt.h"
#include "tests/support.h"
#include "uci/uci.h"

namespace {

// Keeps the transposition table and settings as they were; logs into a file.
class SetOption : public testing::Test {
protected:
    // Records the global state the commands will change. Of the table just its existence and size
    // are kept, not its entries. The log goes to a new temporary directory for each test.
    void SetUp() override {
        savedMegabytes = settings.hashMegabytes;
        savedTable = hashTable.buckets != nullptr;
        savedPonder = ponderOption;
        game.searchActive = false;
        logPath = makeTempDir("options_test") + "/engine.log";
        openLog(logPath.c_str());
    }
    void TearDown() override {
        // The table left by the test is released first; assigning a new one over it would lose the
        // allocation.
        hashFree();
        settings.hashMegabytes = savedMegabytes;
        if (savedTable) {
            // The new table must be in the global before hashClear runs, since that call takes no
            // argument. A table that did not exist before the test is not created.
            hashTable = hashInit(savedMegabytes);
            hashClear();
        }
        ponderOption = savedPonder;
        // fclose must not be given a null pointer, and the pointer is cleared afterwards so that
        // later code does not write to a closed stream.
        if (logFile) fclose(logFile);
        logFile = nullptr;
    }
    // Executes one command line as the engine would receive it and returns what it printed.
    // Captures cannot be nested, so a caller must not be capturing already.
    static std::string run(const std::string& line) {
        testing::internal::CaptureStdout();
        uciExecute(line.c_str());
        return testing::internal::GetCapturedStdout();
    }
    // The log without the transcript lines of uciExecute.
    std::string optionLog() const {
        // The log is read while the engine still holds it open, so this works as long as each
        // entry has been flushed to the file. Lines are kept unless they are empty or start with
        // one of the two transcript prefixes.
        std::ifstream in(logPath);
        std::string line, out;
        while (std::getline(in, line))
            if (line.rfind("uci -> ", 0) != 0 && line.rfind("cmd = ", 0) != 0 && !line.empty())
                out += line + "\n";
        return out;
    }
    int savedMegabytes = 32, savedPonder = 1;
    bool savedTable = false;
    std::string logPath;
};

}  // namespace

TEST_F(SetOption, HashResizesTheTable) {
    // The cases cover a name in any letter case, a number followed by letters (128abc counts as
    // 128), and value given before name.
    struct Case {
        const char* line;
        int megabytes;
    } cases[] = {
        {"setoption name Hash value 64\n", 64}, {"setoption name hash value 1\n", 1},
        {"setoption name HASH value 2\n", 2},   {"setoption name Hash value 128abc\n", 128},
        {"setoption value 3 name Hash\n", 3},
    };
    for (auto& c : cases) {
        EXPECT_EQ(run(c.line),
                  "info string Hash table size is now " + std::to_string(c.megabytes) + " meg\n");
        EXPECT_EQ(settings.hashMegabytes, c.megabytes);
        // ASSERT, because the checks that follow read through the pointer.
        ASSERT_NE(hashTable.buckets, nullptr);
        EXPECT_EQ(hashTable.count, hashBucketCount(c.megabytes));
        // A zero key marks an unused slot; the first one stands for the whole table.
        EXPECT_EQ(hashTable.buckets[0].slot[0].key, 0u);  // emptied
    }
}

TEST_F(SetOption, HashZeroTurnsTheTableOff) {
    // Four ways to arrive at 0: the number itself, a negative one, text without a number, and no
    // value at all.
    const char* lines[] = {"setoption name Hash value 0\n", "setoption name Hash value -5\n",
                           "setoption name Hash value x\n", "setoption name Hash\n"};
    for (const char* line : lines) {
        // Switches the table on before each case. Otherwise the null pointer left by the previous
        // case would satisfy the checks even if the line did nothing.
        run("setoption name Hash value 1\n");
        EXPECT_EQ(run(line), "info string Hash tables turned OFF\n") << line;
        EXPECT_EQ(settings.hashMegabytes, 0);
        EXPECT_EQ(hashTable.buckets, nullptr);
    }
    EXPECT_NE(optionLog().find("Hash tables turned off\n"), std::string::npos);
}

TEST(HashOptionValue, LeadingNumberClampedToTheAnnouncedRange) {
    // Calls the conversion directly, so the large sizes are tested without allocating them. 4096
    // is the upper limit: 4097 is lowered to it, and a number too long for any integer type ends
    // there too instead of wrapping to something small.
    struct Case {
        const char* value;
        int megabytes;
    } cases[] = {
        {"64", 64},     {"128abc", 128}, {"4096", 4096},
        {"4097", 4096}, {"5000", 4096},  {"99999999999999999999", 4096},
        {"0", 0},       {"-1", 0},       {"abc", 0},
        {"", 0},
    };
    for (auto& c : cases) EXPECT_EQ(hashOptionMegabytes(c.value), c.megabytes) << c.value;
}

TEST_F(SetOption, PonderIsOnOnlyForTrue) {
    // The whole value has to be "true", in any letter case. "true extra" switches pondering off
    // just like "yes" or a missing value.
    struct Case {
        const char* line;
        int on;
    } cases[] = {
        {"setoption name Ponder value True\n", 1},       {"setoption name Ponder value false\n", 0},
        {"setoption name PONDER value TRUE\n", 1},       {"setoption name Ponder value yes\n", 0},
        {"setoption name Ponder value true extra\n", 0}, {"setoption name Ponder\n", 0},
    };
    // Grows by one line per case and is compared once at the end, so the log must hold exactly
    // these entries in this order.
    std::string expectedLog;
    for (auto& c : cases) {
        EXPECT_EQ(run(c.line), c.on ? "ponder set ON\n" : "ponder set OFF\n") << c.line;
        EXPECT_EQ(ponderOption, c.on);
        expectedLog += std::string("Ponder set to ") + (c.on ? "1" : "0") + "\n";
    }
    EXPECT_EQ(optionLog(), expectedLog);
}

// A personality that replaces the parameters empties the transposition table;
// one that cannot be read leaves it alone.
TEST_F(SetOption, PersonalityFileLoadEmptiesTheTable) {
    // Frees the current table before the global is overwritten with one of a known size.
    hashFree();
    hashTable = hashInit(1);
    ASSERT_NE(hashTable.buckets, nullptr);
    // Any non-zero key will do; zero would look like an empty slot.
    const uint64_t key = 0x1234567890abcdefULL;
    const std::string file = makeTempDir("options_personality") + "/pawn.txt";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the engine opens it.
    std::ofstream(file) << "pval 900 1200\n";

    hashStore(key, 10, 55, BOUND_EXACT, makeMove(E2, E4));
    run("setoption name personalityFile value /no such/file.txt\n");
    // Shows two things: the failed load kept the table, and the entry really was stored, without
    // which the null result after the second load would prove nothing.
    EXPECT_NE(hashProbe(key), nullptr);
    run("setoption name personalityFile value " + file + "\n");
    EXPECT_EQ(hashProbe(key), nullptr);

    // The parameters are global and TearDown does not restore them, so the test puts the defaults
    // back and rebuilds the tables derived from them.
    for (int i = 0; i < PARAM_COUNT; i++) evalParams[i] = defaultParams[i];
    buildEvalTables();
}

// The file name comes from the raw line: blanks inside and the case kept,
// the separators after "value" skipped, the line end removed.
TEST_F(SetOption, PersonalityFileNameFromTheRawLine) {
    // After "value" a run of blanks is skipped, or a tab that follows directly, but a tab after a
    // blank already belongs to the name. Trailing blanks are kept while carriage return and line
    // feed are dropped, and a line without any line end works too.
    struct Case {
        const char* line;
        const char* path;
    } cases[] = {
        {"setoption name personalityFile value /no such/My Dir/Aggressive File.txt\n",
         "/no such/My Dir/Aggressive File.txt"},
        {"setoption name personalityFile value    /no such/x  y  \r\n", "/no such/x  y  "},
        {"setoption name PersonalityFile value\t/no such/tab\n", "/no such/tab"},
        {"setoption name personalityFile value \t/no such/tab\n", "\t/no such/tab"},
        {"setoption name personalityFile value <empty>\n", "<empty>"},
        {"setoption name personalityFile value\n", ""},
        {"setoption name personalityFile value", ""},
    };
    for (auto& c : cases) {
        std::string out = run(c.line);
        // Compared with the end of the output alone, because the loader may print its own report
        // before this line.
        std::string last = "info string personality file = |" + std::string(c.path) + "|\n";
        // Protects the subtraction below: the sizes are unsigned, and with a shorter output the
        // difference would wrap and substr would throw.
        ASSERT_GE(out.size(), last.size()) << c.line;
        EXPECT_EQ(out.substr(out.size() - last.size()), last) << c.line;
    }
    EXPECT_EQ(run("setoption name personalityFile\n"), "info string personality file parse error\n");
}

TEST_F(SetOption, UnknownNames) {
    // The keywords count in lower case alone: VALUE becomes part of the name, and NAME leaves the
    // name empty while the value 8 is still collected. Names and values are reported in lower
    // case, and the name is cut to 30 characters, here 10 + 1 + 10 + 1 + 8.
    struct Case {
        const char* line;
        const char* reply;
        const char* log;
    } cases[] = {
        {"setoption name personalityFile VALUE /tmp/x\n",
         "info string personalityfile value /tmp/x not recognized\n",
         "option personalityfile value /tmp/x (value ) not understood.\n"},
        {"setoption\n", "info string  not recognized\n", "option  (value ) not understood.\n"},
        {"setoption value 3\n", "info string  not recognized\n", "option  (value 3) not understood.\n"},
        {"setoption name UCI_AnalyseMode value true\n", "info string uci_analysemode not recognized\n",
         "option uci_analysemode (value true) not understood.\n"},
        {"setoption NAME Hash value 8\n", "info string  not recognized\n",
         "option  (value 8) not understood.\n"},
        {"setoption name abcdefghij abcdefghij abcdefghij abcdefghij value A B\n",
         "info string abcdefghij abcdefghij abcdefgh not recognized\n",
         "option abcdefghij abcdefghij abcdefgh (value a b) not understood.\n"},
    };
    int megabytes = settings.hashMegabytes;
    for (auto& c : cases) {
        // Gives each case an empty log. The file is closed before it is truncated and then
        // reopened, so optionLog returns the entries of this command alone.
        if (logFile) fclose(logFile);
        std::ofstream(logPath, std::ios::trunc).close();
        openLog(logPath.c_str());
        EXPECT_EQ(run(c.line), c.reply) << c.line;
        EXPECT_EQ(optionLog(), c.log) << c.line;
    }
    // One case carries "Hash value 8" behind an unrecognised NAME; the size must not have followed
    // it.
    EXPECT_EQ(settings.hashMegabytes, megabytes);
}

TEST_F(SetOption, LongValueIsCut) {
    // Longer than the value buffer: of the 600 characters, 510 reach the log and the rest is
    // dropped without an error.
    std::string word(600, 'v');
    run("setoption name Foo value " + word + "\n");
    EXPECT_EQ(optionLog(), "option foo (value " + word.substr(0, 510) + ") not understood.\n");
}
