// The command loop in-process: dispatch, the uci reply, isready and the game
// line set up by position.
#include "uci/uci.h"

#include <gtest/gtest.h>

#include <string>

#include "board/fen.h"
#include "search/control.h"
#include "tests/support.h"

namespace {

// Fresh front-end state; run() carries out one line and returns its standard output.
class Uci : public testing::Test {
protected:
    void SetUp() override { resetGameLine(); }
    static std::string run(const std::string& line, std::string* err = nullptr) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        uciExecute(line.c_str());
        std::string e = testing::internal::GetCapturedStderr();
        if (err) *err = e;
        return testing::internal::GetCapturedStdout();
    }
    static std::string currentFen() {
        char text[96];
        writeFen(game.stack[game.top], text);
        return text;
    }
    Restore<GameLine> keepGame{game};
};

const char* const START_PLACEMENT = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -";

}  // namespace

TEST_F(Uci, UciReply) {
    EXPECT_EQ(run("uci\n"), std::string("id name ") + ENGINE_NAME +
                                " 1.3.3 ZQ\n"
                                "id author Tolvane\n"
                                "option name Ponder type check default true\n"
                                "option name Hash type spin default 32 min 0 max 4096\n"
                                "option name personalityFile type string default <empty>\n"
                                "uciok\n");
}

TEST_F(Uci, SilentCommandsAndUnknownWords) {
    struct Case {
        const char* line;
        const char* err;
    } cases[] = {
        {"\n", ""},
        {"   \t \r\n", ""},
        {"ucinewgame\n", ""},
        {"debug on\n", "UCI_debug      =  0x00f49a52c,\n"},
        {"register later\n", "UCI_register   =  0x007ae7e8a,\n"},
        {"UCI\n", "UCI_UCI        =  0x00b882566,\n"},
        {"isReady\n", "UCI_isReady    =  0x0a8a8ae76,\n"},
        {"averyveryverylongword x\n", "UCI_averyveryverylongword =  0x0745a74a4,\n"},
    };
    for (auto& c : cases) {
        std::string err;
        EXPECT_EQ(run(c.line, &err), "") << c.line;
        EXPECT_EQ(err, c.err) << c.line;
    }
    EXPECT_EQ(game.positionSet, 0);
}

// A command is known by the hash of its word alone: another word of the same
// hash is that command.
TEST_F(Uci, WordsOfTheSameHashAreTheSameCommand) {
    std::string err;
    EXPECT_EQ(run("udH\n", &err), run("uci\n"));
    EXPECT_EQ(err, "");
    EXPECT_EQ(run("isreaeX\n", &err), "readyok\n");
    EXPECT_EQ(err, "");
    control.stop = false;
    EXPECT_EQ(run("stpO\n", &err), "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(control.stop, 1);
    control.stop = false;
}

TEST_F(Uci, StopAndPonderhitSetTheFlags) {
    control.stop = false;
    control.ponder = true;
    EXPECT_EQ(run("stop\n"), "");
    EXPECT_EQ(control.stop, 1);
    EXPECT_EQ(run("ponderhit\n"), "");
    EXPECT_EQ(control.ponder, 0);
    control.stop = false;
}

TEST_F(Uci, PositionRepliesWithTheFen) {
    struct Case {
        const char* line;
        int top;
        const char* fen;
    } cases[] = {
        {"position startpos\n", 0, START_PLACEMENT},
        {"position startpos moves e2e4\n", 1, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b - -"},
        {"position startpos moves E2E4 e7e5 g1f3\n", 3,
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b - -"},
        {"position fen 8/8/8/8/4Pp2/8/8/4K2k b - e3 12 40 moves f4e3\n", 1, "8/8/8/8/8/4p3/8/4K2k w - -"},
        {"position fen 4k3/P7/8/8/8/8/8/4K3 w - - moves a7a8n\n", 1, "N3k3/8/8/8/8/8/8/4K3 b - -"},
        {"position fen 4k3/8/8/8/8/8/8/4K3 w -\n", 0, "4k3/8/8/8/8/8/8/4K3 w - -"},
        {"position fen 4k3/8/8/8/8/8/8/4K3 b - - moves\n", 0, "4k3/8/8/8/8/8/8/4K3 b - -"},
        // A FEN of fewer fields keeps its move list.
        {"position fen 4k3/8/8/8/8/8/8/4K3 w moves e1d1 e8f7\n", 2, "8/5k2/8/8/8/8/8/3K4 w - -"},
        {"position fen 4k3/8/8/8/8/8/8/4K3 w - moves e1d1\n", 1, "4k3/8/8/8/8/8/8/3K4 b - -"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(run(c.line), std::string("info string fen = ") + c.fen + "\n") << c.line;
        EXPECT_EQ(game.top, c.top) << c.line;
        EXPECT_EQ(game.positionSet, 1);
        for (int k = 1; k <= game.top; k++) EXPECT_EQ(game.stack[k].prev, &game.stack[k - 1]);
        EXPECT_EQ(game.stack[0].prev, nullptr);
    }
}

// The list ends at a move that cannot be played (or that leaves its own king
// attacked); the position before it is current.
TEST_F(Uci, MoveListStopsAtAnUnplayableMove) {
    struct Case {
        const char* line;
        int top;
        const char* fen;
    } cases[] = {
        {"position startpos moves e2e4 e7e5 e1e3 g1f3\n", 2,
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w - -"},
        {"position startpos moves e2e5 e2e4\n", 0, START_PLACEMENT},
        {"position startpos moves e2e4 zz g1f3\n", 1, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b - -"},
        {"position fen 3rk3/8/8/8/8/8/8/4K3 w - - moves e1d1 d8d7\n", 0, "3rk3/8/8/8/8/8/8/4K3 w - -"},
        {"position fen 3rk3/8/8/8/8/8/8/4K3 w - - moves e1f1 d8d7\n", 2, "4k3/3r4/8/8/8/8/8/5K2 w - -"},
    };
    for (auto& c : cases) {
        std::string err;
        EXPECT_EQ(run(c.line, &err), std::string("info string fen = ") + c.fen + "\n") << c.line;
        EXPECT_EQ(game.top, c.top) << c.line;
    }
}

// A list longer than the game stack stops at its last slot.
TEST_F(Uci, MoveListStopsAtTheStackCapacity) {
    std::string line = "position startpos moves";
    for (int i = 0; i < 300; i++) line += " g1f3 g8f6 f3g1 f6g8";
    std::string err;
    EXPECT_EQ(run(line + "\n", &err),
              "info string fen = rnbqkb1r/pppppppp/5n2/8/8/8/PPPPPPPP/RNBQKBNR b - -\n");
    EXPECT_EQ(game.top, GAME_STACK_SIZE - 1);
    EXPECT_EQ(game.stack[GAME_STACK_SIZE - 1].prev, &game.stack[GAME_STACK_SIZE - 2]);
    EXPECT_FALSE(err.empty());
}

// A position no search can handle is refused and the previous game line stays.
TEST_F(Uci, UnsafeFenLeavesNothingToSearch) {
    const char* refused[] = {
        "position fen 8/8/8/8/8/8/8/4K3 w - -\n",
        "position fen 4k3/8/8/8/8/8/8/8 b - -\n",
        "position fen 4k3/8/8/8/8/8/8/3KK3 w - -\n",
        "position fen 4k3/8/8/8/8/8/4R3/4K3 w - - moves e1d1\n",
        "position fen PPPPk3/PPPPP3/8/8/8/8/8/4K3 w - -\n",
    };
    for (const char* line : refused) {
        run("position startpos moves e2e4\n");
        EXPECT_EQ(game.refused, nullptr);
        std::string err;
        EXPECT_EQ(run(line, &err), "") << line;
        EXPECT_EQ(err.rfind("Error: position refused (", 0), 0u) << line << err;
        EXPECT_EQ(err.back(), '\n');
        EXPECT_EQ(err.find('\n'), err.size() - 1);
        ASSERT_NE(game.refused, nullptr) << line;
        // go names the refusal and answers no move, not one of the earlier position.
        EXPECT_EQ(run("go depth 1\n"), "info string no position to search: position refused (" +
                                           std::string(game.refused) + ")\nbestmove 0000\n")
            << line;
    }
}

TEST_F(Uci, PositionWithoutFenOrStartposEnds) {
    EXPECT_EXIT(uciExecute("position\n"), testing::ExitedWithCode(1), "Error here!");
    EXPECT_EXIT(uciExecute("position Startpos\n"), testing::ExitedWithCode(1), "Error here!");
}

TEST_F(Uci, FirstIsreadySetsUpTheStartOnlyWithoutAPosition) {
    EXPECT_EQ(run("isready\n"), "readyok\n");
    EXPECT_EQ(game.positionSet, 1);
    EXPECT_EQ(game.top, 0);
    EXPECT_EQ(currentFen(), START_PLACEMENT);
    run("position startpos moves e2e4\n");
    EXPECT_EQ(run("isready\n"), "readyok\n");
    EXPECT_EQ(game.top, 1);
}

TEST_F(Uci, PositionBeforeTheFirstIsreadyIsKept) {
    run("position startpos moves e2e4 e7e5\n");
    EXPECT_EQ(run("isready\n"), "readyok\n");
    EXPECT_EQ(run("isready\n"), "readyok\n");
    EXPECT_EQ(game.top, 2);
    EXPECT_EQ(currentFen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w - -");
}

// During a search the first isready answers at once and leaves the root alone;
// position and setoption wait for the end of the search.
TEST_F(Uci, CommandsDuringASearchLeaveTheRootAlone) {
    run("position startpos moves e2e4\n");
    uint64_t key = game.stack[1].key;
    game.searchActive = true;
    EXPECT_EQ(run("isready\n"), "readyok\n");
    EXPECT_EQ(run("position startpos moves d2d4 d7d5\n"), "");
    EXPECT_EQ(run("setoption name Ponder value false\n"), "");
    EXPECT_EQ(run("uci\n").substr(0, 8), "id name ");
    EXPECT_EQ(game.top, 1);
    EXPECT_EQ(game.stack[1].key, key);
    EXPECT_EQ(game.ready, 1);

    // After the bestmove the held lines run in the order they came.
    game.searchActive = false;
    testing::internal::CaptureStdout();
    uciRunHeld();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "info string fen = rnbqkbnr/ppp1pppp/8/3p4/3P4/8/PPP1PPPP/RNBQKBNR w - -\n"
              "ponder set OFF\n");
    EXPECT_EQ(game.top, 2);
    run("setoption name Ponder value true\n");
}

// The start-position set-up of a first isready that came during a search
// happens after it, and only when no position has been set up by then.
TEST_F(Uci, HeldIsreadySetUpRunsInOrder) {
    game.searchActive = true;
    EXPECT_EQ(run("isready\n"), "readyok\n");
    EXPECT_EQ(run("position startpos moves e2e4\n"), "");
    EXPECT_EQ(game.positionSet, 0);
    game.searchActive = false;
    testing::internal::CaptureStdout();
    uciRunHeld();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(game.top, 1);
    EXPECT_EQ(game.positionSet, 1);
}
