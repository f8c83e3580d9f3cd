// The engine program driven over pipes as a GUI drives it: start-up, command
// line, log, the command loop, position, and commands around a search.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support.h"
#include "uci/uci.h"

namespace {

// Tests compare the whole error stream with this text, so an equal result also shows that the
// engine wrote nothing else there.
const std::string BANNER = "Vesk Version 1.3.3 ZQ\n";

// The program argument has to be the same path the child was started with, because the usage text
// repeats it. The comparison is byte for byte, so blanks and line feeds count.
std::string usageText(const std::string& program) {
    return "\nusage: " + program +
           " {options} \n\n"
           "  -log FILE      log file name\n"
           "  -cpu {0|1}     cpu time?\n"
           "  -help          display this help message\n"
           "  -lmr {1|0}     use late move reductions\n"
           "  -ckq {1|0}     use checks in quies\n"
           "  -nmp {1|0}     use null move pruning\n"
           "\n";
}

// Binary mode keeps the bytes as written. A file that cannot be opened gives an empty string, not
// an error, so a missing file shows up in the caller's checks.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sends isready and waits for its answer; false when none comes.
bool ready(ChildProcess& engine) {
    // This also serves as a barrier. An idle engine works through its input in order, so once
    // readyok is read, the error text of earlier commands is there to be checked. During a search
    // it is no such barrier for held commands.
    engine.send("isready");
    auto lines = engine.readUntil("readyok");
    return !lines.empty() && lines.back() == "readyok";
}

// Index of the first line equal to text (or starting with it when prefix), -1 if none.
int findLine(const std::vector<std::string>& lines, const std::string& text, bool prefix = false) {
    // rfind with position 0 can match at the start of the line and nowhere else, which makes it a
    // starts-with test.
    for (size_t i = 0; i < lines.size(); i++)
        if (prefix ? lines[i].rfind(text, 0) == 0 : lines[i] == text) return int(i);
    return -1;
}

}  // namespace

TEST(Protocol, UciReplyAfterTheBanner) {
    ChildProcess engine(enginePath());
    engine.send("uci");
    auto lines = engine.readUntil("uciok");
    // readUntil hands back the lines up to and including uciok, so a missing, extra or reordered
    // line makes the vectors differ.
    std::vector<std::string> expected = {
        std::string("id name ") + ENGINE_NAME + " 1.3.3 ZQ",
        "id author Tolvane",
        "option name Ponder type check default true",
        "option name Hash type spin default 32 min 0 max 4096",
        "option name personalityFile type string default <empty>",
        "uciok",
    };
    EXPECT_EQ(lines, expected);
    // The banner is on the error stream by the time the first reply is read.
    EXPECT_EQ(engine.errorText(), BANNER);
    EXPECT_TRUE(ready(engine));
    // Neither ucinewgame nor quit may print a reply; the empty drainOutput below checks this.
    engine.send("ucinewgame");
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
    EXPECT_EQ(engine.drainOutput(), "");
    EXPECT_EQ(engine.errorText(), BANNER);
}

// Just the first word of a line is reported ("debug", not "debug on"), commands are case-sensitive
// ("UCI" is unknown although "uci" is a command), and empty or blank lines pass silently.
TEST(Protocol, UnknownWordsAreReportedOnTheErrorStream) {
    ChildProcess engine(enginePath());
    engine.send("debug on");
    engine.send("UCI");
    engine.send("register later");
    engine.send("");
    engine.send("   ");
    EXPECT_TRUE(ready(engine));
    EXPECT_EQ(engine.errorText(), BANNER +
                                      "UCI_debug      =  0x00f49a52c,\n"
                                      "UCI_UCI        =  0x00b882566,\n"
                                      "UCI_register   =  0x007ae7e8a,\n");
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
}

// The usage text is the entire error output: help ends with status 0 before any banner appears.
TEST(Protocol, HelpPrintsTheUsage) {
    ChildProcess engine(enginePath(), {"-help"});
    EXPECT_EQ(engine.wait(), 0);
    EXPECT_EQ(engine.errorText(), usageText(enginePath()));
    EXPECT_EQ(engine.drainOutput(), "");
}

// The message must be the first thing on the error stream, followed by the usage text, so these
// runs fail before the banner. Positions count from 1 after the program name: in "-cpu 1 word" the
// stray word is argument 3. A final "-log" with no file name gives "No argument".
TEST(Protocol, CommandLineErrorsEndWithStatus255) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"-lmr", "1"}, "Error. option -lmr not found.\n"},
        {{"-nmp", "0"}, "Error. option -nmp not found.\n"},
        {{"-cpu", "1", "-log"}, "Error.  No argument.\n"},
        {{"engine.log"}, "Error in command line processing.  option expected at argument 1\n"},
        {{"-cpu", "1", "word"}, "Error in command line processing.  option expected at argument 3\n"},
    };
    for (auto& c : cases) {
        ChildProcess engine(enginePath(), c.args);
        EXPECT_EQ(engine.wait(), 255) << c.message;
        EXPECT_EQ(engine.errorText(), c.message + usageText(enginePath()));
        EXPECT_EQ(engine.drainOutput(), "");
    }
}

// The error stream must hold the banner and nothing more, so each of these switches is accepted
// silently. The last list shows that switch names ignore case and that a value which is not a
// number does not stop the start.
TEST(Protocol, SwitchesThatStartTheEngine) {
    const std::vector<std::string> argLists[] = {
        {"-razor", "20"},
        {"-omt", "3"},
        {"-hd1", "8", "-hd2", "12"},
        {"-cpu", "1"},
        {"-CPU", "0", "-razor", "x"},
    };
    for (auto& args : argLists) {
        ChildProcess engine(enginePath(), args);
        EXPECT_TRUE(ready(engine)) << args[0];
        engine.send("quit");
        EXPECT_EQ(engine.wait(), 0);
        EXPECT_EQ(engine.errorText(), BANNER);
    }
}

TEST(Protocol, LogTranscriptIsAppended) {
    std::string dir = makeTempDir("protocol_log");
    std::string path = dir + "/engine.log";
    // The temporary stream is closed at the end of this statement, so the old content is on disk
    // before the engine opens the log.
    std::ofstream(path) << "earlier run\n";
    ChildProcess engine(enginePath(), {"-log", path});
    EXPECT_TRUE(ready(engine));
    // A blank line is logged as received but yields no "cmd =" entry; the second piece below
    // checks that the next "uci ->" follows it directly.
    engine.send("  ");
    engine.send("setoption name Ponder value true");
    engine.readUntil("ponder set ON");
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
    std::string log = readFile(path);
    // The old text still at offset 0 proves that the log was extended, not truncated.
    EXPECT_EQ(log.rfind("earlier run\n", 0), 0u);
    for (const char* piece : {"uci -> isready\n\ncmd = isready\n", "uci ->   \n\nuci -> setoption",
                              "cmd = setoption\nPonder set to 1\n", "uci -> quit\n\ncmd = quit\n"})
        EXPECT_NE(log.find(piece), std::string::npos) << piece;
}

// Without -log the engine writes no file at all.
TEST(Protocol, NoLogSwitchCreatesNoFile) {
    // The engine runs inside this fresh directory, so a file created under a relative name would
    // turn up in the listing below. The short search is there to cover files written while
    // searching too.
    std::string dir = makeTempDir("protocol_nologswitch");
    ChildProcess engine(enginePath(), {}, dir);
    EXPECT_TRUE(ready(engine));
    engine.send("position startpos");
    engine.send("go depth 2");
    engine.readUntil("bestmove", 30);
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
    DIR* d = opendir(dir.c_str());
    ASSERT_NE(d, nullptr);
    std::vector<std::string> names;
    // readdir also delivers the "." and ".." entries, which exist even in an empty directory.
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
    // names[0] is evaluated only when the check fails, and then the vector has an element.
    EXPECT_TRUE(names.empty()) << names[0];
}

TEST(Protocol, UnopenableLogRunsWithoutOne) {
    std::string dir = makeTempDir("protocol_nolog");
    // The directory "missing" is never created, so opening the log has to fail. The engine must
    // carry on, and must not create the path either.
    std::string path = dir + "/missing/engine.log";
    ChildProcess engine(enginePath(), {"-log", path});
    EXPECT_TRUE(ready(engine));
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0);
}

TEST(Protocol, EndOfInputEndsTheIdleEngine) {
    {
        ChildProcess engine(enginePath());
        engine.send("isready");
        engine.closeInput();
        EXPECT_EQ(engine.drainOutput(), "readyok\n");
        EXPECT_EQ(engine.wait(), 0);
    }
    {
        // A last line without line feed is still carried out.
        ChildProcess engine(enginePath());
        // sendRaw adds no line feed, so "isready" is still an unfinished line when the input
        // closes.
        engine.sendRaw("uci\nisready");
        engine.closeInput();
        std::string out = engine.drainOutput();
        EXPECT_NE(out.find("uciok\nreadyok\n"), std::string::npos);
        EXPECT_EQ(engine.wait(), 0);
    }
}

TEST(Protocol, LineSplitAcrossWritesIsHeldUntilComplete) {
    ChildProcess engine(enginePath());
    engine.sendRaw("isre");
    // The pause lets the engine read the fragment by itself. Without it both writes could sit in
    // the pipe together and arrive as one read, and the test would prove nothing.
    usleep(100000);
    // One write completes a line and begins the next: readyok must come although "position
    // startpos mo" is still incomplete.
    engine.sendRaw("ady\nposition startpos mo");
    std::string line;
    ASSERT_TRUE(engine.readLine(line));
    EXPECT_EQ(line, "readyok");
    usleep(100000);
    engine.sendRaw("ves e2e4\n");
    ASSERT_TRUE(engine.readLine(line));
    EXPECT_EQ(line, "info string fen = rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b - -");
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
    // A fragment run too early would have been reported here as an unknown word.
    EXPECT_EQ(engine.errorText(), BANNER);
}

TEST(Protocol, OverlongLineIsProcessedAsSeveralLines) {
    ChildProcess engine(enginePath());
    // The filler takes up exactly MAX_LINE characters, so the cut falls right before "isready",
    // which then starts a piece of its own and is carried out. A dropped tail would leave the test
    // without a readyok.
    engine.send(std::string(MAX_LINE, 'A') + "isready");
    std::string line;
    ASSERT_TRUE(engine.readLine(line));
    EXPECT_EQ(line, "readyok");
    std::string err = engine.errorText();
    EXPECT_EQ(err.rfind(BANNER + "UCI_AAAAAAAAAA", 0), 0u);
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
}

// The reply shows "- -" for castling and en passant even in the start position. In the third case
// e1e3 is illegal: the moves before it stand, and g1f3 after it is ignored, so the knight is still
// on g1 with white to move. In the fourth, castling given as a king move also moves the rooks, h1
// to f1 and a8 to d8.
TEST(Protocol, PositionReplies) {
    struct Case {
        const char* command;
        const char* reply;
    } cases[] = {
        {"position startpos", "info string fen = rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -"},
        {"position startpos moves e2e4",
         "info string fen = rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b - -"},
        {"position startpos moves e2e4 e7e5 e1e3 g1f3",
         "info string fen = rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w - -"},
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8",
         "info string fen = 2kr3r/8/8/8/8/8/8/R4RK1 w - -"},
    };
    // One process serves the whole table, so each position must fully replace the one before it.
    ChildProcess engine(enginePath());
    for (auto& c : cases) {
        engine.send(c.command);
        std::string line;
        ASSERT_TRUE(engine.readLine(line)) << c.command;
        EXPECT_EQ(line, c.reply);
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
}

TEST(Protocol, UnsafeFenIsRefused) {
    ChildProcess engine(enginePath());
    engine.send("position fen 8/8/8/8/8/8/8/4K3 w - -");
    // Refusal is not fatal: the engine still answers, unlike the inputs of the next test.
    EXPECT_TRUE(ready(engine));
    EXPECT_EQ(engine.errorText(), BANNER + "Error: position refused (black has no king)\n");
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
}

TEST(Protocol, FatalInputEndsWithStatus1) {
    struct Case {
        const char* command;
        const char* message;
    } cases[] = {
        {"position", "Error here!\n"},
        {"position moves e2e4", "Error here!\n"},
        {"position fen 4k3/8/8/8/8/8/8/4K3 x - -", "Error in ctm for fen"},
    };
    // Each case ends its engine, so each needs a new process. The message is searched for, not
    // compared whole, because the banner and further text may surround it.
    for (auto& c : cases) {
        ChildProcess engine(enginePath());
        engine.send(c.command);
        EXPECT_EQ(engine.wait(), 1) << c.command;
        EXPECT_NE(engine.errorText().find(c.message), std::string::npos) << c.command;
    }
}

// End of input during a search: the search finishes and prints its bestmove.
TEST(Protocol, SearchOutlivesTheEndOfInput) {
    ChildProcess engine(enginePath());
    engine.sendRaw("position startpos\ngo depth 6\n");
    engine.closeInput();
    std::string out = engine.drainOutput(60);
    EXPECT_NE(out.find("\nbestmove "), std::string::npos) << out;
    EXPECT_EQ(engine.wait(), 0);
}

// Without position or isready, go searches the start position.
TEST(Protocol, GoWithoutPositionSearchesTheStart) {
    ChildProcess engine(enginePath());
    engine.send("go depth 2");
    auto lines = engine.readUntil("bestmove", 30);
    ASSERT_FALSE(lines.empty());
    const std::string& best = lines.back();
    // "bestmove " is 9 characters, so index 9 is the file and index 10 the rank of the
    // from-square; "bestmove e2e4" has length 13. The size check keeps the index below in range.
    ASSERT_GE(best.size(), 13u) << best;
    EXPECT_TRUE(best[10] == '1' || best[10] == '2') << best;  // a white piece moves
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
}

// position, setoption and go that arrive during a search run after its
// bestmove, in order; isready and uci are answered at once.
TEST(Protocol, CommandsDuringASearchWaitForTheBestmove) {
    ChildProcess engine(enginePath());
    engine.send("position startpos");
    // Reading this reply now means that any later "info string fen" must come from the second
    // position command.
    engine.readUntil("info string fen");
    // An infinite search runs until stop, so the commands below surely arrive while it is busy.
    engine.send("go infinite");
    engine.send("position startpos moves e2e4");
    engine.send("setoption name Ponder value false");
    engine.send("go depth 1");
    // Sent last but answered first: the lines read up to readyok must show no trace of the three
    // commands before it.
    engine.send("isready");
    auto before = engine.readUntil("readyok");
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.back(), "readyok");
    EXPECT_EQ(findLine(before, "info string fen", true), -1);
    EXPECT_EQ(findLine(before, "bestmove", true), -1);
    engine.send("stop");
    auto first = engine.readUntil("bestmove", 30);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back().rfind("bestmove ", 0), 0u);
    // This reads on from just after the first bestmove, so index 0 for the position reply and 1
    // for the ponder reply prove both the waiting and the order.
    auto second = engine.readUntil("bestmove", 30);
    ASSERT_FALSE(second.empty());
    int fen = findLine(second, "info string fen = rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b - -");
    int ponder = findLine(second, "ponder set OFF");
    EXPECT_EQ(fen, 0);
    EXPECT_EQ(ponder, 1);
    // The held go searched the held position: black moves.
    const std::string& best = second.back();
    ASSERT_GE(best.size(), 13u) << best;
    EXPECT_EQ(best.rfind("bestmove ", 0), 0u);
    EXPECT_TRUE(best[10] == '7' || best[10] == '8') << best;
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
}

TEST(Protocol, QuitDuringASearchEndsAtOnce) {
    ChildProcess engine(enginePath());
    engine.send("position startpos");
    engine.send("go infinite");
    // Gives the search time to get under way before quit arrives.
    usleep(200000);
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
    // Quit abandons the search without a result, whereas end of input lets it finish.
    EXPECT_EQ(engine.drainOutput().find("bestmove"), std::string::npos);
}

// A Hash size that the memory limit refuses falls back to the largest half, quarter, ...
// that fits: the size in effect goes to the error stream and into the reply, and the
// engine searches with that table; a later size that fits works as asked.
TEST(Protocol, RefusedHashSizeFallsBackToOneThatFits) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the cap allows";
#else
    // The address space of a running engine, and a cap 200 MB above it.
    long kilobytes = 0;
    {
        ChildProcess engine(enginePath());
        ASSERT_TRUE(ready(engine));
        std::ifstream status("/proc/" + std::to_string(engine.pid()) + "/status");
        // The line looks like "VmSize:   12345 kB". Dropping its first 7 characters leaves the
        // number, and stol skips the leading blanks and stops at the unit.
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0) kilobytes = std::stol(line.substr(7));
        engine.send("quit");
        EXPECT_EQ(engine.wait(), 0);
    }
    ASSERT_GT(kilobytes, 0);
    const std::string cap = std::to_string(kilobytes + 200 * 1024);
    // ulimit -v counts in kilobytes, like VmSize. The argument after the script becomes $0, and
    // exec replaces the shell with the engine in the same process, so the limit, the pipes and the
    // exit status all belong to the engine.
    ChildProcess engine("/bin/sh", {"-c", "ulimit -v " + cap + " && exec \"$0\"", enginePath()});
    ASSERT_TRUE(ready(engine));
    engine.send("setoption name Hash value 4096");
    std::string line;
    ASSERT_TRUE(engine.readLine(line));
    int used = 0;
    ASSERT_EQ(sscanf(line.c_str(), "info string Hash table size is now %d meg", &used), 1) << line;
    // Halving 4096 passes 256, too much for roughly 200 MB of headroom plus the 32 MB given back,
    // so 128 is the expected size. The range leaves slack for other mappings.
    EXPECT_TRUE(used >= 32 && used <= 200) << line;  // 32 MB were mapped, and freed first
    engine.send("isready");
    engine.readUntil("readyok");
    const std::string err = engine.errorText();
    EXPECT_NE(err.find("Cannot allocate 4096 MB for the hash table, using " + std::to_string(used) + " MB\n"),
              std::string::npos)
        << err;
    engine.send("position startpos");
    engine.send("go depth 3");
    auto lines = engine.readUntil("bestmove", 30);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u);
    engine.send("setoption name Hash value 8");
    ASSERT_TRUE(engine.readLine(line));
    EXPECT_EQ(line, "info string Hash table size is now 8 meg");
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
#endif
}

// -report runs the book report instead of the engine and passes on its status.
TEST(Protocol, ReportModeEndsWithTheBookReport) {
    std::string dir = makeTempDir("protocol_report");
    {
        ChildProcess engine(enginePath(), {"-report"}, dir);
        EXPECT_EQ(engine.wait(), 255);  // no book file
    }
    {
        // Writing one byte at offset 2^24 - 1 makes a file of 16,777,216 bytes whose skipped part
        // reads as zeros, a book without positions. The block closes the stream before the engine
        // starts.
        std::ofstream book(dir + "/vesk.book", std::ios::binary);
        book.seekp((1 << 24) - 1);
        book.put('\0');
    }
    ChildProcess engine(enginePath(), {"-report"}, dir);
    EXPECT_EQ(engine.wait(), 0);
    EXPECT_EQ(engine.drainOutput(), "   Total book size:        0\nPositions searched:        0\n\n");
    EXPECT_EQ(engine.errorText(), BANNER);
}

// A personality chosen between two searches of a game counts from the next search
// on, with nothing kept from the old evaluation (table, caches); choosing the
// shipped file again gives back the first search's result.
TEST(Protocol, PersonalityChangedBetweenSearchesTakesEffectForTheNextOne) {
    const std::string dir = makeTempDir("protocol_personality");
    // The blank in the file name checks that the option value is taken to the end of the line.
    const std::string pawnsOnly = dir + "/pawns only.txt";
    std::ofstream(pawnsOnly) << "pval 1000 1000\n";
    const std::string shipped = std::string(VESK_SOURCE_DIR) + "/personalities/default.txt";

    ChildProcess engine(enginePath());
    ASSERT_TRUE(ready(engine));
    // Plays one fixed search and returns part of its last depth 3 line, or "none" if there is
    // none. The cut before " nps" drops the speed, which differs from run to run and would spoil
    // the comparisons.
    auto search = [&engine]() {
        engine.send("position fen rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4");
        engine.send("go depth 3");
        auto lines = engine.readUntil("bestmove");
        std::string last;
        for (auto& l : lines)
            if (l.rfind("info depth 3 ", 0) == 0) last = l;
        size_t at = last.find(" score ");
        return at == std::string::npos ? std::string("none") : last.substr(at, last.find(" nps") - at);
    };
    const std::string first = search();
    EXPECT_NE(first.find("score cp -"), std::string::npos) << first;  // black is a queen down

    engine.send("setoption name personalityFile value " + pawnsOnly);
    auto reply = engine.readUntil("info string personality file =");
    // The personality file line is the last one read, at size - 1, so the count of changes must
    // stand directly before it. Only pval differs from the values in use, hence 1.
    EXPECT_EQ(findLine(reply, "info string 1 parameters changed out of 43 total"), int(reply.size()) - 2);
    const std::string second = search();
    EXPECT_NE(second, first);
    EXPECT_EQ(second.find("score cp -"), std::string::npos) << second;  // the queen is worth nothing now

    engine.send("setoption name personalityFile value " + shipped);
    engine.readUntil("info string personality file =");
    // Equality needs more than restored parameters: scores left in the table or caches by the
    // second search could alter this result.
    EXPECT_EQ(search(), first);
}
