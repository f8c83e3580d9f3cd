// UCI command loop: non-blocking line reader, dispatch by the hash of the
// first word, and the game line set up by position.
//
// Input is read with read() on descriptor 0 into a pending buffer; a line is
// carried out only once its line feed has arrived (or input has ended), and
// one line at most per poll. While a search runs, position, go and setoption
// are held in a queue and carried out in order after its bestmove.
#include "uci/uci.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "base/words.h"
#include "board/fen.h"
#include "gen/legal.h"
#include "search/control.h"
#include "search/iterate.h"
#include "uci/go.h"
#include "uci/options.h"

GameLine game;

void resetGameLine() {
    game.top = 0;
    game.ready = false;
    game.positionSet = false;
    game.inputEnded = false;
    game.searchActive = false;
    game.refused = nullptr;
    game.outputGone = false;
}

#ifdef VESK_32BIT
const char* const ENGINE_NAME = "Vesk32";
#else
const char* const ENGINE_NAME = "Vesk64";
#endif
const char* const VERSION_TEXT = "1.3.3 ZQ";

// The command hash, usable in case labels.
constexpr uint32_t commandHash(const char* word) {
    uint32_t h = 5381;
    for (; *word; word++) h = h * 33 + uint32_t(int32_t(static_cast<signed char>(*word)));
    return h;
}

constexpr uint32_t HASH_UCI = 0x0b88b1c6, HASH_ISREADY = 0xaaebbe96, HASH_UCINEWGAME = 0x0964e38a,
                   HASH_POSITION = 0x4cef7aba, HASH_GO = 0x005977fb, HASH_STOP = 0x7c9e1b4b,
                   HASH_PONDERHIT = 0x5d4738f2, HASH_QUIT = 0x7c9d0608, HASH_SETOPTION = 0x687891ea;
static_assert(commandHash("uci") == HASH_UCI && commandHash("isready") == HASH_ISREADY &&
                  commandHash("ucinewgame") == HASH_UCINEWGAME && commandHash("position") == HASH_POSITION &&
                  commandHash("go") == HASH_GO && commandHash("stop") == HASH_STOP &&
                  commandHash("ponderhit") == HASH_PONDERHIT && commandHash("quit") == HASH_QUIT &&
                  commandHash("setoption") == HASH_SETOPTION,
              "command hashes");

// Bytes read from standard input and not yet carried out.
static char pending[65536];
static int pendingLength;

// Buffers of one command; level 1 serves the polls made from inside a search.
struct CommandBuffers {
    char input[MAX_LINE + 1];  // the line as read
    char raw[MAX_LINE + 1];    // copy of the raw line, read by setoption
    char line[MAX_LINE + 1];   // split in place into words
    char* words[4096];
};
static CommandBuffers buffers[2];

// Commands held during a search: each entry is a kind byte, the text and a 0.
constexpr char HELD_LINE = 'L';   // a command line to carry out
constexpr char HELD_READY = 'R';  // the start-position set-up of the first isready
static char heldPool[1 << 17];
static int heldBytes;
static bool draining;

// Appends an entry to the held queue; false when it does not fit.
static bool holdEntry(char kind, const char* text) {
    int n = int(strlen(text));
    if (heldBytes + n + 2 > int(sizeof heldPool)) return false;
    heldPool[heldBytes] = kind;
    memcpy(heldPool + heldBytes + 1, text, size_t(n) + 1);
    heldBytes += n + 2;
    return true;
}

// Removes the first held entry into text (MAX_LINE + 1 bytes); returns its kind, 0 when empty.
static char popHeld(char* text) {
    if (heldBytes == 0) return 0;
    char kind = heldPool[0];
    int n = int(strlen(heldPool + 1));
    memcpy(text, heldPool + 1, size_t(n) + 1);
    heldBytes -= n + 2;
    memmove(heldPool, heldPool + n + 2, size_t(heldBytes));
    return kind;
}

// Copies at most MAX_LINE characters of text into out.
static void copyLine(char* out, const char* text) {
    size_t n = strnlen(text, MAX_LINE);
    memcpy(out, text, n);
    out[n] = 0;
}

// Moves the next complete line from standard input into out; false when none is
// ready. A partial line waits for its line feed unless input has ended or it
// has reached MAX_LINE characters.
static bool takeInputLine(char* out) {
    // 1. Read more only when no complete line is waiting.
    int scan = pendingLength < MAX_LINE ? pendingLength : MAX_LINE;
    const char* lf = static_cast<const char*>(memchr(pending, '\n', size_t(scan)));
    if (!lf && pendingLength < MAX_LINE && !game.inputEnded) {
        ssize_t r = read(0, pending + pendingLength, sizeof pending - size_t(pendingLength));
        if (r > 0)
            pendingLength += int(r);
        else if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            game.inputEnded = true;
        scan = pendingLength < MAX_LINE ? pendingLength : MAX_LINE;
        lf = static_cast<const char*>(memchr(pending, '\n', size_t(scan)));
    }
    // 2. Cut off one line.
    int length;
    if (lf)
        length = int(lf - pending) + 1;
    else if (pendingLength >= MAX_LINE)
        length = MAX_LINE;
    else if (game.inputEnded && pendingLength > 0)
        length = pendingLength;
    else
        return false;
    memcpy(out, pending, size_t(length));
    out[length] = 0;
    pendingLength -= length;
    memmove(pending, pending + length, size_t(pendingLength));
    return true;
}

bool uciInputDone() { return game.inputEnded && pendingLength == 0 && heldBytes == 0; }

void uciWaitForInput() {
    if (game.inputEnded || pendingLength >= MAX_LINE || memchr(pending, '\n', size_t(pendingLength))) return;
    pollfd input = {0, POLLIN, 0};
    int r;
    while ((r = poll(&input, 1, -1)) < 0 && errno == EINTR) {
    }
    // Should poll itself fail, a short sleep keeps the caller's loop from spinning.
    if (r < 0) usleep(1000);
}

// A failed write to standard output whose reader has gone (a pipe without a
// reader, a closed socket or terminal) means that nobody hears the engine: the
// search stops, and what was read or held is dropped, so that the engine ends as
// at the end of input. Another failure (a full non-blocking output) loses that
// write only.
static void checkOutput() {
    if (game.outputGone || !ferror(stdout)) return;
    pollfd output = {1, POLLOUT, 0};
    if (poll(&output, 1, 0) == 1 && (output.revents & (POLLERR | POLLHUP | POLLNVAL))) {
        game.outputGone = true;
        game.inputEnded = true;
        control.stop = true;
        pendingLength = 0;
        heldBytes = 0;
        logPrintf("Error: standard output has no reader; the engine ends\n");
    } else {
        clearerr(stdout);
    }
}

// True before any position is known: neither set up nor refused.
static bool noPosition() { return !game.positionSet && !game.refused; }

// game.stack[0] becomes the start position.
static void setUpStartPosition() {
    readFen(game.stack[0], "");
    game.top = 0;
    game.positionSet = true;
}

static void uciCommand() {
    printf("id name %s %s\n", ENGINE_NAME, VERSION_TEXT);
    printf("id author Tolvane\n");
    printf("option name Ponder type check default true\n");
    printf("option name Hash type spin default %d min 0 max 4096\n", 32);
    printf("option name personalityFile type string default <empty>\n");
    printf("uciok\n");
    fflush(stdout);
}

// The first isready sets up the start position unless a position is already
// there; during a search that set-up waits until the search is over.
static void isreadyCommand() {
    if (!game.ready) {
        game.ready = true;
        if (game.searchActive) {
            holdEntry(HELD_READY, "");
        } else if (noPosition()) {
            setUpStartPosition();
        }
    }
    // A GUI waits for readyok before it starts the clock: the table that the next
    // search would empty is emptied now.
    if (!game.searchActive) clearPendingTables();
    printf("readyok\n");
    fflush(stdout);
}

// Sets up game.stack from startpos or a FEN and plays the move list; after a
// refused FEN nothing is searched until a position is accepted, and the list
// ends at a move that cannot be played.
static void positionCommand(char** words, int n) {
    static char joined[MAX_LINE + 8];
    char fen[256];
    int from;

    // 1. The FEN text: startpos, or the first four FEN fields joined by blanks.
    // A word "moves" among them ends the FEN early, so that a FEN written with
    // fewer fields keeps its move list instead of reading it as FEN fields.
    if (n >= 2 && strcmp(words[1], "fen") == 0) {
        int length = 0, i = 2;
        for (; i < n && i < 6 && strcmp(words[i], "moves") != 0; i++) {
            size_t w = strlen(words[i]);
            memcpy(joined + length, words[i], w);
            length += int(w);
            joined[length++] = ' ';
        }
        if (length > 0) length--;
        if (length > 255) length = 255;
        memcpy(fen, joined, size_t(length));
        fen[length] = 0;
        from = i < 5 ? i : 5;
    } else if (n >= 2 && strcmp(words[1], "startpos") == 0) {
        snprintf(fen, sizeof fen, "%s", START_FEN);
        from = 2;
    } else {
        fprintf(stderr, "Error here!\n");
        exit(1);
    }

    // 2. Set up into a scratch record; only a position a search can handle replaces the game.
    static Position scratch;
    readFen(scratch, fen);
    const char* reason = unsafePositionReason(scratch);
    if (reason && reason[0]) {
        fprintf(stderr, "Error: position refused (%s)\n", reason);
        logPrintf("Error: position refused (%s): %s\n", reason, fen);
        game.refused = reason;
        return;
    }
    game.refused = nullptr;
    game.stack[0] = scratch;
    game.top = 0;
    game.positionSet = true;

    // 3. The move list, each move made from the previous slot into the next.
    int i = from;
    while (i < n && strcmp(words[i], "moves") != 0) i++;
    for (i++; i < n; i++) {
        if (game.top + 1 >= GAME_STACK_SIZE) {
            fprintf(stderr, "Error: move list longer than %d moves; the rest is ignored\n",
                    GAME_STACK_SIZE - 1);
            logPrintf("Error: move list cut at %d moves\n", GAME_STACK_SIZE - 1);
            break;
        }
        Position& next = game.stack[game.top + 1];
        const char* why = nullptr;
        if (!playMoveText(game.stack[game.top], next, words[i]))
            why = "no such move";
        else if (const char* r = unsafePositionReason(next); r && r[0])
            why = r;
        if (why) {
            fprintf(stderr, "Error: move %s refused (%s); the rest of the list is ignored\n", words[i], why);
            logPrintf("Error: move %s refused (%s); the rest of the list is ignored\n", words[i], why);
            break;
        }
        game.top++;
    }

    // 4. Reply with the position reached.
    char text[96];
    writeFen(game.stack[game.top], text);
    printf("info string fen = %s\n", text);
    fflush(stdout);
}

// go after a refused position: no move, said at once, or after stop (and
// ponderhit) for an infinite (ponder) search, as every such search answers.
static void refusedGo(char** words, int n) {
    const GoParams p = parseGo(words, n);
    printf("info string no position to search: position refused (%s)\n", game.refused);
    fflush(stdout);
    control.stop = false;
    control.ponder = p.ponder;
    control.infinite = p.infinite;
    holdAnswer();
    control.ponder = false;
    control.infinite = false;
    logPrintf("bestmove 0000\n");
    printf("bestmove 0000\n");
    fflush(stdout);
}

// Carries out one line; fresh: a line just read, whose transcript is logged here.
static void runLine(const char* text, bool fresh) {
    CommandBuffers& b = buffers[game.searchActive ? 1 : 0];
    copyLine(b.raw, text);
    if (fresh) logPrintf("uci -> %s\n", b.raw);
    memcpy(b.line, b.raw, strlen(b.raw) + 1);
    int n = splitWords(b.line, b.words);
    if (n == 0) return;
    char** words = b.words;
    if (fresh) logPrintf("cmd = %s\n", words[0]);

    uint32_t h = stringHash(words[0]);
    if (game.searchActive && (h == HASH_POSITION || h == HASH_GO || h == HASH_SETOPTION)) {
        if (!holdEntry(HELD_LINE, b.raw)) {
            fprintf(stderr, "Error: too many commands during the search; %s dropped\n", words[0]);
            logPrintf("Error: held command queue full; %s dropped\n", words[0]);
        }
        return;
    }
    switch (h) {
        case HASH_UCI:
            uciCommand();
            break;
        case HASH_ISREADY:
            isreadyCommand();
            break;
        case HASH_UCINEWGAME:
            break;
        case HASH_POSITION:
            positionCommand(words, n);
            break;
        case HASH_GO:
            if (noPosition()) setUpStartPosition();
            game.searchActive = true;
            if (game.refused)
                refusedGo(words, n);
            else
                goCommand(words, n, game.stack[game.top]);
            game.searchActive = false;
            uciRunHeld();
            break;
        case HASH_STOP:
            control.stop = true;
            break;
        case HASH_PONDERHIT:
            control.ponder = false;
            break;
        case HASH_QUIT:
            fflush(stdout);
            exit(0);
        case HASH_SETOPTION:
            setOptionCommand(words, n, b.raw);
            break;
        default:
            fprintf(stderr, "%s%-10s =  0x%09x,\n", "UCI_", words[0], h);
            break;
    }
}

// Commands held by the searches that held commands start join the same queue
// and run from this loop, so the nesting never deepens.
void uciRunHeld() {
    if (draining) return;
    draining = true;
    static char text[MAX_LINE + 1];
    for (char kind; !game.outputGone && (kind = popHeld(text)) != 0;) {
        if (kind == HELD_READY) {
            if (noPosition()) setUpStartPosition();
        } else {
            runLine(text, false);
        }
    }
    draining = false;
}

void uciExecute(const char* line) { runLine(line, true); }

// The search's poll: one command line, then whether input has ended.
static bool pollForSearch() {
    uciPoll();
    return game.inputEnded;
}

void uciAttachSearch() {
    setPollHook(pollForSearch);
    setWaitHook(uciWaitForInput);
}

void uciPoll() {
    checkOutput();
    if (game.outputGone) return;
    CommandBuffers& b = buffers[game.searchActive ? 1 : 0];
    if (takeInputLine(b.input)) runLine(b.input, true);
    checkOutput();
}
