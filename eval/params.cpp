// STUB: replaced by the parameters and the personality loader.
#include "eval/params.h"
PackedScore evalParams[PARAM_COUNT];
const char* const paramNames[PARAM_COUNT] = {};
const PackedScore defaultParams[PARAM_COUNT] = {};
void loadPersonality(const char*) {}
bool fileExists(const char*) { return false; }
