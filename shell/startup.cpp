// Start-up: tables, non-blocking input, command line, log, keys, evaluation,
// banner, book report or transposition table; then the command loop.
#include "shell/startup.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>

#include "base/log.h"
#include "base/settings.h"
#include "board/attacks.h"
#include "board/keys.h"
#include "book/book.h"
#include "eval/kpk.h"
#include "eval/tables.h"
#include "search/search.h"
#include "search/setup.h"
#include "search/tt.h"
#include "uci/uci.h"

const CmdOption commandLineOptions[] = {
    {"log", settings.log, CMD_TEXT, sizeof settings.log},
    {"cpu", &settings.cpu, CMD_INT, 0},
    {"omt", &settings.omt, CMD_INT, 0},
    {"razor", &searchSettings.razor, CMD_INT, 0},
    {"report", &settings.report, CMD_FLAG, 0},
    {"hd1", &searchSettings.hd1, CMD_INT, 0},
    {"hd2", &searchSettings.hd2, CMD_INT, 0},
    {"help", &settings.help, CMD_FLAG, 0},
    {"", nullptr, CMD_NONE, 0},
};

void enforceRanges() {
    if (searchSettings.futilityDepth > 14) searchSettings.futilityDepth = 14;
    if (searchSettings.lmpDepth > 14) searchSettings.lmpDepth = 14;
    if (searchSettings.futilityDepth < 2) searchSettings.futilityDepth = 0;
    if (searchSettings.razor > 8) searchSettings.razor = 8;
}

// Allocates the transposition table of hashMegabytes, or of the smaller size the
// memory allows (hashInit reports it); with none the engine runs with the table off.
static void allocateHashTable() {
    hashTable = hashInit(settings.hashMegabytes, &settings.hashMegabytes);
    if (!hashTable.buckets) settings.hashMegabytes = 0;
}

// File status flags of standard input as the engine found them.
static int inputFlags;

// Standard input's file description may be shared with the shell or the GUI
// that started the engine: it gets its blocking mode back when the process ends.
static void restoreInputMode() { fcntl(0, F_SETFL, inputFlags); }

int engineMain(int argc, char** argv) {
    const char* programName = argc > 0 && argv[0] ? argv[0] : "vesk";

    // 1. The process-wide tables.
    initTables();

    // 2. Non-blocking standard input, back in its own mode at every exit.
    inputFlags = fcntl(0, F_GETFL);
    if (inputFlags == -1 || fcntl(0, F_SETFL, inputFlags | O_NONBLOCK) == -1) {
        fprintf(stderr, "Error with fcntl\n");
        return 1;
    }
    atexit(restoreInputMode);

    // 3. Unbuffered standard streams.
    setbuf(stdin, nullptr);
    setbuf(stdout, nullptr);

    // 4. Command line; usage on error or on request.
    resetSettings();
    resetSearchSettings();
    if (parseOptions(argc, argv, commandLineOptions) != 0) {
        printUsage(programName);
        return 255;
    }
    if (settings.help) {
        printUsage(programName);
        return 0;
    }

    // 5. Ranges of the search settings.
    enforceRanges();

    // 6. Log file; one that cannot be opened leaves the engine without a log.
    if (settings.log[0]) openLog(settings.log);

    // 7. Banner, always before any other output.
    fprintf(stderr, "Vesk Version %s\n", VERSION_TEXT);

    // 8. Report mode ends here, without a hash table.
    if (settings.report) return bookReport("vesk.book");

    // 9. Transposition table (cleared by the first search).
    if (settings.hashMegabytes != 0) allocateHashTable();

    // 10. Carry out commands until quit or the end of input, waiting for each
    // without using the processor.
    uciAttachSearch();
    for (;;) {
        uciPoll();
        if (uciInputDone()) exit(0);
        uciWaitForInput();
    }
}
