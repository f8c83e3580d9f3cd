// STUB: replaced by the command loop.
#include "uci/uci.h"
Position gameStack[GAME_STACK_SIZE];
int gameTop, positionReady, inputEnded;
#ifdef VESK_32BIT
const char* const ENGINE_NAME = "Vesk32";
#else
const char* const ENGINE_NAME = "Vesk64";
#endif
const char* const VERSION_TEXT = "1.3.3 ZQ";
void uciPoll() {}
void uciExecute(const char*) {}
int splitWords(char*, char** list) { list[0] = nullptr; return 0; }
uint32_t stringHash(const char*) { return 0; }
void lowerInPlace(char*) {}
