// Root search of one iteration: the legal root moves, built and ordered at the
// first iteration, searched in order with the best move kept in front.
#include "search/root.h"

#include "board/attacks.h"
#include "gen/legal.h"
#include "gen/make.h"
#include "gen/staged.h"
#include "search/control.h"
#include "search/report.h"

RootList rootList;

// Slots 0..254 hold moves; the last slot is scratch while an entry moves.
constexpr int ROOT_SCRATCH = 255;

// Builds the list of legal root moves with score 0 and restarts the node count.
static void buildRootMoves(const Position& pos) {
    MoveGen g;
    Position child;
    initMoveGen(g, pos, GEN_ALL, 0, 0, 0);
    rootList.count = 0;
    for (Move m; (m = nextMove(g)) != 0;) {
        if (!makeLegal(pos, child, m)) continue;
        if (rootList.count < ROOT_SCRATCH) rootList.moves[rootList.count++] = RootMove{m, 0};
    }
    nodeCount = 0;
}

Move firstLegalMove(const Position& pos) {
    const uint64_t nodes = nodeCount;
    MoveGen g;
    Position child;
    initMoveGen(g, pos, GEN_ALL, 0, 0, 0);
    Move found = 0;
    for (Move m; found == 0 && (m = nextMove(g)) != 0;) {
        if (makeLegal(pos, child, m)) found = m;
    }
    nodeCount = nodes;
    return found;
}

// Orders the list by the first iteration's scores and picks the easy move.
static void sortRootMoves() {
    for (int i = 0; i < rootList.count - 1; i++)
        for (int j = i + 1; j < rootList.count; j++)
            if (rootList.moves[j].score > rootList.moves[i].score) {
                rootList.moves[ROOT_SCRATCH] = rootList.moves[i];
                rootList.moves[i] = rootList.moves[j];
                rootList.moves[j] = rootList.moves[ROOT_SCRATCH];
            }
    // A forced move is the easy move; otherwise the first must stand out by more than 150.
    if (rootList.count == 1)
        rootList.easyMove = rootList.moves[0].move;
    else if (rootList.count >= 2 && rootList.moves[0].score > rootList.moves[1].score + 150)
        rootList.easyMove = rootList.moves[0].move;
    else
        rootList.easyMove = 0;
}

// Moves the entry of the line's first move to the front, the others keeping their order.
static void moveBestToFront(const PvLine& pv) {
    int s = 0;
    while (s < rootList.count - 1 && rootList.moves[s].move != pv.m[0]) s++;
    if (rootList.moves[s].move != pv.m[0]) assertFailed("lst[s].mv == pv[0]", "search", __LINE__, __func__);
    rootList.moves[ROOT_SCRATCH] = rootList.moves[s];
    for (int i = s; i > 0; i--) rootList.moves[i] = rootList.moves[i - 1];
    rootList.moves[0] = rootList.moves[ROOT_SCRATCH];
}

int searchRoot(Position& pos, int depth, int alpha, int beta, PvLine& pv) {
    // 1. Input poll.
    rootList.bestChanges = 0;
    if (checkpoint()) return 0;
    pv.m[0] = 0;
    const int iteration = depth / 2;
    const int side = sideToMove(pos), opp = side ^ 1;

    // 2. The move list, once per search.
    if (iteration == 1) buildRootMoves(pos);

    // 3. Every root move in list order.
    int best = -INFINITE, searched = 0;
    if (control.stop) return 0;
    Position child;
    PvLine line;
    line.m[0] = 0;
    for (int s = 0; s < rootList.count; s++) {
        // 4. Make.
        const Move m = rootList.moves[s].move;
        make(pos, child, m);
        child.reduced = 0;
        child.inCheck = kingAttacked(child, opp);
        searched++;

        int v;
        if (isRepetition(child)) {
            // 5. A repetition is a draw.
            v = 0;
            line.m[0] = 0;
        } else {
            // 6. Extension: a check costs nothing; pawn moves to the seventh rank or a passed square.
            const int to = moveTo(m);
            const int checking = child.inCheck;
            int extension;
            if (typeAt(pos, side, moveFrom(m)) == pawn) {
                const int seventh = (relRank[6][side] & bit(to)) != 0;
                const int passed = isPassedSquare(pos, side, to);
                extension = seventh + 2 * checking + passed;
                if (extension > 2) extension = 2;
            } else {
                extension = checking ? 2 : 0;
            }

            // 7. Full windows for every move at iteration 1; later the first move only.
            const int d = depth + extension - 2;
            if (iteration == 1) {
                v = -searchPv(child, -INFINITE, INFINITE, d, 1, line);
                if (control.stop) return 0;
                rootList.moves[s].score = v;
            } else if (searched == 1) {
                v = -searchPv(child, -beta, -alpha, d, 1, line);
            } else {
                v = -searchZw(child, -alpha, d, 1, line, 0);
                if (!control.stop && v > alpha && v < beta) v = -searchPv(child, -beta, -alpha, d, 1, line);
            }
            if (control.stop) return 0;
        }

        // 8. A new best move, reported from iteration 5 on.
        if (v > best) {
            copyLine(pv, m, line);
            rootList.bestChanges++;
            if (iteration > 4) reportNewBest(iteration, v, pv);
            if (v >= beta) {
                best = v;
                break;
            }
            if (v > alpha) alpha = v;
            best = v;
        }
        if (control.stop) return 0;
    }
    if (control.stop) return 0;

    // 9. Ordering for the next iteration.
    if (iteration == 1)
        sortRootMoves();
    else if (searched > 0)
        moveBestToFront(pv);

    // 10. No legal move: mated or stalemate.
    if (searched == 0) return kingAttacked(pos, side) ? matedIn(0) : 0;
    return best;
}
