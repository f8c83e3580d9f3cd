// STUB: replaced by the command loop.
#include "uci/uci.h"
Position gameStack[GAME_STACK_SIZE];
int gameTop, positionReady, inputEnded, gamePositionSet, searchActive;
#ifdef VESK_32BIT
const char* const ENGINE_NAME = "Vesk32";
#else
const char* const ENGINE_NAME = "Vesk64";
#endif
const char* const VERSION_TEXT = "1.3.3 ZQ";
void uciPoll() {}
void uciExecute(const char*) {}
