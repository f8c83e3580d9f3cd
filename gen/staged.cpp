// STUB: replaced by the staged generator.
#include "gen/staged.h"
void initMoveGen(MoveGen& g, const Position& pos, int mode, Move h, Move k1, Move k2) {
    g.pos = &pos; g.mode = mode; g.hashMove = h; g.firstKiller = k1; g.secondKiller = k2;
}
Move nextMove(MoveGen&) { return 0; }
int isPseudoLegal(const Position&, Move) { return 0; }
