// vesk-tool: perft and divide counts, evaluation and exchange values through the
// program's output, refused positions and the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "tests/support.h"

namespace {

struct ToolRun {
    std::string out, err;
    int status;
};

ToolRun runTool(const std::vector<std::string>& args, const std::string& input = "") {
    ChildProcess tool(VESK_TOOL_PATH, args);
    tool.sendRaw(input);
    tool.closeInput();
    ToolRun r;
    r.out = tool.drainOutput(120);
    r.status = tool.wait(120);
    r.err = tool.errorText();
    return r;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";

struct PerftCase {
    const char* fen;
    int depth;
    const char* count;
};

const PerftCase perftCases[] = {
    {START, 1, "20"},
    {START, 2, "400"},
    {START, 3, "8902"},
    {START, 4, "197281"},
    {KIWIPETE, 1, "48"},
    {KIWIPETE, 2, "2039"},
    {KIWIPETE, 3, "97862"},
    // Promotions to all four pieces and en passant.
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 3, "9483"},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, "43238"},
};

// The FEN as one argument and split over several words give the same count.
TEST(ToolTest, PerftCounts) {
    for (const PerftCase& c : perftCases) {
        const std::string depth = std::to_string(c.depth);
        const ToolRun one = runTool({"perft", depth, c.fen});
        EXPECT_EQ(one.status, 0) << c.fen << one.err;
        EXPECT_EQ(one.out, std::string(c.count) + "\n") << c.fen << " depth " << c.depth;

        std::vector<std::string> args = {"perft", depth};
        for (const std::string& w : splitWords(c.fen)) args.push_back(w);
        EXPECT_EQ(runTool(args).out, one.out) << c.fen;
    }
    EXPECT_EQ(runTool({"perft", "0", KIWIPETE}).out, "1\n");
    EXPECT_EQ(runTool({"perft", "3"}).out, "8902\n");  // no FEN: the start position
}

// Each root move once, counts adding up to the total, which is the perft count.
TEST(ToolTest, DivideAddsUpToPerft) {
    const struct {
        const char* fen;
        int depth;
        size_t moves;
        const char* perft;
    } cases[] = {{START, 3, 20, "8902"}, {KIWIPETE, 2, 48, "2039"}};
    for (const auto& c : cases) {
        const ToolRun r = runTool({"divide", std::to_string(c.depth), c.fen});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> lines = splitLines(r.out);
        ASSERT_EQ(lines.size(), c.moves + 1) << r.out;
        EXPECT_EQ(lines.back(), std::string("total: ") + c.perft);
        lines.pop_back();
        unsigned long long sum = 0;
        std::vector<std::string> seen;
        for (const std::string& line : lines) {
            const size_t colon = line.find(": ");
            ASSERT_NE(colon, std::string::npos) << line;
            const std::string move = line.substr(0, colon);
            EXPECT_TRUE(move.size() == 4 || move.size() == 5) << line;
            EXPECT_EQ(std::find(seen.begin(), seen.end(), move), seen.end()) << line;
            seen.push_back(move);
            sum += std::strtoull(line.c_str() + colon + 2, nullptr, 10);
        }
        EXPECT_EQ(std::to_string(sum), c.perft);
    }
    const std::vector<std::string> start = splitLines(runTool({"divide", "1"}).out);
    EXPECT_NE(std::find(start.begin(), start.end(), "e2e4: 1"), start.end());
}

// The tool's value is the engine's evaluate of the position set up as a search root.
TEST(ToolTest, EvalIsTheEnginesEvaluation) {
    EXPECT_EQ(runTool({"eval", START}).out, "9\n");
    const std::vector<std::string> fens = {
        KIWIPETE,
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R b KQ - 3 8",
        "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
        "6k1/5ppp/8/8/8/8/5PPP/3R2K1 b - - 0 1",
    };
    std::string input, expected;
    for (const std::string& fen : fens) {
        clearPawnCache();
        clearEvalCache();
        input += fen + "\n\n";  // blank lines are skipped
        expected += std::to_string(evaluate(positionFromFen(fen))) + "\n";
    }
    const ToolRun fromInput = runTool({"eval"}, input);
    EXPECT_EQ(fromInput.status, 0) << fromInput.err;
    EXPECT_EQ(fromInput.out, expected);
    std::vector<std::string> args = {"eval"};
    args.insert(args.end(), fens.begin(), fens.end());
    EXPECT_EQ(runTool(args).out, expected);
}

TEST(ToolTest, SeeValues) {
    const struct {
        std::vector<std::string> args;
        const char* value;
    } cases[] = {
        {{"see", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5"}, "3\n"},
        {{"see", "4k3/8/4p3/3p4/8/2N5/8/4K3", "w", "-", "-", "0", "1", "c3d5"}, "-2\n"},
        {{"see", "4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1", "D1D5"}, "-8\n"},
        {{"see", "e2e4"}, "0\n"},
    };
    for (const auto& c : cases) {
        const ToolRun r = runTool(c.args);
        EXPECT_EQ(r.status, 0) << c.args[1] << r.err;
        EXPECT_EQ(r.out, c.value) << c.args[1];
    }
}

// Well-formed moves that are not legal moves of their position: one error line
// naming the move, nothing on standard output, status 1.
TEST(ToolTest, SeeRefusesMovesNotLegalInThePosition) {
    const std::vector<std::vector<std::string>> cases = {
        {"see", START, "e2e5"},
        {"see", "e7e8q"},
        {"see", "8/P7/8/8/8/8/8/k1K5 w - - 0 1", "a7a8"},  // a promotion needs its letter
        // The bishop on e2 is pinned to its king by the rook on e7.
        {"see", "4k3/4r3/8/8/8/3p4/4B3/4K3 w - - 0 1", "e2d3"},
        // A white pawn on g7 with h8 empty: no capture there.
        {"see", "4k3/6P1/8/8/8/8/8/4K3 w - - 0 1", "g7h8q"},
    };
    for (const std::vector<std::string>& args : cases) {
        const ToolRun r = runTool(args);
        EXPECT_EQ(r.status, 1) << args.back();
        EXPECT_EQ(r.out, "") << args.back();
        const std::vector<std::string> lines = splitLines(r.err);
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_NE(lines[0].find("\"" + args.back() + "\" is not a legal move"), std::string::npos)
            << lines[0];
    }
    // The same bishop takes on d3 once the pin is gone.
    EXPECT_EQ(runTool({"see", "4k3/8/8/8/8/3p4/4B3/4K3 w - - 0 1", "e2d3"}).out, "1\n");
}

// Positions the engine would refuse: one error line each on standard error, the
// other inputs still done, and a non-zero status at the end.
TEST(ToolTest, RefusedFensAreReportedAndSkipped) {
    const std::vector<std::string> refused = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",  // side to move
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",               // no side field
        "4k3/8/8/8/8/8/8/8 w - - 0 1",                               // no white king
        "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",                            // two white kings
        "4k3/8/8/8/8/8/4R3/4K3 w - - 0 1",                           // black, not to move, in check
    };
    std::string input;
    for (const std::string& fen : refused) input += fen + "\n" + START + "\n";
    const ToolRun r = runTool({"eval"}, input);
    EXPECT_NE(r.status, 0);
    std::string values;
    for (size_t i = 0; i < refused.size(); ++i) values += "9\n";
    EXPECT_EQ(r.out, values);
    const std::vector<std::string> errors = splitLines(r.err);
    ASSERT_EQ(errors.size(), refused.size()) << r.err;
    for (size_t i = 0; i < refused.size(); ++i)
        EXPECT_NE(errors[i].find(refused[i]), std::string::npos) << errors[i];
    EXPECT_EQ(r.err.find("Error in ctm"), std::string::npos);

    for (const std::vector<std::string>& args : {std::vector<std::string>{"perft", "2", refused[0]},
                                                 {"perft", "1", "4k3/8\n/8/8/8/8/8/8 w - -"},
                                                 {"divide", "2", refused[2]},
                                                 {"see", refused[4], "e2e3"},
                                                 {"eval", refused[1], START}}) {
        const ToolRun one = runTool(args);
        EXPECT_NE(one.status, 0) << args[0];
        EXPECT_EQ(splitLines(one.err).size(), 1u) << one.err;
        EXPECT_EQ(one.out, args[0] == "eval" ? "9\n" : "") << args[0];
    }
}

// Each bad command line: one line on standard error naming the fault and the
// command's usage, nothing on standard output, status 2.
TEST(ToolTest, BadCommandLinesGiveUsage) {
    const struct {
        std::vector<std::string> args;
        const char* names;  // the part of the line that says what is wrong
    } cases[] = {
        {{}, "no command"},
        {{"bench"}, "unknown command \"bench\""},
        {{"perft"}, "DEPTH missing"},
        {{"divide"}, "DEPTH missing"},
        {{"perft", "x"}, "DEPTH \"x\""},
        {{"perft", ""}, "DEPTH \"\""},
        {{"perft", "-1"}, "DEPTH \"-1\""},
        {{"perft", "-0"}, "DEPTH \"-0\""},
        {{"perft", "+3"}, "DEPTH \"+3\""},
        {{"perft", " 3"}, "DEPTH \" 3\""},
        {{"perft", "3.0"}, "DEPTH \"3.0\""},
        {{"perft", "31"}, "DEPTH \"31\" is not a whole number from 0 to 30"},
        {{"perft", "99999999999999999999"}, "DEPTH \"99999999999999999999\""},
        {{"perft", "3x", START}, "DEPTH \"3x\""},
        {{"divide", "0"}, "DEPTH \"0\" is not a whole number from 1 to 30"},
        {{"see"}, "MOVE missing"},
        {{"see", "e2"}, "MOVE \"e2\" is not a move in coordinate notation"},
        {{"see", ""}, "MOVE \"\""},
        {{"see", "e2e4x"}, "MOVE \"e2e4x\""},
        {{"see", "e2e4qq"}, "MOVE \"e2e4qq\""},
        {{"see", "i2i4"}, "MOVE \"i2i4\""},
        {{"see", "e0e4"}, "MOVE \"e0e4\""},
        {{"see", START}, "MOVE \"rnbqkbnr/"},  // the FEN without a move
        {{"see", "e2\ne4"}, "MOVE \"e2?e4\""},
    };
    for (const auto& c : cases) {
        const std::string what = c.args.empty() ? "" : c.args.back();
        const ToolRun r = runTool(c.args);
        EXPECT_EQ(r.status, 2) << what;
        EXPECT_EQ(r.out, "") << what;
        const std::vector<std::string> lines = splitLines(r.err);
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_EQ(lines[0].find("vesk-tool: "), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.names), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("; usage: vesk-tool "), std::string::npos) << lines[0];
    }
    const ToolRun help = runTool({"help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage:"), std::string::npos);
}

}  // namespace
