// STUB: replaced by iterative deepening.
#include "search/iterate.h"
char bestMoveText[8] = "0000";
char ponderText[8];
int softStop;
int iterate(Position&, int, double) { return 0; }
void lineToText(const PvLine&, char* text) { text[0] = 0; }
void scoreText(int, char* out) { out[0] = 0; }
