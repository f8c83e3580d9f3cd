// The order of the replies, as a GUI that synchronises with isready relies
// on it: a stopped search writes its bestmove before anything read after the
// stop is answered, an infinite search answers only after stop, and a refused
// position is never searched as an older one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support.h"

namespace {

const char* const MATE_IN_ONE = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
// White's king on e1 stands in check from the rook while black is to move.
const char* const SIDE_NOT_TO_MOVE_IN_CHECK = "4k3/8/8/8/8/8/8/r3K3 b - - 0 1";

// Index of the first line that starts with prefix, -1 if none.
int findLine(const std::vector<std::string>& lines, const std::string& prefix) {
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i].rfind(prefix, 0) == 0) return int(i);
    return -1;
}

// Reads lines for the given time; the lines read.
std::vector<std::string> linesWithin(ChildProcess& engine, double seconds) {
    std::vector<std::string> lines;
    std::string line;
    while (engine.readLine(line, seconds)) lines.push_back(line);
    return lines;
}

}  // namespace

// stop and isready (or quit) in one write: the bestmove comes first, whether
// the search is still running or has ended and holds its answer.
TEST(ReplyOrder, BestmoveBeforeWhatFollowsTheStop) {
    const struct {
        const char* name;
        const char* position;
        const char* go;
    } states[] = {
        {"running infinite", "position startpos moves e2e4", "go infinite"},
        {"running ponder", "position startpos moves e2e4", "go ponder wtime 60000 btime 60000"},
        {"holding infinite", "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go infinite"},
        {"holding ponder", "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go ponder"},
    };
    for (const auto& s : states) {
        for (int run = 0; run < 3; run++) {
            ChildProcess engine(enginePath());
            engine.send(s.position);
            engine.send(s.go);
            ASSERT_FALSE(engine.readUntil("info depth 1 ").empty()) << s.name;
            usleep(50000);
            engine.sendRaw("stop\nisready\n");
            auto lines = engine.readUntil("readyok");
            const int best = findLine(lines, "bestmove "), ready = findLine(lines, "readyok");
            ASSERT_GE(ready, 0) << s.name;
            EXPECT_GE(best, 0) << s.name << ": readyok before bestmove";
            EXPECT_LT(best, ready) << s.name;

            engine.send(s.go);
            ASSERT_FALSE(engine.readUntil("info depth 1 ").empty()) << s.name;
            usleep(50000);
            engine.sendRaw("stop\nquit\n");
            EXPECT_EQ(engine.wait(), 0) << s.name;
            EXPECT_NE(engine.drainOutput().find("bestmove "), std::string::npos)
                << s.name << ": quit after stop ended without a bestmove";
        }
    }
}

// An infinite search answers only after stop: not when it finds a mate, not
// after its last iteration (king against king gets there fast), not in a
// stalemate. isready is answered meanwhile; quit ends it without an answer.
TEST(ReplyOrder, InfiniteAnswersOnlyAfterStop) {
    const struct {
        const char* fen;
        const char* answer;  // nullptr: any move
    } cases[] = {
        {MATE_IN_ONE, "bestmove a1a8"},
        {"8/8/4k3/8/8/8/4K3/8 w - - 0 1", nullptr},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "bestmove ZZZZ"},
    };
    for (const auto& c : cases) {
        ChildProcess engine(enginePath());
        engine.send(std::string("position fen ") + c.fen);
        engine.send("go infinite");
        EXPECT_EQ(findLine(linesWithin(engine, 0.8), "bestmove"), -1) << c.fen;
        engine.send("isready");
        auto ready = engine.readUntil("readyok");
        ASSERT_FALSE(ready.empty()) << c.fen;
        EXPECT_EQ(findLine(ready, "bestmove"), -1) << c.fen;
        engine.send("stop");
        auto lines = engine.readUntil("bestmove");
        ASSERT_FALSE(lines.empty()) << c.fen;
        if (c.answer) {
            EXPECT_EQ(lines.back(), c.answer) << c.fen;
        } else {
            EXPECT_EQ(lines.back().rfind("bestmove e", 0), 0u) << lines.back();  // a king move
        }

        engine.send("go infinite");
        usleep(300000);
        engine.send("quit");
        EXPECT_EQ(engine.wait(), 0) << c.fen;
        EXPECT_EQ(engine.drainOutput().find("bestmove"), std::string::npos) << c.fen;
    }
}

// After a refused position no position is kept: every go answers with an info
// string that names the refusal and bestmove 0000 (an infinite one after stop),
// until a position is accepted again. A first isready after it does not bring
// the start position back.
TEST(ReplyOrder, RefusedPositionIsNotSearched) {
    for (const char* before : {"position startpos moves e2e4", ""}) {
        ChildProcess engine(enginePath());
        if (before[0]) {
            engine.send(before);
            engine.readUntil("info string fen");
        }
        engine.send(std::string("position fen ") + SIDE_NOT_TO_MOVE_IN_CHECK);
        engine.send("isready");
        ASSERT_EQ(engine.readUntil("readyok").size(), 1u) << before;
        for (const char* go : {"go depth 3", "go wtime 1000 btime 1000", "go movetime 50", "go infinite"}) {
            engine.send(go);
            std::vector<std::string> lines;
            if (std::string(go) == "go infinite") {
                lines = linesWithin(engine, 0.5);
                EXPECT_EQ(findLine(lines, "bestmove"), -1) << go;
                engine.send("stop");
                auto rest = engine.readUntil("bestmove");
                lines.insert(lines.end(), rest.begin(), rest.end());
            } else {
                lines = engine.readUntil("bestmove");
            }
            ASSERT_EQ(lines.size(), 2u) << before << " / " << go;
            EXPECT_EQ(lines[0].rfind("info string ", 0), 0u) << lines[0];
            EXPECT_NE(lines[0].find("side not to move is in check"), std::string::npos) << lines[0];
            EXPECT_EQ(lines[1], "bestmove 0000") << before << " / " << go;
        }
        // An accepted position ends it.
        engine.send("position startpos moves e2e4");
        engine.send("go depth 2");
        auto lines = engine.readUntil("bestmove");
        ASSERT_FALSE(lines.empty());
        const std::string& best = lines.back();
        ASSERT_GE(best.size(), 13u) << best;
        EXPECT_TRUE(best[10] == '7' || best[10] == '8') << best;  // a black piece moves
        engine.send("quit");
        EXPECT_EQ(engine.wait(), 0);
    }
}
