// vesk-tool: perft and divide counts, evaluation and exchange values through the
// program's output, refused positions and the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "gen/legal.h"
#include "tests/support.h"
#include "tools/tool/san.h"

namespace {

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
    // Pins, checks and discovered checks on the counted last ply.
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, "9467"},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, "62379"},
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
        {{"epd"}, "FILE missing"},
        {{"epd", "-depth", "3"}, "FILE missing"},
        {{"epd", "suite.epd", "-depth"}, "-depth needs a value"},
        {{"epd", "suite.epd", "-depth", "0"}, "-depth \"0\" is not a whole number from 1 to 99"},
        {{"epd", "suite.epd", "-depth", "100"}, "-depth \"100\""},
        {{"epd", "suite.epd", "-depth", "x"}, "-depth \"x\""},
        {{"epd", "suite.epd", "-movetime", "0"}, "-movetime \"0\" is not a number of milliseconds"},
        {{"epd", "suite.epd", "-movetime", "-5"}, "-movetime \"-5\""},
        {{"epd", "suite.epd", "-hash", "4097"}, "-hash \"4097\" is not a size from 0 to 4096 MB"},
        {{"epd", "suite.epd", "-personality"}, "-personality needs a value"},
        {{"epd", "suite.epd", "-depth", "3", "-movetime", "100"}, "-depth and -movetime together"},
        {{"epd", "suite.epd", "-nodes", "100"}, "unknown switch \"-nodes\""},
        {{"epd", "suite.epd", "other.epd"}, "more than one FILE"},
        {{"epd", "suite.epd", "-x\ny"}, "unknown switch \"-x?y\""},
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

// ---- epd: test suites ----

const std::string SUITES = std::string(VESK_SOURCE_DIR) + "/tests/data/";

// A file of the given lines in a fresh directory.
std::string writeSuite(const std::string& name, const std::vector<std::string>& lines) {
    const std::string path = makeTempDir("epd") + "/" + name;
    FILE* f = std::fopen(path.c_str(), "w");
    for (const std::string& line : lines) std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
    return path;
}

// The value after key in a report line ("nodes 123" gives "123"); empty without it.
std::string fieldOf(const std::string& line, const std::string& key) {
    const std::vector<std::string> w = splitWords(line);
    for (size_t i = 0; i + 1 < w.size(); ++i)
        if (w[i] == key) return w[i + 1];
    return "";
}

// Report lines without their times, which vary from run to run.
std::string withoutTimes(const std::string& line) {
    const size_t at = line.find(" time ");
    return at == std::string::npos ? line : line.substr(0, at);
}

const char* const WAC_LINES[] = {
    "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; id \"WAC.001\";",
    "3q1rk1/p4pp1/2pb3p/3p4/6Pr/1PNQ4/P1PB1PP1/4RRK1 b - - bm Bh2+; id \"WAC.009\";",
    "rb3qk1/pQ3ppp/4p3/3P4/8/1P3N2/1P3PPP/3R2K1 w - - bm Qxa8 d6 dxe6 g3; id \"WAC.031\";",
    "1k6/5RP1/1P6/1K6/6r1/8/8/8 w - - bm Ka5 Kc5 b7; id \"WAC.041\";",
    "8/1p6/p5R1/k7/Prpp4/K7/1NP5/8 w - - am Rd6; bm Rb6 Rg5+; id \"WAC.274\";",
};

// Suite positions with their known answers, found at depth 5; a move to avoid,
// a refused line among them, and the closing score.
TEST(ToolTest, EpdReportsEachPositionAndTheScore) {
    std::vector<std::string> lines = {"# five suite positions, two tests of am, one bad line"};
    lines.insert(lines.end(), std::begin(WAC_LINES), std::end(WAC_LINES));
    lines.push_back("");
    lines.push_back("4k3/8/8/8/8/8/8/3QK3 w - - am Qd7+; id \"blunder\";");
    lines.push_back("6k1/5ppp/8/8/8/8/8/R5K1 w - - am Ra8#; id \"avoid the mate\";");
    lines.push_back("6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra9; id \"bad\";");
    const std::string file = writeSuite("wac5.epd", lines);
    const ToolRun r = runTool({"epd", file, "-depth", "5"});
    EXPECT_EQ(r.status, 1) << r.err;  // a line was refused

    const std::vector<std::string> out = splitLines(r.out);
    ASSERT_EQ(out.size(), 8u) << r.out;
    const char* const expected[] = {
        "WAC.001 found Qg6 expected bm Qg6 solved depth 4 score mate 2 nodes ",
        "WAC.009 found Bh2+ expected bm Bh2+ solved depth 5 score mate 5 nodes ",
        "WAC.031 found dxe6 expected bm Qxa8 d6 dxe6 g3 solved depth 5 score cp ",
        "WAC.041 found Ka5 expected bm Ka5 Kc5 b7 solved depth 5 score cp ",
        "WAC.274 found Rb6 expected am Rd6 bm Rb6 Rg5+ solved depth 5 score cp ",
        "blunder found ",
        "avoid the mate found Ra8# expected am Ra8# unsolved depth 1 score mate 1 nodes ",
    };
    uint64_t nodes = 0;
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(withoutTimes(out[i]).compare(0, std::strlen(expected[i]), expected[i]), 0) << out[i];
        EXPECT_NE(fieldOf(out[i], "time"), "") << out[i];
        EXPECT_NE(fieldOf(out[i], "nodes"), "") << out[i];
        nodes += std::strtoull(fieldOf(out[i], "nodes").c_str(), nullptr, 10);
    }
    EXPECT_NE(out[5].find("expected am Qd7+ solved depth 5"), std::string::npos) << out[5];
    EXPECT_EQ(out[7].find("solved 6 of 7, nodes " + std::to_string(nodes) + ", time "), 0u) << out[7];
    EXPECT_NE(out[7].find(" s, 1 line refused"), std::string::npos) << out[7];

    // The refused line names its number and its fault; progress counts the positions.
    EXPECT_NE(r.err.find("vesk-tool: " + file + ":10: bm \"Ra9\": not a move in algebraic notation\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("position 1 of 7 (WAC.001), 0 solved so far"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("position 7 of 7 (avoid the mate), 6 solved so far"), std::string::npos) << r.err;
}

struct EngineAnswer {
    std::string move, depth, nodes;
};

// The engine's own answer to "go depth N" from a fresh process.
EngineAnswer engineGo(const std::string& fen, int depth) {
    ChildProcess engine(enginePath());
    engine.send("position fen " + fen);
    engine.send("go depth " + std::to_string(depth));
    EngineAnswer a;
    for (const std::string& line : engine.readUntil("bestmove", 60)) {
        if (line.rfind("info depth ", 0) == 0) {
            a.depth = fieldOf(line, "depth");
            a.nodes = fieldOf(line, "nodes");
        }
        if (line.rfind("bestmove ", 0) == 0) a.move = fieldOf(line, "bestmove");
    }
    engine.send("quit");
    engine.wait();
    return a;
}

// Each position is searched as the engine searches it after "position fen" and
// "go depth N": the same move, depth and node count, whatever was searched before.
TEST(ToolTest, EpdSearchesAsTheEnginesGoCommand) {
    std::vector<std::string> lines(std::begin(WAC_LINES), std::end(WAC_LINES));
    lines.push_back("r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPBN1PP1/R1BQR1K1 w - - bm d5; id \"quiet\";");
    const std::string file = writeSuite("same.epd", lines);
    const ToolRun r = runTool({"epd", file, "-depth", "6"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> out = splitLines(r.out);
    ASSERT_EQ(out.size(), lines.size() + 1) << r.out;
    initEngineTables();
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> w = splitWords(lines[i]);
        const std::string fen = w[0] + " " + w[1] + " " + w[2] + " " + w[3];
        const EngineAnswer a = engineGo(fen, 6);
        const Position pos = positionFromFen(fen);
        Position next;
        ASSERT_TRUE(playMoveText(pos, next, a.move.c_str())) << fen << " " << a.move;
        EXPECT_EQ(fieldOf(out[i], "found"), sanOf(pos, next.move)) << out[i];
        EXPECT_EQ(fieldOf(out[i], "depth"), a.depth) << out[i];
        EXPECT_EQ(fieldOf(out[i], "nodes"), a.nodes) << out[i];
    }
}

// The table size and the personality reach the search: the built-in values from
// their file change nothing, a personality of one parameter changes the search.
TEST(ToolTest, EpdHashAndPersonality) {
    const std::string file = writeSuite("two.epd", {WAC_LINES[2], WAC_LINES[3]});
    const ToolRun plain = runTool({"epd", file, "-depth", "5"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::vector<std::string> base = splitLines(plain.out);
    ASSERT_EQ(base.size(), 3u);

    const ToolRun builtIn =
        runTool({"epd", file, "-depth", "5", "-personality", VESK_SOURCE_DIR "/personalities/default.txt"});
    EXPECT_EQ(builtIn.status, 0) << builtIn.err;
    EXPECT_NE(builtIn.err.find("43 parameters changed out of 43 total"), std::string::npos) << builtIn.err;
    const std::vector<std::string> same = splitLines(builtIn.out);
    ASSERT_EQ(same.size(), 3u);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(withoutTimes(same[i]), withoutTimes(base[i]));

    const std::string onlyPawns = writeSuite("pawns.txt", {"pval 1000 1000"});
    const ToolRun changed = runTool({"epd", file, "-depth", "5", "-personality", onlyPawns});
    EXPECT_EQ(changed.status, 0) << changed.err;
    EXPECT_NE(changed.err.find("1 parameters changed"), std::string::npos) << changed.err;
    EXPECT_NE(withoutTimes(splitLines(changed.out)[0]), withoutTimes(base[0]));

    const ToolRun noTable = runTool({"epd", file, "-depth", "5", "-hash", "0"});
    EXPECT_EQ(noTable.status, 0) << noTable.err;
    EXPECT_EQ(splitLines(noTable.out).size(), 3u);

    const ToolRun timed = runTool({"epd", file, "-movetime", "50"});
    EXPECT_EQ(timed.status, 0) << timed.err;
    const std::vector<std::string> t = splitLines(timed.out);
    ASSERT_EQ(t.size(), 3u) << timed.out;
    EXPECT_EQ(t[2].find("solved "), 0u) << t[2];
    EXPECT_GE(std::atoi(fieldOf(t[0], "depth").c_str()), 1) << t[0];

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"epd", SUITES + "missing.epd"},
          std::vector<std::string>{"epd", file, "-personality", SUITES + "missing.txt"},
          std::vector<std::string>{"epd", file, "-personality", SUITES}}) {
        const ToolRun r = runTool(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(splitLines(r.err).size(), 1u) << r.err;
    }
}

// The published suites run unchanged: every line read, none refused.
TEST(ToolTest, EpdRunsTheShippedSuites) {
    for (const auto& s : {std::make_pair("wac.epd", 300), std::make_pair("bk.epd", 24)}) {
        const ToolRun r = runTool({"epd", SUITES + s.first, "-depth", "1"});
        EXPECT_EQ(r.status, 0) << s.first;
        EXPECT_EQ(r.err.find("vesk-tool:"), std::string::npos) << r.err;
        const std::vector<std::string> out = splitLines(r.out);
        ASSERT_EQ(out.size(), size_t(s.second) + 1) << s.first;
        EXPECT_NE(out.back().find(" of " + std::to_string(s.second) + ", nodes "), std::string::npos)
            << out.back();
    }
}

}  // namespace
