// vesk-tool selfplay and tune through the program: the result fields of
// training lines, the ends of self-play games, personality files written by the
// tuner as the engine's loader reads them back, and the tuner's determinism.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/packed.h"
#include "eval/evaluate.h"
#include "eval/params.h"
#include "eval/personality.h"
#include "tests/support.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The data summary line of a tune run.
std::string dataLine(int white, int draws, int black, int refused) {
    return "data: " + std::to_string(white + draws + black) + " positions (1-0: " + std::to_string(white) +
           ", 1/2-1/2: " + std::to_string(draws) + ", 0-1: " + std::to_string(black) + "), " +
           std::to_string(refused) + " lines refused";
}

const char* const E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3";

struct ResultCase {
    std::string line;
    int result;          // 2 white won, 1 draw, 0 black won, -1 refused
    const char* reason;  // part of the refusal message
};

const std::string F = E4;
const ResultCase resultCases[] = {
    // EPD operation c9 with the three PGN results.
    {F + " c9 \"1-0\";", 2, ""},
    {F + " c9 \"0-1\";", 0, ""},
    {F + " c9 \"1/2-1/2\";", 1, ""},
    {F + "\tc9   \"1-0\"", 2, ""},
    {F + " bm Nf6; id \"not [0.5] nor c9 \"; c9 \"1-0\";", 2, ""},
    {"8/8/8/4k3/8/8/4P3/4K3 w - -; c9 \"0-1\";", 0, ""},
    // Bracketed scores, after the four fields or after full FEN counters.
    {F + " [1.0]", 2, ""},
    {F + " [0.5]", 1, ""},
    {F + " [0.0]", 0, ""},
    {F + " 0 1 [1.0]", 2, ""},
    {F + " 0 1 [0.5]", 1, ""},
    {F + " [1]", 2, ""},
    {F + " [0]", 0, ""},
    {F + " [1/2-1/2]", 1, ""},
    // Results refused.
    {F, -1, "no result"},
    {F + " 0 1", -1, "no result"},
    {F + " bm e5;", -1, "no result"},
    {F + " c9 \"2-0\";", -1, "none of"},
    {F + " c9 \"*\";", -1, "none of"},
    {F + " c9 \"1.0\";", -1, "none of"},
    {F + " c9 1-0;", -1, "quoted result"},
    {F + " c9 \"1-0", -1, "quoted result"},
    {F + " [0.7]", -1, "none of"},
    {F + " [1.0", -1, "without ']'"},
    {F + " [0.5] c9 \"1/2-1/2\";", -1, "more than one result"},
    {F + " [1.0] [1.0]", -1, "more than one result"},
    // Positions refused.
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP b KQkq - [0.5]", -1, "eight ranks"},
    {"rnbqkbnr/pppppppp/8/8/4P4/8/PPPP1PPP/RNBQKBNR b KQkq - [0.5]", -1, "more than eight squares"},
    {"rnbqkbnr/pppppppp/9/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - [0.5]", -1, "'9' in the placement"},
    {"rnbqkbnr/ppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - [0.5]", -1, "does not have eight squares"},
    {"rnbqkbnr/pppppppp/8/8/4X3/8/PPPP1PPP/RNBQKBNR b KQkq - [0.5]", -1, "'X' in the placement"},
    {"Pnbqkbnr/1ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQk - [0.5]", -1, "first or last rank"},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR x KQkq - [0.5]", -1, "not w or b"},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkx - [0.5]", -1, "castling field"},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e4 [0.5]", -1, "en-passant field"},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR [0.5]", -1, "fewer than four"},
    {"8/8/8/4k3/8/8/4P3/8 w - - [1.0]", -1, "white has no king"},
    {"4k3/8/8/8/8/8/4R3/4K3 w - - [1.0]", -1, "side not to move is in check"},
};

class TunerFiles : public testing::Test {
protected:
    void SetUp() override { dir = makeTempDir("tuner"); }
    void TearDown() override {
        for (int i = 0; i < PARAM_COUNT; i++) evalParams[i] = defaultParams[i];
        buildEvalTables();
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    // evalParams after the engine's loader has read file (its report checked).
    std::vector<PackedScore> loaded(const std::string& file) {
        testing::internal::CaptureStdout();
        loadPersonality(file.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "info string 43 parameters changed out of 43 total\n");
        return std::vector<PackedScore>(evalParams, evalParams + PARAM_COUNT);
    }

    // Training lines from a short self-play run.
    std::string selfplayData(const std::string& name, int games) {
        const std::string file = path(name);
        const ToolRun r = runTool({"selfplay", "-out", file, "-games", std::to_string(games), "-depth", "3",
                                   "-concurrency", "3", "-seed", "7"});
        EXPECT_EQ(r.status, 0) << r.err;
        return file;
    }

    std::string dir;
};

// Each line alone: the result it gives, or its one refusal message naming line 1.
TEST_F(TunerFiles, ResultFieldsAndRefusedLines) {
    const std::string data = path("one.epd"), out = path("out.txt");
    for (const ResultCase& c : resultCases) {
        writeFile(data, c.line + "\n");
        const ToolRun r = runTool({"tune", data, "-iterations", "0", "-threads", "1", "-out", out});
        const std::vector<std::string> outLines = splitLines(r.out);
        ASSERT_FALSE(outLines.empty()) << c.line << r.err;
        if (c.result < 0) {
            EXPECT_EQ(r.status, 1) << c.line;
            EXPECT_EQ(outLines[0], dataLine(0, 0, 0, 1)) << c.line;
            const std::vector<std::string> errLines = splitLines(r.err);
            ASSERT_EQ(errLines.size(), 2u) << c.line << "\n" << r.err;
            EXPECT_EQ(errLines[0].rfind("vesk-tool: " + data + " line 1: ", 0), 0u) << errLines[0];
            EXPECT_NE(errLines[0].find(c.reason), std::string::npos) << c.line << "\n" << errLines[0];
        } else {
            EXPECT_EQ(r.status, 0) << c.line << r.err;
            EXPECT_EQ(outLines[0], dataLine(c.result == 2, c.result == 1, c.result == 0, 0)) << c.line;
        }
    }
}

// Blank and comment lines are skipped; refused lines are named by their number
// and the rest of the file is still used.
TEST_F(TunerFiles, MixedFileKeepsGoodLines) {
    const std::string data = path("mixed.epd");
    writeFile(data, "# a comment\n\n" + F + " c9 \"1-0\";\n" + F + " c9 \"3-0\";\r\n   \n" + F +
                        " [0.5]\r\n" + F + "\n" + F + " 0 1 [0.0]\n");
    const ToolRun r = runTool({"tune", data, "-iterations", "0", "-threads", "2", "-out", path("o.txt")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(splitLines(r.out)[0], dataLine(1, 1, 1, 2));
    EXPECT_NE(r.err.find(data + " line 4: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(data + " line 7: "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(data + " line 3: "), std::string::npos) << r.err;
}

// The file the tuner writes is a personality file the engine loads unchanged:
// with no iterations it holds exactly the starting values, from the defaults or
// from a file with unusual (negative, zero, large) values.
TEST_F(TunerFiles, PersonalityReadBackByTheEnginesLoader) {
    const std::string data = selfplayData("data.epd", 3);
    std::string start = "# start\n";
    for (int i = 0; i < PARAM_COUNT; i++)
        start += std::string(paramNames[i]) + " " + std::to_string(i * 37 - 700) + " " +
                 std::to_string(i % 3 == 0 ? 0 : 100000 - i) + "\n";
    writeFile(path("start.txt"), start);
    const std::vector<PackedScore> wanted = loaded(path("start.txt"));

    const ToolRun fromFile = runTool({"tune", data, "-start", path("start.txt"), "-iterations", "0",
                                      "-threads", "2", "-out", path("same.txt")});
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(loaded(path("same.txt")), wanted);

    const ToolRun fromDefaults =
        runTool({"tune", data, "-iterations", "0", "-threads", "2", "-out", path("defaults.txt")});
    EXPECT_EQ(fromDefaults.status, 0) << fromDefaults.err;
    EXPECT_EQ(loaded(path("defaults.txt")),
              std::vector<PackedScore>(defaultParams, defaultParams + PARAM_COUNT));

    // After a pass the values differ from the start, and the file is still complete.
    const ToolRun tuned =
        runTool({"tune", data, "-iterations", "1", "-threads", "2", "-out", path("tuned.txt")});
    EXPECT_EQ(tuned.status, 0) << tuned.err;
    EXPECT_NE(loaded(path("tuned.txt")),
              std::vector<PackedScore>(defaultParams, defaultParams + PARAM_COUNT));
}

// The error never rises from one pass to the next, ends below where it
// started, and the run's output and file do not depend on the worker count.
TEST_F(TunerFiles, TuningIsDeterministicAndNeverWorsens) {
    const std::string data = selfplayData("data.epd", 4);
    const ToolRun one = runTool({"tune", data, "-iterations", "3", "-threads", "1", "-out", path("one.txt")});
    const ToolRun three =
        runTool({"tune", data, "-iterations", "3", "-threads", "3", "-out", path("three.txt")});
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(three.status, 0) << three.err;
    const std::regex varying(", [13] workers|written to .*");
    EXPECT_EQ(std::regex_replace(one.out, varying, ""), std::regex_replace(three.out, varying, ""));
    EXPECT_EQ(readFile(path("one.txt")), readFile(path("three.txt")));

    std::vector<double> errors;
    const std::regex iteration("^iteration (\\d+): error ([0-9.]+)");
    for (const std::string& line : splitLines(one.out)) {
        std::smatch m;
        if (std::regex_search(line, m, iteration)) {
            EXPECT_EQ(std::stoi(m[1]), int(errors.size())) << line;
            errors.push_back(std::stod(m[2]));
        }
    }
    ASSERT_EQ(errors.size(), 4u) << one.out;
    for (size_t i = 1; i < errors.size(); i++) EXPECT_LE(errors[i], errors[i - 1]) << one.out;
    EXPECT_LT(errors.back(), errors.front()) << one.out;
}

// Self-play lines are EPD training lines in check with nothing; the same seed
// gives the same games whatever the number of processes.
TEST_F(TunerFiles, SelfplayWritesTrainingLines) {
    const std::string file = selfplayData("three.epd", 5);
    const ToolRun single = runTool({"selfplay", "-out", path("one.epd"), "-games", "5", "-depth", "3",
                                    "-concurrency", "1", "-seed", "7"});
    ASSERT_EQ(single.status, 0) << single.err;
    std::vector<std::string> a = splitLines(readFile(file)), b = splitLines(readFile(path("one.epd")));
    ASSERT_GT(a.size(), 50u);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
    EXPECT_NE(single.out.find(std::to_string(a.size()) + " positions from 5 games written to"),
              std::string::npos)
        << single.out;
    EXPECT_NE(single.err.find("selfplay: done, 5 of 5 games"), std::string::npos) << single.err;

    const std::regex shape("^[1-8pnbrqkPNBRQK/]+ [wb] (-|K?Q?k?q?) (-|[a-h][36]) c9 \"(1-0|0-1|1/2-1/2)\";$");
    for (const std::string& line : a) {
        EXPECT_TRUE(std::regex_match(line, shape)) << line;
        EXPECT_FALSE(positionFromFen(line.substr(0, line.find(" c9"))).inCheck) << line;
    }
    const ToolRun all = runTool({"tune", file, "-iterations", "0", "-out", path("o.txt")});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_NE(all.out.find("data: " + std::to_string(a.size()) + " positions"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find(", 0 lines refused"), std::string::npos) << all.out;
}

struct EndCase {
    const char* fen;
    const char* end;     // the one kind of end counted
    const char* result;  // "white 1 draws 0 black 0" and the like
};

// Games from a single opening without random plies end by the rules.
TEST_F(TunerFiles, SelfplayGamesEndByTheRules) {
    const EndCase cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - -", "mate 1", "white 1 draws 0 black 0"},
        {"7k/5Q2/6K1/8/8/8/8/8 b - -", "stalemate 1", "white 0 draws 1 black 0"},
        {"8/8/4k3/8/8/3NK3/8/8 w - - 0 1", "material 1", "white 0 draws 1 black 0"},
        {"8/8/2b1k3/8/8/3BK3/8/8 b - -", "material 1", "white 0 draws 1 black 0"},
        {"r5k1/ppp2ppp/8/8/8/8/q4PPP/6K1 w - -", "resign 1", "white 0 draws 0 black 1"},
    };
    for (const EndCase& c : cases) {
        writeFile(path("opening.epd"), std::string("# one position\n") + c.fen + "\n");
        const ToolRun r = runTool({"selfplay", "-out", path("games.epd"), "-games", "1", "-depth", "4",
                                   "-random", "0", "-openings", path("opening.epd")});
        EXPECT_EQ(r.status, 0) << c.fen << r.err;
        EXPECT_NE(r.err.find(c.result), std::string::npos) << c.fen << "\n" << r.err;
        EXPECT_NE(r.err.find(std::string(" ") + c.end), std::string::npos) << c.fen << "\n" << r.err;
    }
}

// Bad command lines: one line naming the problem and the command's usage, status 2.
TEST(TunerCommandLine, BadCommandLinesGiveUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {"selfplay"},
        {"selfplay", "-games", "10"},
        {"selfplay", "-out"},
        {"selfplay", "-out", "x.epd", "-games", "0"},
        {"selfplay", "-out", "x.epd", "-depth", "31"},
        {"selfplay", "-out", "x.epd", "-depth", "four"},
        {"selfplay", "-out", "x.epd", "-concurrency", "-1"},
        {"selfplay", "-out", "x.epd", "-fast", "1"},
        {"tune"},
        {"tune", "-iterations", "3"},
        {"tune", "data.epd", "-iterations", "x"},
        {"tune", "data.epd", "-threads", "0"},
        {"tune", "data.epd", "-start"},
        {"tune", "data.epd", "-k", "1"},
        {"tune", "data.epd", "-keep", "pval,Hmb"},
        {"tune", "data.epd", "-keep", ""},
    };
    for (const auto& args : cases) {
        const ToolRun r = runTool(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_EQ(r.out, "") << args.back();
        const std::vector<std::string> lines = splitLines(r.err);
        ASSERT_EQ(lines.size(), 1u) << args.back() << "\n" << r.err;
        EXPECT_NE(lines[0].find("; usage: vesk-tool " + args[0]), std::string::npos) << lines[0];
    }
}

// A personality written to a pipe or through a link goes into it: neither is
// replaced by a regular file.
TEST_F(TunerFiles, PersonalityIntoAPipeOrALinkKeepsIt) {
    writeFile(path("d.epd"), F + " [0.5]\n");
    const std::string fifo = path("pipe"), link = path("link"), target = path("target.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const ToolRun r = runTool({"tune", path("d.epd"), "-iterations", "0", "-threads", "1", "-out", fifo});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string text(16384, 0);
    const ssize_t got = read(reader, &text[0], text.size());
    close(reader);
    text.resize(got > 0 ? size_t(got) : 0);
    EXPECT_NE(text.find("\npval            850   1150\n"), std::string::npos) << text;

    writeFile(target, "old\n");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const ToolRun l = runTool({"tune", path("d.epd"), "-iterations", "0", "-threads", "1", "-out", link});
    EXPECT_EQ(l.status, 0) << l.err;
    EXPECT_NE(readFile(target).find("\npval            850   1150\n"), std::string::npos);

    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_FALSE(fileExists((fifo + ".part").c_str()));
    EXPECT_FALSE(fileExists((link + ".part").c_str()));
}

// Files that cannot be read: one message, status 1, no output file.
TEST_F(TunerFiles, UnreadableFilesAreRefused) {
    const ToolRun noData = runTool({"tune", path("missing.epd"), "-out", path("o.txt")});
    EXPECT_EQ(noData.status, 1);
    EXPECT_NE(noData.err.find("cannot read " + path("missing.epd")), std::string::npos) << noData.err;
    writeFile(path("d.epd"), F + " [0.5]\n");
    const ToolRun noStart = runTool({"tune", path("d.epd"), "-start", dir, "-out", path("o.txt")});
    EXPECT_EQ(noStart.status, 1);
    EXPECT_NE(noStart.err.find("cannot read the personality file"), std::string::npos) << noStart.err;
    const ToolRun noOpenings =
        runTool({"selfplay", "-out", path("g.epd"), "-games", "1", "-openings", path("missing.epd")});
    EXPECT_EQ(noOpenings.status, 1);
    EXPECT_NE(noOpenings.err.find("cannot read the opening file"), std::string::npos) << noOpenings.err;
    EXPECT_FALSE(fileExists(path("o.txt").c_str()));
}

}  // namespace
