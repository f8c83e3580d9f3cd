// Searches through the engine program, as a GUI drives them: info and bestmove
// lines, mates and positions without moves, time limits, infinite and ponder
// holds, legality of every answer, determinism and the bench signature.
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "board/attacks.h"
#include "board/fen.h"
#include "eval/params.h"
#include "gen/legal.h"
#include "gen/make.h"
#include "gen/movegen.h"
#include "tests/support.h"

namespace {

const char* const MATE_IN_ONE = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";

// Texts of the legal moves of pos.
std::vector<std::string> legalMoves(const Position& pos) {
    Move list[MAX_MOVES];
    const int n = genAllMoves(pos, list);
    std::vector<std::string> texts;
    for (int i = 0; i < n; i++) {
        Position child;
        make(pos, child, list[i]);
        if (kingAttacked(child, sideToMove(pos))) continue;
        char text[8];
        moveToText(list[i], text);
        texts.push_back(text);
    }
    return texts;
}

bool contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

std::vector<std::string> splitText(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Lines that start with prefix.
std::vector<std::string> linesStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

// Reads lines for the given time; true when one of them started with prefix.
bool seenWithin(ChildProcess& engine, const std::string& prefix, double seconds) {
    const double end = wallClock() + seconds;
    std::string line;
    while (wallClock() < end)
        if (engine.readLine(line, end - wallClock()) && line.rfind(prefix, 0) == 0) return true;
    return false;
}

// The time and nps fields of info lines vary from run to run; the rest must not.
std::string withoutTimes(const std::string& text) {
    static const std::regex fields(" (time|nps) [0-9]+");
    return std::regex_replace(text, fields, " $1 -");
}

// Checks a "bestmove X [ponder Y]" line against the position the search started from.
void expectLegalAnswer(const std::string& bestLine, const Position& root) {
    const auto w = splitText(bestLine);
    ASSERT_GE(w.size(), 2u) << bestLine;
    ASSERT_EQ(w[0], "bestmove");
    ASSERT_TRUE(contains(legalMoves(root), w[1])) << bestLine;
    if (w.size() == 4) {
        ASSERT_EQ(w[2], "ponder");
        Position next;
        ASSERT_EQ(playMoveText(root, next, w[1].c_str()), 1);
        EXPECT_TRUE(contains(legalMoves(next), w[3])) << bestLine;
    } else {
        EXPECT_EQ(w.size(), 2u) << bestLine;
    }
}

}  // namespace

// A stop or ponderhit while idle changes nothing for the next search.
TEST(SearchProtocol, GoDepthOneGivesOneInfoLine) {
    ChildProcess engine(enginePath());
    engine.send("position startpos");
    engine.send("stop");
    engine.send("ponderhit");
    engine.send("go depth 1");
    auto lines = engine.readUntil("bestmove", 30);
    ASSERT_FALSE(lines.empty());
    auto infos = linesStarting(lines, "info depth");
    ASSERT_EQ(infos.size(), 1u);
    static const std::regex format(
        "info depth 1 time [0-9]+ nodes [0-9]+ score cp -?[0-9]+ nps [0-9]+ pv ([a-h][1-8][a-h][1-8] )+");
    EXPECT_TRUE(std::regex_match(infos[0], format)) << infos[0];
    expectLegalAnswer(lines.back(), positionFromFen(START_FEN));
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
}

namespace {

// An info line's depth, score text and line text ("e2e4 e7e5 ").
struct InfoLine {
    int depth;
    std::string score, pv;
};

InfoLine parseInfo(const std::string& line) {
    static const std::regex format(
        "info depth ([0-9]+) time [0-9]+ nodes [0-9]+ score ((cp|mate) -?[0-9]+) nps [0-9]+ pv (.*)");
    std::smatch m;
    EXPECT_TRUE(std::regex_match(line, m, format)) << line;
    if (m.empty()) return {0, "", ""};
    return {std::stoi(m[1]), m[2], m[4]};
}

}  // namespace

// Iterations 1 to 4 write only their own line. From iteration 5 on the root
// search reports every new best move, each beginning with another move, and the
// iteration's line repeats the score and line of the last report.
TEST(SearchProtocol, RootReportsEachNewBestMoveFromIterationFive) {
    const struct {
        const char* position;
        int depth;
    } cases[] = {
        {"position startpos moves e2e4 c7c5 g1f3", 8},
        {"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 7},
    };
    ChildProcess engine(enginePath());
    for (const auto& c : cases) {
        engine.send(c.position);
        engine.send("go depth " + std::to_string(c.depth));
        auto lines = engine.readUntil("bestmove", 60);
        ASSERT_FALSE(lines.empty()) << c.position;
        std::vector<std::vector<InfoLine>> byDepth(size_t(c.depth) + 1);
        int lastDepth = 1;
        for (const auto& l : linesStarting(lines, "info depth ")) {
            const InfoLine info = parseInfo(l);
            ASSERT_GE(info.depth, lastDepth) << l;
            ASSERT_LE(info.depth, c.depth) << l;
            lastDepth = info.depth;
            byDepth[size_t(info.depth)].push_back(info);
        }
        for (int k = 1; k <= c.depth; k++) {
            const auto& group = byDepth[size_t(k)];
            if (k <= 4) {
                EXPECT_EQ(group.size(), 1u) << c.position << " depth " << k;
                continue;
            }
            ASSERT_GE(group.size(), 2u) << c.position << " depth " << k;
            const InfoLine& report = group[group.size() - 2];
            EXPECT_EQ(group.back().score, report.score) << c.position << " depth " << k;
            EXPECT_EQ(group.back().pv, report.pv) << c.position << " depth " << k;
            for (size_t i = 1; i + 1 < group.size(); i++)
                EXPECT_NE(splitText(group[i].pv)[0], splitText(group[i - 1].pv)[0])
                    << c.position << " depth " << k;
        }
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
}

// A single legal root move is searched and answered like any other. A move that
// repeats the game's position scores 0 with a line of that move alone: when every
// iteration's line has one move, bestmove comes without ponder.
TEST(SearchProtocol, ForcedAndRepeatingRootMoves) {
    const struct {
        const char* position;
        const char* move;
        bool alone;  // every line is the move alone
    } cases[] = {
        {"position fen k7/8/8/8/8/8/1r6/K7 w - - 0 1", "a1b2", false},
        // A knight against queen and rook: only going back to f3 saves the game.
        {"position fen 7k/8/8/q7/r7/8/8/6NK w - - 0 1 moves g1f3 h8g8 f3g1 g8h8", "g1f3", true},
    };
    ChildProcess engine(enginePath());
    for (const auto& c : cases) {
        engine.send(c.position);
        engine.send("go depth 6");
        auto lines = engine.readUntil("bestmove", 30);
        ASSERT_FALSE(lines.empty()) << c.position;
        const auto infos = linesStarting(lines, "info depth ");
        ASSERT_GE(infos.size(), 6u) << c.position;
        for (const auto& l : infos) {
            const InfoLine info = parseInfo(l);
            const auto pv = splitText(info.pv);
            ASSERT_FALSE(pv.empty()) << l;
            EXPECT_EQ(pv[0], c.move) << l;
            if (c.alone) {
                EXPECT_EQ(info.pv, std::string(c.move) + " ") << l;
                EXPECT_EQ(info.score, "cp 0") << l;
            }
        }
        EXPECT_EQ(parseInfo(infos.back()).depth, 6) << c.position;
        const auto best = splitText(lines.back());
        ASSERT_GE(best.size(), 2u);
        EXPECT_EQ(best[1], c.move);
        EXPECT_EQ(best.size(), c.alone ? 2u : 4u) << lines.back();
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
}

// A found mate ends a search that has no time limit; an infinite one holds its
// answer until stop, as the reply-order tests show.
TEST(SearchProtocol, MateInOneEndsWithoutATimeLimit) {
    ChildProcess engine(enginePath());
    engine.send(std::string("position fen ") + MATE_IN_ONE);
    engine.send("go depth 60");
    auto lines = engine.readUntil("bestmove", 30);
    ASSERT_FALSE(lines.empty());
    auto infos = linesStarting(lines, "info depth");
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_NE(infos[0].find(" score mate 1 "), std::string::npos) << infos[0];
    EXPECT_EQ(lines.back(), "bestmove a1a8");
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
}

// Mate scores count moves: giving mate with the second own move is mate 2,
// being mated after one reply mate -1.
TEST(SearchProtocol, MateScoresInTheInfoLines) {
    const struct {
        const char* fen;
        const char* score;
        const char* best;
    } cases[] = {
        {"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", " score mate 2 ", "bestmove a1a6 ponder b7a6"},
        {"kbK5/pp6/RP6/8/8/8/8/8 b - - 0 1", " score mate -1 ", "bestmove b7a6 ponder b6b7"},
    };
    ChildProcess engine(enginePath());
    for (const auto& c : cases) {
        engine.send(std::string("position fen ") + c.fen);
        engine.send("go depth 20");
        auto lines = engine.readUntil("bestmove", 30);
        ASSERT_GE(lines.size(), 2u) << c.fen;
        EXPECT_NE(lines[lines.size() - 2].find(c.score), std::string::npos) << lines[lines.size() - 2];
        EXPECT_EQ(lines.back(), c.best);
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
}

// Personalities at the ends of the range a file allows (every parameter at the largest,
// the smallest, or mixed values; a pawn of 4000 centipawns): each search still answers a
// legal move, and every score is a centipawn score within +-30000.
TEST(SearchProtocol, ExtremePersonalitiesGiveLegalMovesAndBoundedScores) {
    const std::string dir = makeTempDir("extreme_personality");
    ASSERT_FALSE(dir.empty());
    const struct {
        const char* name;
        const char* mg;
        const char* eg;
    } personalities[] = {
        {"high", "1073741823", "1073741823"},
        {"low", "-1073741824", "-1073741824"},
        {"mixed", "1073741823", "-1073741824"},
        {"pawn", nullptr, nullptr},
    };
    const char* fens[] = {
        START_FEN,
        "r3k2r/p1pp1pb1/bn2pnp1/2qPN3/1p2P3/2N2Q1p/PPPBBPPP/R4RK1 w kq - 0 1",
        "4k3/8/8/8/8/8/8/3QK3 b - - 0 1",
    };
    static const std::regex score(" score cp (-?[0-9]+) ");
    ChildProcess engine(enginePath());
    for (const auto& p : personalities) {
        const std::string path = dir + "/" + p.name + ".txt";
        {
            std::ofstream file(path);
            for (int i = 0; i < PARAM_COUNT; i++)
                if (p.mg)
                    file << paramNames[i] << " " << p.mg << " " << p.eg << "\n";
                else
                    file << paramNames[i] << (i == P_PVAL ? " 40000 40000\n" : " 0 0\n");
        }
        engine.send("setoption name personalityFile value " + path);
        for (const char* fen : fens) {
            engine.send(std::string("position fen ") + fen);
            engine.send("go depth 5");
            auto lines = engine.readUntil("bestmove", 30);
            ASSERT_FALSE(lines.empty()) << p.name << " " << fen;
            expectLegalAnswer(lines.back(), positionFromFen(fen));
            const auto infos = linesStarting(lines, "info depth");
            ASSERT_FALSE(infos.empty()) << p.name << " " << fen;
            EXPECT_EQ(infos.back().rfind("info depth 5 ", 0), 0u) << p.name << ": " << infos.back();
            for (const std::string& info : infos) {
                std::smatch m;
                ASSERT_TRUE(std::regex_search(info, m, score)) << p.name << ": " << info;
                EXPECT_LE(std::abs(std::stoi(m[1])), 30000) << p.name << ": " << info;
            }
        }
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
}

TEST(SearchProtocol, RootWithoutMoves) {
    const struct {
        const char* fen;
        const char* score;
    } cases[] = {
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", " score mate -1 "},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", " score cp 0 "},
    };
    ChildProcess engine(enginePath());
    for (const auto& c : cases) {
        engine.send(std::string("position fen ") + c.fen);
        engine.send("go wtime 10000 btime 10000");
        auto lines = engine.readUntil("bestmove", 30);
        ASSERT_FALSE(lines.empty()) << c.fen;
        auto infos = linesStarting(lines, "info depth");
        ASSERT_EQ(infos.size(), 1u) << c.fen;
        EXPECT_NE(infos[0].find(c.score), std::string::npos) << infos[0];
        EXPECT_EQ(lines.back(), "bestmove ZZZZ");
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
}

// The hard limit is four times the goal after the start: movetime 300 gives
// 1.2 s; a bare clock of 50 ms, and an overdrawn one, the shortest goal of
// 0.005 s and 0.02 s; one second for one move a goal of 1/6 s and 0.667 s.
TEST(SearchProtocol, TimedSearchesAnswerWithinTheHardLimit) {
    const struct {
        const char* go;
        double hardLimit;
    } cases[] = {
        {"go movetime 300", 1.2},
        {"go wtime 50 btime 50", 0.02},
        {"go wtime 1000 winc 0 movestogo 1", 4.0 / 6},
        {"go wtime -100 btime -100 winc 1000 binc 1000", 0.02},
    };
    Position line[7];
    line[0] = positionFromFen(START_FEN);
    std::string command = "position startpos moves";
    int top = 0;
    for (const char* m : {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6"}) {
        ASSERT_EQ(playMoveText(line[top], line[top + 1], m), 1) << m;
        command += std::string(" ") + m;
        top++;
    }
    ChildProcess engine(enginePath());
    for (const auto& c : cases) {
        engine.send(command);
        engine.send("isready");
        engine.readUntil("readyok");
        const double start = wallClock();
        engine.send(c.go);
        auto lines = engine.readUntil("bestmove", 10);
        const double elapsed = wallClock() - start;
        ASSERT_FALSE(lines.empty()) << c.go;
        expectLegalAnswer(lines.back(), line[top]);
        // The limit plus room for a slow (sanitizer) build's poll interval.
        EXPECT_LT(elapsed, c.hardLimit + 0.8) << c.go;
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
}

// An infinite search answers isready at once and holds bestmove until stop.
TEST(SearchProtocol, InfiniteHoldsBestmoveUntilStop) {
    ChildProcess engine(enginePath());
    engine.send("position startpos moves d2d4");
    engine.send("go infinite");
    engine.send("isready");
    auto ready = engine.readUntil("readyok", 10);
    ASSERT_FALSE(ready.empty());
    EXPECT_EQ(ready.back(), "readyok");
    EXPECT_TRUE(linesStarting(ready, "bestmove").empty());
    EXPECT_FALSE(seenWithin(engine, "bestmove", 0.5));
    engine.send("stop");
    auto lines = engine.readUntil("bestmove", 10);
    ASSERT_FALSE(lines.empty());
    Position root = positionFromFen(START_FEN), next;
    ASSERT_EQ(playMoveText(root, next, "d2d4"), 1);
    expectLegalAnswer(lines.back(), next);
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
}

// While pondering no time limit ends the search; ponderhit turns it into the
// timed search (whose limits have passed long ago), stop ends it at once.
TEST(SearchProtocol, PonderHoldsBestmoveUntilPonderhitOrStop) {
    ChildProcess engine(enginePath());
    engine.send("position startpos moves e2e4");
    engine.send("go ponder wtime 100 btime 100");
    EXPECT_FALSE(seenWithin(engine, "bestmove", 0.5));
    engine.send("isready");
    auto ready = engine.readUntil("readyok", 10);
    ASSERT_FALSE(ready.empty());
    EXPECT_EQ(ready.back(), "readyok");
    EXPECT_TRUE(linesStarting(ready, "bestmove").empty());
    engine.send("ponderhit");
    auto lines = engine.readUntil("bestmove", 10);
    ASSERT_FALSE(lines.empty());
    Position root = positionFromFen(START_FEN), next;
    ASSERT_EQ(playMoveText(root, next, "e2e4"), 1);
    expectLegalAnswer(lines.back(), next);

    // A mate found while pondering is held too.
    engine.send(std::string("position fen ") + MATE_IN_ONE);
    engine.send("go ponder wtime 100 btime 100");
    EXPECT_FALSE(seenWithin(engine, "bestmove", 0.5));
    engine.send("stop");
    lines = engine.readUntil("bestmove", 10);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "bestmove a1a8");
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
}

// Without further input neither stop nor ponderhit can come: the end of input
// ends a ponder or infinite search and its hold, and then the engine.
TEST(SearchProtocol, EndOfInputEndsPonderAndInfiniteSearches) {
    const char* const commands[] = {
        "position startpos\ngo infinite\n",
        "position startpos\ngo ponder wtime 60000 btime 60000\n",
        "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo ponder\n",
    };
    for (const char* c : commands) {
        ChildProcess engine(enginePath());
        engine.sendRaw(c);
        engine.closeInput();
        const std::string out = engine.drainOutput(20);
        EXPECT_NE(out.find("\nbestmove "), std::string::npos) << c << out;
        EXPECT_EQ(engine.wait(), 0) << c;
    }
}

// Every answer is a legal move of the searched position, the ponder move one of the next.
TEST(SearchProtocol, EveryBestmoveIsLegal) {
    const struct {
        const char* fen;
        std::vector<const char*> moves;
        const char* go;
    } cases[] = {
        {START_FEN, {}, "go depth 4"},
        {START_FEN, {"e2e4", "d7d5", "e4e5", "f7f5"}, "go depth 5"},  // en passant available
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", {}, "go movetime 200"},
        {"rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3", {}, "go depth 5"},  // in check
        {"8/P7/8/8/8/8/6kp/K7 w - - 0 1", {}, "go wtime 2000 btime 2000"},                     // promotions
        {"k7/8/1Q6/8/8/8/8/6K1 w - - 0 1", {}, "go depth 6"},  // stalemate traps
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", {"e1g1", "e8d7"}, "go btime 5000 wtime 5000 movestogo 20"},
    };
    ChildProcess engine(enginePath());
    for (const auto& c : cases) {
        std::string command = std::string("position fen ") + c.fen;
        Position line[8];
        line[0] = positionFromFen(c.fen);
        int top = 0;
        if (!c.moves.empty()) command += " moves";
        for (const char* m : c.moves) {
            command += std::string(" ") + m;
            ASSERT_EQ(playMoveText(line[top], line[top + 1], m), 1) << m;
            top++;
        }
        engine.send(command);
        engine.send(c.go);
        auto lines = engine.readUntil("bestmove", 30);
        ASSERT_FALSE(lines.empty()) << c.fen;
        expectLegalAnswer(lines.back(), line[top]);
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
}

// 64-bit FNV-1a hash of a text.
uint64_t textHash(const std::string& text) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ULL;
    return h;
}

// The same commands give the same output apart from the time and nps fields,
// run to run and in both builds: the output's hash is the same fixed number
// for the 64-bit and the 32-bit program. Like the bench signature it changes
// whenever the search, the move order or the evaluation changes; update it then.
TEST(SearchProtocol, SameCommandsSameOutput) {
    constexpr uint64_t OUTPUT_SIGNATURE = 0x50b7424010dc7678ULL;
    const std::string commands =
        "position startpos moves e2e4 c7c5 g1f3\ngo depth 7\n"
        "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\ngo depth 6\n"
        "position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1\ngo depth 9\n";
    std::string outputs[2];
    for (std::string& out : outputs) {
        ChildProcess engine(enginePath());
        engine.sendRaw(commands);
        engine.closeInput();
        out = withoutTimes(engine.drainOutput(60));
        EXPECT_EQ(engine.wait(), 0);
    }
    EXPECT_EQ(std::count(outputs[0].begin(), outputs[0].end(), '\n') > 10, true) << outputs[0];
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_EQ(textHash(outputs[0]), OUTPUT_SIGNATURE)
        << std::hex << "output signature 0x" << textHash(outputs[0]) << "\n"
        << outputs[0];
}

// A search's records in the log: the time goal, the table header, one row per
// iteration agreeing with its info line, the total time, the pawn cache
// statistics and the bestmove line.
TEST(SearchProtocol, SearchRecordsInTheLog) {
    const std::string path = makeTempDir("search_protocol_log") + "/engine.log";
    ChildProcess engine(enginePath(), {"-log", path});
    engine.send("position startpos moves e2e4");
    engine.send("go depth 4");
    auto lines = engine.readUntil("bestmove", 30);
    ASSERT_FALSE(lines.empty());
    const std::string bestLine = lines.back();
    engine.send("go movetime 100");
    engine.readUntil("bestmove", 30);
    engine.send("go btime 3000 movestogo 10");
    engine.readUntil("bestmove", 30);
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();

    // The depth search: header, rows 1 to 4, closing lines.
    const std::string header =
        "DEPTH      TIME         NODES      KNPS    SCORE   PRINCIPAL VARIATION\n"
        "-----  --------  ------------  --------  -------   "
        "-------------------------------------------------\n";
    const size_t at = log.find(header);
    ASSERT_NE(at, std::string::npos) << log;
    std::istringstream rows(log.substr(at + header.size()));
    for (int k = 1; k <= 4; k++) {
        std::string row;
        ASSERT_TRUE(std::getline(rows, row)) << k;
        ASSERT_GT(row.size(), 51u) << row;
        // The info line of the iteration: the last one with its depth.
        std::vector<std::string> info;
        for (const auto& l : linesStarting(lines, "info depth " + std::to_string(k) + " "))
            info = splitText(l);
        ASSERT_GE(info.size(), 13u) << k;
        char score[16];
        std::snprintf(score, sizeof score, "%7.2f", std::stoi(info[9]) * 0.01);
        const std::string pv = row.substr(51);
        std::string infoPv;
        for (size_t i = 13; i < info.size(); i++) infoPv += info[i] + " ";
        EXPECT_EQ(std::stoi(row.substr(0, 5)), k) << row;
        EXPECT_EQ(row.substr(5, 2), "  ") << row;
        EXPECT_EQ(row.substr(15, 2), "  ") << row;
        EXPECT_EQ(std::stoull(row.substr(17, 12)), std::stoull(info[6])) << row;
        EXPECT_EQ(row.substr(41, 7), score) << row;
        EXPECT_EQ(pv, infoPv) << row;
    }
    std::string rest;
    ASSERT_TRUE(std::getline(rows, rest));
    EXPECT_TRUE(std::regex_match(rest, std::regex("Total move time +[0-9]+\\.[0-9]"))) << rest;
    ASSERT_TRUE(std::getline(rows, rest));
    EXPECT_EQ(rest, "");
    ASSERT_TRUE(std::getline(rows, rest));
    EXPECT_TRUE(std::regex_match(
        rest,
        std::regex("Etable statistics: +[0-9]+ hits  +[0-9]+ probes   Rate = +[0-9]+\\.[0-9]{3} percent")))
        << rest;
    ASSERT_TRUE(std::getline(rows, rest));
    EXPECT_EQ(rest, bestLine);

    // The goal lines of movetime and of moves to go.
    EXPECT_NE(log.find("Time Left:      0.1\n"), std::string::npos);
    EXPECT_NE(log.find("We have      3.0 seconds to make 10 moves =      0.2 goal\n"), std::string::npos);
}

// The bench signature: the total node count of a fixed-depth search of the bench
// positions, equal for the 64-bit and the 32-bit build. It changes whenever the
// search, the move order or the evaluation changes; update it then.
TEST(SearchProtocol, BenchSignature) {
    constexpr const char* SIGNATURE = "Bench: 765012";
    ChildProcess bench(VESK_BENCH_PATH, {"7"});
    const std::string out = bench.drainOutput(120);
    EXPECT_EQ(bench.wait(), 0);
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(linesStarting(lines, "Position ").size(), 31u);
    EXPECT_EQ(lines.back(), SIGNATURE) << out;
}
