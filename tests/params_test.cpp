// Evaluation parameters and personality files: the defaults, the file format,
// the loader's reports, and the tables it rebuilds.
#include "eval/params.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "board/packed.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/personality.h"
#include "eval/tables.h"
#include "search/tt.h"
#include "tests/support.h"

namespace {

// One derived table as a run of 64-bit words (int32 tables widened).
struct TableView {
    // Exactly one of packed and ints is set, and entryOf chooses by packed. Tables with more than
    // one dimension are viewed flat, so count is the product of their dimensions.
    const char* name;
    const PackedScore* packed;
    const int32_t* ints;
    int count;
};

// The views point at the live global tables, so they show whatever the last rebuild produced. The
// order of the rows feeds the checksum: moving, adding or removing one changes both constants in
// TablesAreTheSameOnEveryWordSize. Each count must match the size of its array.
std::vector<TableView> derivedTables() {
    return {
        {"pieceSquare", &pieceSquare[0][0][0], nullptr, 2 * 8 * 64},
        {"islandPenalty", islandPenalty, nullptr, 256},
        {"knightMob", knightMob, nullptr, 16},
        {"bishopMob", bishopMob, nullptr, 16},
        {"rookMob", rookMob, nullptr, 16},
        {"queenMob", queenMob, nullptr, 32},
        {"kingAttackCurve", kingAttackCurve, nullptr, 96},
        {"kppDistance", kppDistance, nullptr, 8},
        {"shelterBonus", shelterBonus, nullptr, 8},
        {"stormBonus", stormBonus, nullptr, 8},
        {"passedBonus", passedBonus, nullptr, 8},
        {"passedScore", &passedScore[0][0], nullptr, 128},
        {"candidateScore", &candidateScore[0][0], nullptr, 128},
        {"passedFree", &passedFree[0][0], nullptr, 128},
        {"passedStuck", &passedStuck[0][0], nullptr, 128},
        {"tempoBonus", nullptr, tempoBonus, 64},
        {"deltaValue", nullptr, deltaValue, 7},
        {"countPdoubled", countPdoubled, nullptr, 9},
        {"countDuofended", countDuofended, nullptr, 9},
        {"countIsoh", countIsoh, nullptr, 9},
        {"countIsoo", countIsoo, nullptr, 9},
        {"countPbkwd", countPbkwd, nullptr, 9},
        {"countBlockedopen", countBlockedopen, nullptr, 9},
        {"countPmob", countPmob, nullptr, 9},
        {"countMinorbehind", countMinorbehind, nullptr, 9},
        {"countBwpPlus", countBwpPlus, nullptr, 9},
        {"countBwpMinus", countBwpMinus, nullptr, 9},
        {"countNwp", countNwp, nullptr, 9},
        {"countRwp", countRwp, nullptr, 9},
        {"countPthreat", countPthreat, nullptr, 18},
        {"countOutpost", countOutpost, nullptr, 18},
        {"countPredundant", countPredundant, nullptr, 18},
    };
}

// The step through uint32_t prevents sign extension, so an int32 of -1 becomes 0x00000000ffffffff
// and not 64 set bits.
uint64_t entryOf(const TableView& t, int i) { return t.packed ? t.packed[i] : uint64_t(uint32_t(t.ints[i])); }

// Every parameter and every derived table, for before/after comparisons.
std::vector<uint64_t> evalState() {
    // The parameters come first and the tables after them, so one vector comparison shows whether
    // a load changed either.
    std::vector<uint64_t> state(evalParams, evalParams + PARAM_COUNT);
    for (const TableView& t : derivedTables())
        for (int i = 0; i < t.count; i++) state.push_back(entryOf(t, i));
    return state;
}

// FNV-1a over every derived table, the same on every word size.
uint64_t tablesChecksum() {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (const TableView& t : derivedTables())
        for (int i = 0; i < t.count; i++) {
            uint64_t v = entryOf(t, i);
            // Takes the bytes from the value by shifting, lowest first, so the result does not
            // depend on the byte order of the machine.
            for (int b = 0; b < 8; b++) h = (h ^ ((v >> (8 * b)) & 0xff)) * 0x100000001b3ULL;
        }
    return h;
}

// Both steps are needed: the tables are computed from evalParams and keep their old contents until
// they are rebuilt.
void restoreDefaults() {
    for (int i = 0; i < PARAM_COUNT; i++) evalParams[i] = defaultParams[i];
    buildEvalTables();
}

const std::string DEFAULT_FILE = std::string(VESK_SOURCE_DIR) + "/personalities/default.txt";

class Personality : public testing::Test {
protected:
    // The defaults are restored before the snapshot is taken, so builtIn describes them whatever
    // an earlier test left in the globals.
    void SetUp() override {
        dir = makeTempDir("personality");
        ASSERT_FALSE(dir.empty());
        restoreDefaults();
        builtIn = evalState();
    }
    void TearDown() override { restoreDefaults(); }

    // Binary mode writes line ends and a stray carriage return exactly as given. The temporary
    // stream closes within the statement, so the file is complete when the path is returned.
    std::string writeFile(const std::string& name, const std::string& text) {
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // A file that cannot be opened gives an empty string, not an error.
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Standard output of one load.
    static std::string load(const std::string& path) {
        testing::internal::CaptureStdout();
        loadPersonality(path.c_str());
        return testing::internal::GetCapturedStdout();
    }

    // n is the number of accepted lines, not of distinct parameters, so it can exceed the total: a
    // file that names one parameter twice gives 44 out of 43.
    static std::string changedLine(int n) {
        return "info string " + std::to_string(n) + " parameters changed out of 43 total\n";
    }

    static std::string unreadableLine(const std::string& path) {
        return "info string personalityFile " + path + " cannot be read as a file.\n";
    }

    std::string dir;
    std::vector<uint64_t> builtIn;
};

}  // namespace

TEST(Params, NamesAndDefaultsInStorageOrder) {
    // The array length ties the rows to PARAM_COUNT: a surplus row does not compile, and a missing
    // one leaves a null name that fails the string comparison.
    struct Row {
        const char* name;
        int mg, eg;
    } rows[PARAM_COUNT] = {
        {"pmob", 36, 115},      {"nmob", 58, 50},       {"bmob", 54, 54},       {"rmob", 24, 48},
        {"ropen", 180, 180},    {"rhalf", 50, 70},      {"qmob", 18, 26},       {"blockedopen", -60, -84},
        {"kppdist", 0, 30},     {"ntabm", 30, 12},      {"btabm", 14, 14},      {"rtabm", 16, 12},
        {"qtabm", 14, 14},      {"ktabm", 12, 12},      {"luftp", -108, -180},  {"ksarea", 5, 0},
        {"ksdefm", 10, 0},      {"ksattm", 10, 0},      {"pthreat", 72, 120},   {"outpost", 30, 30},
        {"minorbehind", 36, 0}, {"pval", 850, 1150},    {"nval", 3400, 3900},   {"bval", 3400, 3900},
        {"rval", 4900, 6400},   {"qval", 10100, 12100}, {"bpair", 300, 450},    {"rpair", -125, -175},
        {"qpair", -80, -120},   {"pdoubled", -50, -80}, {"predundant", 10, 10}, {"islands", -30, -60},
        {"isoh", -35, -35},     {"isoo", -140, -170},   {"duofended", 20, 0},   {"pbkwd", -35, -45},
        {"passed", 14, 23},     {"ppinc", 100, 160},    {"ptabm", 10, 10},      {"nwp", 25, 25},
        {"bwp", 20, 20},        {"rwp", -25, -25},      {"hmb", 90, 20},
    };
    for (int i = 0; i < PARAM_COUNT; i++) {
        EXPECT_STREQ(paramNames[i], rows[i].name) << "parameter " << i;
        // Each default packs two values in one word; both halves are read back, which also covers
        // negative ones such as -60 and -84.
        EXPECT_EQ(mgOf(defaultParams[i]), rows[i].mg) << rows[i].name;
        EXPECT_EQ(egOf(defaultParams[i]), rows[i].eg) << rows[i].name;
    }
    // Ties the index constants to the names. One side is a std::string because two char pointers
    // would be compared by address.
    EXPECT_EQ(paramNames[P_PVAL], std::string("pval"));
    EXPECT_EQ(paramNames[P_HMB], std::string("hmb"));
}

TEST(Params, FileExistsForAnyFileSystemObject) {
    std::string dir = makeTempDir("fileexists");
    std::ofstream(dir + "/file") << "x";
    EXPECT_TRUE(fileExists((dir + "/file").c_str()));
    EXPECT_TRUE(fileExists(dir.c_str()));
    EXPECT_FALSE(fileExists((dir + "/missing").c_str()));
    EXPECT_FALSE(fileExists(""));
}

TEST_F(Personality, PawnValueAloneZeroesEverythingElse) {
    // A personality file replaces the whole set: whatever it does not name becomes zero instead of
    // keeping its default.
    EXPECT_EQ(load(writeFile("pawn.txt", "pval 900 1200\n")), changedLine(1));
    for (int i = 0; i < PARAM_COUNT; i++)
        EXPECT_EQ(evalParams[i], i == P_PVAL ? pack(900, 1200) : 0u) << paramNames[i];

    // The pawn value reaches only the pawn material and its delta value.
    for (const TableView& t : derivedTables())
        for (int i = 0; i < t.count; i++) {
            // Zero is expected everywhere except in the places set below, so a term that leaks
            // into another table is caught.
            uint64_t expected = 0;
            std::string name = t.name;
            // Undoes the flat index: i / 512 is the colour, i / 64 % 8 the piece type and i % 64
            // the square. Black's entries carry the same value negated.
            if (name == "pieceSquare" && i / 64 % 8 == pawn)
                expected = i / 512 == white ? pack(900, 1200) : pack(-900, -1200);
            // A tenth of 1200, the larger of the two pawn values.
            if (name == "deltaValue" && i == pawn) expected = 120;
            EXPECT_EQ(entryOf(t, i), expected) << name << "[" << i << "]";
        }
}

TEST_F(Personality, FileWithoutParameterLinesZeroesEveryTable) {
    // A comment, a blank line and a name in capitals set nothing, yet the file was readable and so
    // still replaces the parameters, leaving all of them at zero.
    EXPECT_EQ(load(writeFile("none.txt", "# nothing here\n\nPVAL 1 2\n")), changedLine(0));
    for (const TableView& t : derivedTables())
        for (int i = 0; i < t.count; i++) EXPECT_EQ(entryOf(t, i), 0u) << t.name << "[" << i << "]";
}

TEST_F(Personality, NothingNamedOrMissingChangesNothing) {
    // An empty path and "<empty>" in any letter case mean that no personality is wanted and print
    // nothing. A path that does not exist is reported, and it too leaves the current values in
    // place.
    struct Case {
        std::string path, output;
    } cases[] = {
        {"", ""},
        {"<empty>", ""},
        {"<EMPTY>", ""},
        {"<EmPtY>", ""},
        {dir + "/missing.txt", "info string personalityFile " + dir + "/missing.txt does not exist.\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load(c.path), c.output) << "path '" << c.path << "'";
        EXPECT_EQ(evalState(), builtIn) << "path '" << c.path << "'";
    }
}

TEST_F(Personality, ShippedDefaultFileReproducesBuiltInTables) {
    // Moves away from the defaults first. Otherwise a load that did nothing would also end with
    // the built-in tables.
    load(writeFile("pawn.txt", "pval 900 1200\n"));
    ASSERT_NE(evalState(), builtIn);
    EXPECT_EQ(load(DEFAULT_FILE), changedLine(43));
    EXPECT_EQ(evalState(), builtIn);

    // Every occurrence of a name counts; the last value stays.
    std::string twice = readFile(DEFAULT_FILE) + "pval 900 1200\n";
    EXPECT_EQ(load(writeFile("twice.txt", twice)), changedLine(44));
    EXPECT_EQ(evalParams[P_PVAL], pack(900, 1200));
    EXPECT_EQ(evalParams[P_NVAL], defaultParams[P_NVAL]);
}

TEST_F(Personality, LoadEmptiesTheEvaluationCaches) {
    // Plants a non-zero key in one slot of each cache. Cached scores were computed with the old
    // parameters, so a load that kept them would mix two personalities.
    pawnCache[17].key = 99;
    evalCache[17].key = 99;
    load(writeFile("pawn.txt", "pval 900 1200\n"));
    EXPECT_EQ(pawnCache[17].key, 0u);
    EXPECT_EQ(evalCache[17].key, 0u);
}

TEST_F(Personality, LineFormat) {
    // A valid line is one exact lower-case name and exactly two values. Values are read like atoi,
    // so "12abc" is 12 and "x7" or "-" is 0. Each half wraps at 31 bits: 1073741824 (2^30) becomes
    // -1073741824, 2147483648 (2^31) becomes 0, and 4294967297 (2^32 + 1) becomes 1.
    struct Case {
        const char* line;
        int param;  // -1: the line is ignored
        int mg, eg;
    } cases[] = {
        {"# pval 1 1", -1, 0, 0},
        {"#pval 1 1", -1, 0, 0},
        {"   #pval 1 1", -1, 0, 0},
        {"\t#nmob 1 1", -1, 0, 0},
        {"PVAL 1 1", -1, 0, 0},
        {"Nmob 1 1", -1, 0, 0},
        {"bmob 1", -1, 0, 0},
        {"bmob 1 1 1", -1, 0, 0},
        {"pvalue 1 1", -1, 0, 0},
        {"pva 1 1", -1, 0, 0},
        {"pdoubled -50 -80", P_PDOUBLED, -50, -80},
        {"  rmob\t+9   -0  ", P_RMOB, 9, 0},
        {"ropen 12abc x7", P_ROPEN, 12, 0},
        {"rhalf - +", P_RHALF, 0, 0},
        {"qmob 1073741823 -1073741824", P_QMOB, 1073741823, -1073741824},
        {"kppdist 1073741824 2147483648", P_KPPDIST, -1073741824, 0},
        {"ntabm 4294967297 -2147483649", P_NTABM, 1, -1},
        {"hmb 7 8\r", P_HMB, 7, 8},
        {"pmob 36 115", P_PMOB, 36, 115},
    };
    std::string text;
    int accepted = 0;
    for (const Case& c : cases) {
        text += std::string(c.line) + "\n";
        // Adds 1 for a line that should be accepted. The line "rhalf - +" counts too, although
        // both its values are 0.
        accepted += c.param >= 0;
    }
    EXPECT_EQ(load(writeFile("format.txt", text)), changedLine(accepted));
    for (const Case& c : cases) {
        if (c.param < 0) continue;
        EXPECT_EQ(mgOf(evalParams[c.param]), c.mg) << c.line;
        EXPECT_EQ(egOf(evalParams[c.param]), c.eg) << c.line;
    }
    // Only lines that set a parameter leave it non-zero.
    for (int i : {P_PVAL, P_NMOB, P_BMOB}) EXPECT_EQ(evalParams[i], 0u) << paramNames[i];
}

TEST_F(Personality, ExtremeValuesWrapInsteadOfOverflowing) {
    std::string text;
    for (int i = 0; i < PARAM_COUNT; i++) text += std::string(paramNames[i]) + " 1073741823 -1073741824\n";
    EXPECT_EQ(load(writeFile("extreme.txt", text)), changedLine(43));
    // Index 24 yields the first value of the pair unmixed and index 0 the second.
    EXPECT_EQ(tempoBonus[24], 1073741823);
    EXPECT_EQ(tempoBonus[0], -1073741823);  // -1073741824 + 0.5, truncated toward zero
    // A tenth of 1073741823, truncated; the other half is negative and does not take part.
    EXPECT_EQ(deltaValue[queen], 107374182);
    // The black table must be the negated mirror of the white one even after sums have wrapped. s
    // ^ 56 flips the rank and keeps the file, so square 8 pairs with square 48.
    for (int t = pawn; t <= king; t++)
        for (int s = 0; s < 64; s++)
            EXPECT_EQ(pieceSquare[black][t][s ^ 56], packedSub(0, pieceSquare[white][t][s])) << t << " " << s;
}

TEST_F(Personality, LongLinesAreReadInPiecesOf1022Characters) {
    // The piece after the first 1022 characters is a line of its own; a line of
    // exactly 1022 characters is read whole.
    std::string full = "nmob 3 4";
    full += std::string(1022 - full.size(), ' ');
    // The first text line is 1022 times x followed directly by "pval 1 2". It is read in two
    // pieces, and the second is accepted as if it had begun a line. The padded nmob line just fits
    // in one piece, which makes two changes.
    std::string text = std::string(1022, 'x') + "pval 1 2\n" + full + "\n";
    EXPECT_EQ(load(writeFile("long.txt", text)), changedLine(2));
    EXPECT_EQ(evalParams[P_PVAL], pack(1, 2));
    EXPECT_EQ(evalParams[P_NMOB], pack(3, 4));
}

TEST_F(Personality, PathThatCannotBeReadKeepsCurrentPersonality) {
    // Starts from values other than the defaults, so that keeping the current personality can be
    // told from falling back to the built-in one.
    load(writeFile("pawn.txt", "pval 900 1200\n"));
    const std::vector<uint64_t> before = evalState();

    std::string folder = dir + "/folder.txt", fifo = dir + "/fifo.txt";
    // ASSERT, because if the object were not created the loader would report a missing path
    // instead of an unreadable one.
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);  // opening it for reading would block
    // A regular file that opens but fails on the first read (offset 0 is unmapped).
    const std::string failingRead = "/proc/self/mem";
    // All three paths exist but fail in different ways: a directory, a pipe without a writer, and
    // a file that opens and then fails to read. The state is compared after each, so parameters
    // must not be zeroed before reading has succeeded.
    for (const std::string& path : {folder, fifo, failingRead}) {
        EXPECT_EQ(load(path), unreadableLine(path));
        EXPECT_EQ(evalState(), before) << path;
    }
}

TEST_F(Personality, FileWithoutReadPermissionKeepsCurrentPersonality) {
    std::string locked = writeFile("locked.txt", "nmob 1 1\n");
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    // Returns 0 when the load reports the path and changes nothing.
    auto check = [&]() { return load(locked) == unreadableLine(locked) && evalState() == builtIn ? 0 : 1; };
    // An ordinary user is really refused, and the check can run in this process.
    if (access(locked.c_str(), R_OK) != 0) {
        EXPECT_EQ(check(), 0);
        return;
    }
    // The superuser reads every file: try it as an unprivileged user in a child.
    if (geteuid() != 0) GTEST_SKIP() << "this user can read a file without read permission";
    // Giving up superuser rights cannot be undone, so it happens in a child and the test process
    // keeps its own.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, since after setuid the process no longer has the right to do
        // so. Status 2 means the child could not be set up, which the parent turns into a skip.
        if (setgid(65534) != 0 || setuid(65534) != 0 || access(locked.c_str(), R_OK) == 0) _exit(2);
        // The verdict travels as the exit status, because a failed expectation in the child would
        // not reach the parent's results. _exit leaves without running the exit handlers or
        // flushing the buffers inherited from the parent.
        _exit(check());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status to read, so that case fails here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot drop to an unprivileged user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the load changed the personality or did not report " << locked;
}

TEST_F(Personality, TablesAreTheSameOnEveryWordSize) {
    // Checksums of the 64-bit build; the 32-bit build must reproduce them.
    EXPECT_EQ(tablesChecksum(), 0xf81c9672ce33cb2eULL) << std::hex << tablesChecksum();
    // Uneven values with mixed signs bring out rounding and carries between the two packed halves
    // that the round defaults could hide. All parameters not named here are zero.
    std::string odd =
        "nmob 61 -47\nbmob 13 999\nrmob -7 5\nqmob 37 101\nhmb 91 -13\nppinc 77 -101\npassed 3 -9\n"
        "ptabm 7 -3\nntabm 3 5\nksarea -3 2\nislands 11 -5\nnval 3333 -4444\npval 1 -1\n";
    EXPECT_EQ(load(writeFile("odd.txt", odd)), changedLine(13));
    // Covers every derived table, so a deliberate change to a formula or to the list in
    // derivedTables needs a new constant here, while a changed default affects the first checksum
    // alone.
    EXPECT_EQ(tablesChecksum(), 0xafd6356768007455ULL) << std::hex << tablesChecksum();
}
