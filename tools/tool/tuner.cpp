// Training lines, positions and personality files for the self-play and tuning
// commands, and their calls into the engine.
#include "tools/tool/tuner.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/settings.h"
#include "board/attacks.h"
#include "board/fen.h"
#include "board/packed.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/tables.h"
#include "gen/legal.h"
#include "gen/make.h"
#include "gen/movegen.h"
#include "search/control.h"
#include "search/iterate.h"
#include "search/report.h"
#include "search/search.h"
#include "search/tt.h"
#include "uci/go.h"

// Turns training lines into checked positions with a result, writes positions back as text, and
// wraps the engine's search, evaluation and move generation for self-play and tuning. The fields
// parseDataLine extracts are in the form readPosition takes, and the position that gives can be
// scored by whiteEvaluation. For self-play, prepareSearches sets up the process, startGame opens
// each game, and searchAndPlay or playLegalMove then steps from one position to the next. The
// evaluation parameters, caches, hash table and control flags are global engine state, so a change
// to them reaches later evaluations and searches in the same process.
const char* const RESULT_TEXT[3] = {"0-1", "1/2-1/2", "1-0"};

namespace {

// Runs of blanks count as one separator and no empty word is returned, so " a \t b " gives "a" and
// "b". Other whitespace, such as a carriage return, stays part of its word.
std::vector<std::string> splitBlank(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        // Trailing blanks bring i to the end with nothing after them; the test keeps that empty
        // word out.
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Result of a PGN result token or a bracketed score; -1 for anything else.
int resultOfToken(const std::string& token, bool scoresToo) {
    // The index of the matching text is itself the result code, so the order of RESULT_TEXT must
    // agree with the RESULT_ constants.
    for (int r = 0; r < 3; ++r)
        if (token == RESULT_TEXT[r]) return r;
    // Bracketed results may also be written as scores; a c9 operand may not.
    if (!scoresToo) return -1;
    if (token == "1.0" || token == "1") return RESULT_WHITE;
    if (token == "0.5") return RESULT_DRAW;
    if (token == "0.0" || token == "0") return RESULT_BLACK;
    return -1;
}

// Empty when the placement field is eight ranks of eight squares with no pawn
// on the first or last rank; otherwise the fault.
std::string placementFault(const std::string& placement) {
    // Ranks are read from the eighth (7) down to the first (0), and file counts the squares filled
    // so far on the current one.
    int rank = 7, file = 0;
    for (char c : placement) {
        if (c == '/') {
            if (file != 8) return "rank " + std::to_string(rank + 1) + " does not have eight squares";
            // A slash is allowed only while a rank remains below: the eighth slash takes rank from
            // 0 to -1.
            if (--rank < 0) return "more than eight ranks";
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return "rank " + std::to_string(rank + 1) + " has more than eight squares";
        } else if (std::strchr("pnbrqkPNBRQK", c)) {
            if ((c == 'p' || c == 'P') && (rank == 0 || rank == 7)) return "a pawn on the first or last rank";
            if (++file > 8) return "rank " + std::to_string(rank + 1) + " has more than eight squares";
        } else {
            return std::string("'") + c + "' in the placement is neither a piece letter nor a count 1-8";
        }
    }
    // The last rank has no slash after it, so its width is checked here together with the number
    // of ranks. "8/8" ends with rank 6 and file 8 and is refused.
    if (rank != 0 || file != 8) return "the placement does not have eight ranks of eight squares";
    return "";
}

}  // namespace

// Works in two passes: the first four words become fen, then the text after them is scanned for
// results. fen is filled before the result is looked for, so a caller must go by the return value
// and not by fen alone.
bool parseDataLine(const std::string& line, std::string& fen, int& result, std::string& reason) {
    std::vector<std::string> words = splitBlank(line);
    if (words.size() < 4) {
        reason = "fewer than four FEN fields";
        return false;
    }
    // The en-passant field may carry the ';' of an EPD operation list.
    std::string ep = words[3];
    if (!ep.empty() && ep.back() == ';') ep.pop_back();
    fen = words[0] + ' ' + words[1] + ' ' + words[2] + ' ' + ep;

    // Everything after the four fields: the result and whatever else the line holds.
    size_t pos = 0;
    // Finds where the fourth field ends in the original line, since the words no longer tell which
    // blanks stood between them. When the line ends with that field, pos becomes its length and
    // rest is empty.
    for (int i = 0; i < 4; ++i) {
        pos = line.find_first_not_of(" \t", pos);
        pos = line.find_first_of(" \t", pos);
        if (pos == std::string::npos) pos = line.size();
    }
    const std::string rest = line.substr(pos);

    int found = 0;
    result = -1;
    // Each turn looks for a bracketed result, a c9 operation or another quoted operand at i, and
    // moves i to the closing character so that the contents are not scanned again. r stays at -1
    // unless this turn read a result.
    for (size_t i = 0; i < rest.size(); ++i) {
        int r = -1;
        if (rest[i] == '[') {
            const size_t close = rest.find(']', i);
            if (close == std::string::npos) {
                reason = "'[' without ']'";
                return false;
            }
            // The text between the brackets must match exactly: any other bracketed remark outside
            // quotes, even "[ 1.0 ]" with blanks inside, refuses the whole line.
            const std::string token = rest.substr(i + 1, close - i - 1);
            r = resultOfToken(token, true);
            if (r < 0) {
                reason = "result [" + token + "] is none of [1.0], [0.5], [0.0]";
                return false;
            }
            i = close;
        } else if (rest.compare(i, 2, "c9") == 0 && (i == 0 || std::strchr(" \t;", rest[i - 1])) &&
                   i + 2 < rest.size() && (rest[i + 2] == ' ' || rest[i + 2] == '\t')) {
            // Reached only when c9 stands as a word of its own, after a blank or ';' and before a
            // blank, so an opcode such as "c95" is passed over.
            const size_t open = rest.find_first_not_of(" \t", i + 2);
            const size_t close = open == std::string::npos ? open : rest.find('"', open + 1);
            if (open == std::string::npos || rest[open] != '"' || close == std::string::npos) {
                reason = "c9 is not followed by a quoted result";
                return false;
            }
            const std::string token = rest.substr(open + 1, close - open - 1);
            r = resultOfToken(token, false);
            if (r < 0) {
                reason = "result c9 \"" + token + "\" is none of \"1-0\", \"0-1\", \"1/2-1/2\"";
                return false;
            }
            i = close;
        } else if (rest[i] == '"') {
            // Any other quoted operand (an id, say) is skipped whole.
            const size_t close = rest.find('"', i + 1);
            // Skipping the operand keeps a bracket inside it, as in id "game [3]", from being
            // taken for a result. Without a closing quote the rest of the line is skipped and the
            // scan ends.
            i = close == std::string::npos ? rest.size() : close;
        }
        if (r >= 0) {
            ++found;
            result = r;
        }
    }
    if (found == 0) {
        reason = "no result (c9 \"1-0\" or [1.0] and the like)";
        return false;
    }
    // Results are counted, not compared, so a line holding both c9 "1-0" and [1.0] is refused
    // although the two agree.
    if (found > 1) {
        reason = "more than one result";
        return false;
    }
    return true;
}

bool readPosition(const std::string& fen, Position& pos, std::string& reason) {
    const std::vector<std::string> f = splitBlank(fen);
    if (f.size() < 4) {
        reason = "fewer than four FEN fields";
        return false;
    }
    // reason doubles as the working variable: an empty string means no fault, and it is left empty
    // on success.
    reason = placementFault(f[0]);
    if (!reason.empty()) return false;
    if (f[1] != "w" && f[1] != "b") {
        reason = "the side to move \"" + f[1] + "\" is not w or b";
        return false;
    }
    if (f[2] != "-" && (f[2].empty() || f[2].find_first_not_of("KQkq") != std::string::npos)) {
        reason = "castling field \"" + f[2] + "\" is not - or letters of KQkq";
        return false;
    }
    // The en-passant square lies behind a pawn the opponent has just advanced two squares: rank 6
    // when white is to move, rank 3 when black is.
    const char epRank = f[1] == "w" ? '6' : '3';
    if (f[3] != "-" && (f[3].size() != 2 || f[3][0] < 'a' || f[3][0] > 'h' || f[3][1] != epRank)) {
        reason = "en-passant field \"" + f[3] + "\" is not - or a square on rank " + epRank;
        return false;
    }
    // The 3 counts the blanks that join the four fields below.
    if (f[0].size() + f[1].size() + f[2].size() + f[3].size() + 3 > 200) {
        reason = "FEN too long";
        return false;
    }
    // Starts from a cleared Position so that nothing from an earlier use of pos remains. Only the
    // four checked fields are passed on; move counters in fen are dropped.
    pos = Position{};
    readFen(pos, (f[0] + ' ' + f[1] + ' ' + f[2] + ' ' + f[3]).c_str());
    reason = unsafePositionReason(pos);
    if (!reason.empty()) return false;
    pos.psq = fullPsq(pos);
    pos.phase = fullPhase(pos);
    return true;
}

// Writes the same four fields that readPosition reads, without move counters.
std::string epdOf(const Position& pos) {
    // Indexed by side and then by piece type; type 0 means no piece, so the first character is
    // only a filler.
    static const char letters[2][8] = {" PNBRQK", " pnbrqk"};
    std::string s;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int sq = rank * 8 + file;
            char c = 0;
            for (int k = 0; k < 2 && !c; ++k) {
                const int t = typeAt(pos, k, sq);
                if (t) c = letters[k][t];
            }
            if (!c) {
                ++empty;
                continue;
            }
            // A run of empty squares is written as one digit before the next piece or at the end
            // of the rank: a lone king on the e-file gives "4K3".
            if (empty) s += char('0' + empty);
            empty = 0;
            s += c;
        }
        if (empty) s += char('0' + empty);
        if (rank) s += '/';
    }
    s += sideToMove(pos) == white ? " w " : " b ";
    // A right stands while neither the king nor that rook has left its square.
    const Bitboard t = pos.touched;
    std::string castling;
    // The king's square counts for both of its side's rights: a touched E1 removes K and Q, a
    // touched H1 only K.
    if (!(t & (bit(E1) | bit(H1)))) castling += 'K';
    if (!(t & (bit(E1) | bit(A1)))) castling += 'Q';
    if (!(t & (bit(E8) | bit(H8)))) castling += 'k';
    if (!(t & (bit(E8) | bit(A8)))) castling += 'q';
    s += castling.empty() ? "-" : castling;
    s += ' ';
    // ep is a bitboard, and the loop finds its lowest set square. The test for a nonzero value is
    // what guarantees that the loop ends.
    if (pos.ep) {
        int sq = 0;
        while (!(pos.ep & bit(sq))) ++sq;
        s += char('a' + fileOf(sq));
        s += char('1' + rankOf(sq));
    } else {
        s += '-';
    }
    return s;
}

// params must point to as many entries as evalParams holds, since the whole array is copied.
// Positions built earlier still carry a psq from the old tables, which whiteEvaluation recomputes.
void installParams(const PackedScore* params) {
    std::memcpy(evalParams, params, sizeof evalParams);
    buildEvalTables();
    // Cached scores were computed with the old values; the rebuild empties both
    // caches, and emptying them here keeps that true whatever the rebuild does.
    clearEvalCache();
    clearPawnCache();
}

// evaluate scores for the side to move, so the sign is turned when black is to move. Only psq is
// refreshed; phase is used as it stands in pos.
int whiteEvaluation(Position& pos) {
    pos.psq = fullPsq(pos);
    const int v = evaluate(pos);
    return sideToMove(pos) == white ? v : -v;
}

void prepareSearches(int hashMegabytes) {
    settings.hashMegabytes = hashMegabytes;
    hashTable = hashInit(hashMegabytes);
    control.pollInput = false;
    control.output = false;
    control.ponder = false;
}

void startGame() {
    // This only marks the hash table for clearing, whereas the two caches below are emptied at
    // once.
    hashClearPending = true;
    clearEvalCache();
    clearPawnCache();
}

bool searchAndPlay(Position& pos, int depth, Position& next, int& score) {
    // Mate and stalemate are caught before the search, and score is then left unset.
    if (legalMoveCount(pos) == 0) return false;
    score = iterate(pos, depth, LONG_GOAL);
    // The move is taken from the global bestMoveText after the search. A text that cannot be
    // played as exactly one move also gives false, although score has been written by then.
    return playMoveText(pos, next, bestMoveText) == 1;
}

// The generator may return moves that leave the own king attacked, so each is made on a scratch
// position and counted only if the mover's king is not attacked there.
int legalMoveCount(const Position& pos) {
    Move moves[MAX_MOVES * 4];
    const int n = genAllMoves(pos, moves);
    int legal = 0;
    Position child;
    for (int i = 0; i < n; ++i) {
        make(pos, child, moves[i]);
        if (!kingAttacked(child, sideToMove(pos))) ++legal;
    }
    return legal;
}

// index counts legal moves only, in generator order, with the same test as legalMoveCount, so both
// must keep agreeing on what is legal. next serves as the scratch position and is overwritten by
// each move tried.
void playLegalMove(const Position& pos, int index, Position& next) {
    Move moves[MAX_MOVES * 4];
    const int n = genAllMoves(pos, moves);
    for (int i = 0; i < n; ++i) {
        make(pos, next, moves[i]);
        if (kingAttacked(next, sideToMove(pos))) continue;
        if (index-- == 0) break;
    }
    // isQuiet reads inCheck, so it is set for the side now to move.
    next.inCheck = sideInCheck(next, sideToMove(next));
}

// The window is fully open, so the score is not cut off by a bound, and equality means that no
// line searched improved on the static evaluation.
bool isQuiet(const Position& pos) {
    if (pos.inCheck) return false;
    PvLine line;
    return quiesce(pos, -INFINITE, INFINITE, 0, 0, line) == evaluate(pos);
}

bool resetsFiftyCount(const Position& pos) {
    // A position with no predecessor or no move is the start of a line, where counting begins
    // anyway.
    if (!pos.prev || !pos.move) return true;
    const Position& before = *pos.prev;
    const int side = sideToMove(before);
    // The pieces are looked up in the position before the move: there a promoting pawn is still a
    // pawn, and a captured piece still stands on the target square.
    return moveKind(pos.move) == enPassant || typeAt(before, side, moveFrom(pos.move)) == pawn ||
           typeAt(before, side ^ 1, moveTo(pos.move)) != 0;
}

bool writePersonality(const std::string& path, const PackedScore* params, const std::string& comment) {
    // A regular file (or a new one) is replaced at once by renaming a complete
    // copy over it; anything else (a device, a pipe, a link) is written in place.
    struct stat st;
    // lstat looks at a link itself and not at its target, so a link is written through instead of
    // being replaced. When nothing exists at path, the call fails and the rename route is taken.
    const bool inPlace = lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    const std::string written = inPlace ? path : path + ".part";
    FILE* f = std::fopen(written.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "vesk-tool: cannot write %s: %s\n", written.c_str(), std::strerror(errno));
        return false;
    }
    std::fprintf(f, "# Vesk personality file\n");
    size_t start = 0;
    // Each line of comment gets its own "# ", which keeps the text from being read as parameters.
    // An empty comment writes nothing, and a final newline adds no extra line.
    while (start < comment.size()) {
        size_t end = comment.find('\n', start);
        if (end == std::string::npos) end = comment.size();
        std::fprintf(f, "# %s\n", comment.substr(start, end - start).c_str());
        start = end + 1;
    }
    std::fprintf(f,
                 "#\n"
                 "# Each parameter line: name, middle-game value, end-game value (millipawns).\n"
                 "# Select it with: setoption name personalityFile value PATH\n\n");
    for (int i = 0; i < PARAM_COUNT; ++i)
        std::fprintf(f, "%-12s %6d %6d\n", paramNames[i], mgOf(params[i]), egOf(params[i]));
    // The error flag must be read before fclose, which ends the use of the stream.
    const bool failed = std::ferror(f) != 0;
    // The order matters: fclose flushes the last data and can still fail, and the rename runs only
    // after everything before it succeeded, so an incomplete copy does not replace the old file.
    if (std::fclose(f) != 0 || failed || (!inPlace && std::rename(written.c_str(), path.c_str()) != 0)) {
        std::fprintf(stderr, "vesk-tool: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        if (!inPlace) std::remove(written.c_str());
        return false;
    }
    return true;
}

// Accepts digits only: signs, blanks and empty text are refused, while leading zeros pass. out is
// written only on success.
bool parseWhole(const char* text, int64_t low, int64_t high, int64_t& out) {
    if (!text || !*text) return false;
    int64_t v = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        v = v * 10 + (*c - '0');
        // Checking after each digit stops a long number early, before v can overflow, provided
        // that high * 10 + 9 fits in int64_t.
        if (v > high) return false;
    }
    if (v < low) return false;
    out = v;
    return true;
}

int tunerUsage(const std::string& problem, const char* synopsis) {
    std::string text = problem;
    // Control characters in the problem text, which may quote an argument, are replaced so that
    // the message stays on one line. The unsigned cast keeps bytes from 0x80 up, as in UTF-8, from
    // counting as negative and being replaced.
    for (char& c : text)
        if ((unsigned char)c < 0x20 || c == 0x7f) c = '?';
    std::fprintf(stderr, "vesk-tool: %s; usage: %s\n", text.c_str(), synopsis);
    return EXIT_TUNER_USAGE;
}

int processorCount() {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 when the number is not available; that counts as one processor.
    return n > 0 ? int(n) : 1;
}

// Wall-clock time, meant for differences between two calls; setting the system clock in between
// shifts the result.
double secondsNow() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return double(tv.tv_sec) + double(tv.tv_usec) * 1e-6;
}

// The defaults are spelled out in this text, so a changed default has to be changed here as well.
const char* const USAGE_TUNER =
    "  selfplay  games of the engine against itself, -depth iterations a move (default 6), on\n"
    "          -concurrency processes (default: one per processor), -games games (default 100),\n"
    "          each from a random position of -openings FILE (FEN or EPD lines; default the\n"
    "          start position) and -random random plies (default 8; a start scored beyond 2\n"
    "          pawns is drawn again). Games end by the rules, at -maxplies plies (default 400,\n"
    "          a draw), when both sides score one side 8 pawns up for 6 plies in a row (a win),\n"
    "          or after ply 80 when the score stays within 0.1 pawns for 16 plies (a draw).\n"
    "          Every quiet position (not in check, the quiescence search finds nothing better\n"
    "          than the static evaluation) goes to -out FILE as an EPD line with the game's\n"
    "          result: placement, side, castling, en passant, then c9 \"1-0\"; (or \"0-1\",\n"
    "          \"1/2-1/2\"). Progress on standard error; -seed N (default 1) fixes the games.\n"
    "  tune    fits the evaluation parameters, starting from the defaults or -start FILE, to\n"
    "          the results of DATA (lines of four FEN fields and a result: c9 \"1-0\" and the\n"
    "          like, or [1.0], [0.5], [0.0]): minimises the mean squared error between result\n"
    "          and 1 / (1 + 10^(-K e / 400)) for the static evaluation e (centipawns, white's\n"
    "          view), K fitted first. -iterations passes (default 10) of coordinate steps over\n"
    "          both halves of every parameter, on -threads processes (default: one per\n"
    "          processor); the error after each pass on standard output, progress on standard\n"
    "          error. Writes the personality file -out FILE (default tuned.txt) after each pass.\n"
    "          -keep NAME,... holds the named parameters at their starting values.\n";
