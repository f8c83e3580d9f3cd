// The principal-variation search, the zero-window search with the forward
// pruning, and the quiescence search below the horizon. Depths are in half
// plies (a ply costs 2); scores are centipawns for the side to move.
#include "search/search.h"

#include <cmath>
#include <cstdlib>

#include "base/settings.h"
#include "board/attacks.h"
#include "eval/evaluate.h"
#include "eval/tables.h"
#include "gen/history.h"
#include "gen/legal.h"
#include "gen/make.h"
#include "gen/see.h"
#include "gen/staged.h"
#include "gen/threats.h"
#include "search/control.h"
#include "search/tt.h"

static constexpr SearchSettings DEFAULT_SEARCH_SETTINGS = {true, true, true, true, 12, 6, 4,
                                                           1,    10,   80,   0,    10, 14};
SearchSettings searchSettings = DEFAULT_SEARCH_SETTINGS;

void resetSearchSettings() { searchSettings = DEFAULT_SEARCH_SETTINGS; }

// futilityMargin[depth - 2], depth 2..13 half plies
const int futilityMargin[12] = {100, 112, 200, 212, 231, 244, 262, 275, 325, 337, 362, 375};
// razorMargin[depth - 2], depth 2..9 half plies
const int razorMargin[8] = {150, 300, 300, 375, 375, 375, 500, 500};
// lmrTable[n] = 3 log10(n) by the count n of quiet moves tried; entry 0 is 0.
double lmrTable[256];

void initLmrTable() {
    lmrTable[0] = 0.0;
    for (int i = 1; i < 256; i++) lmrTable[i] = 3.0 * log10(double(i));
}

void copyLine(PvLine& pv, Move m, const PvLine& child) {
    pv.m[0] = m;
    int i = 0;
    for (; i < 62 && child.m[i]; i++) pv.m[i + 1] = child.m[i];
    pv.m[i + 1] = 0;
}

// A futility base not computed yet.
constexpr int BASE_UNSET = -INFINITE;
// Longest quiet list of a node.
constexpr int QUIET_LIST_SIZE = 256;

// Walks back from child's parent: positions at odd steps (2, 4, ... 40 plies
// before child) are compared; a position reached by a null move or set up from
// a FEN (move 0) ends the walk before it is compared.
bool isRepetition(const Position& child) {
    const Position* p = child.prev;
    for (int i = 0; i < 40; i += 2) {
        if (!p || p->move == 0) return false;
        p = p->prev;
        if (!p || p->move == 0) return false;
        if (p->key == child.key) return true;
        p = p->prev;
    }
    return false;
}

// Table entry gives a cut-off against beta (the stored score compared unadjusted).
static inline bool hashCuts(const HashEntry* e, int beta) {
    return ((e->bound & BOUND_LOWER) && e->score >= beta) || ((e->bound & BOUND_UPPER) && e->score < beta);
}

// Quiet-list entry of a quiet move.
static inline QuietEntry quietEntry(int piece, int to) { return QuietEntry{uint8_t(piece), uint8_t(to)}; }

// Cut-off bookkeeping of a move that failed high: evasion killers for a quiet
// evasion, killers for a quiet move (true: its history is due too); nothing for a
// tactical move or one that repeated a position.
static inline bool recordFailHigh(int ply, Move m, bool inCheck, bool tactical, bool quiet, bool repeated) {
    if (repeated) return false;
    if (inCheck && !tactical) {
        updateKillers(ply, m, true);
        return false;
    }
    if (!quiet) return false;
    updateKillers(ply, m, false);
    return true;
}

// Makes m into child with its reduced flag clear; false, and the node not counted,
// when the move leaves the mover's king attacked. Sets the child's check flag.
static inline bool makeChild(const Position& pos, Position& child, Move m, int opp) {
    if (!makeLegal(pos, child, m)) return false;
    hashPrefetch(child.key);
    child.reduced = 0;
    child.inCheck = kingAttacked(child, opp);
    return true;
}

// Zero-window search: fails high (score >= beta) or low; carries the forward pruning.
int searchZw(const Position& pos, int beta, int depth, int ply, PvLine& pv, Move excluded) {
    // 1. Input poll; the ply bound keeps every per-ply table in range.
    pv.m[0] = 0;
    if (checkpoint()) return 0;
    if (ply >= MAX_PLY - 1) return evaluate(pos);
    const Move k1 = killer1[ply], k2 = killer2[ply];

    // 2. Horizon.
    if (depth <= 1) return quiesce(pos, beta - 1, beta, 0, ply, pv);

    // 3. Transposition table (not with an excluded move).
    Move hashMove = 0;
    if (!excluded) {
        if (const HashEntry* e = hashProbe(pos.key)) {
            if (e->depth >= depth && hashCuts(e, beta)) return scoreFromHash(e->score, ply);
            hashMove = e->move;
            if (hashMove) hashPrefetch(keyAfter(pos, hashMove));
        }
    }

    // 4. Static evaluation, reused by every pruning test.
    const int side = sideToMove(pos), opp = side ^ 1;
    const int eval = evaluate(pos);
    Position child;
    PvLine line;
    line.m[0] = 0;
    MoveGen g;

    // 5. Null move: static below depth 6, searched (with verification and the threat rule) above.
    bool nullSearched = false;
    if (searchSettings.nullMove && !pos.inCheck && abs(beta) <= MATE_BAND && eval >= beta && pos.phase >= 1) {
        if (depth <= 5) {
            const int threshold = depth <= 3 ? beta : beta + 16;
            if (eval - 20 * threatLevel(pos) >= threshold) return beta;
        } else {
            make(pos, child, 0);
            hashPrefetch(child.key);
            child.reduced = 0;
            const int r = depth < 16 ? 8 : 10;
            const int v = -searchZw(child, 1 - beta, depth - r, ply + 1, line, 0);
            if (control.stop) return 0;
            if (abs(v) <= MATE_BAND) {
                if (v >= beta) {
                    if (depth <= 11) return beta;
                    const int verified = searchZw(pos, beta, depth - 10, ply, line, 0);
                    if (control.stop) return 0;
                    if (verified >= beta) return beta;
                } else if (depth < searchSettings.lmpDepth && pos.reduced &&
                           threatConnected(pos, opp, pos.move, line.m[0])) {
                    return beta - 1;
                }
            }
            nullSearched = true;
        }
    } else if (searchSettings.razor && abs(beta) <= MATE_BAND && depth < searchSettings.razor && depth <= 9 &&
               eval < beta - razorMargin[depth - 2] && pos.move != 0 && hashMove == 0 &&
               !(pos.pieces[side][pawn] & relRank[6][side])) {
        // 6. Razoring.
        const int v = quiesce(pos, beta - 1, beta, 0, ply, line);
        if (control.stop) return 0;
        if (v < beta - razorMargin[depth - 2]) return v;
    }

    // 7. Futile node (tactical moves only, the static score standing in for a
    // searched move), evasions, or all moves; killers as the tables hold them now.
    int best, searched;
    if (!nullSearched && depth < searchSettings.futilityDepth && depth <= 5 && !pos.inCheck &&
        eval + futilityMargin[depth - 2] < beta) {
        initMoveGen(g, pos, GEN_CAPTURES_CHECKS, hashMove, killer1[ply], killer2[ply]);
        best = eval;
        searched = 1;
    } else {
        if (pos.inCheck)
            initMoveGen(g, pos, GEN_EVASIONS, hashMove, evasionKiller1[ply], evasionKiller2[ply]);
        else
            initMoveGen(g, pos, GEN_ALL, hashMove, killer1[ply], killer2[ply]);
        best = -INFINITE;
        searched = 0;
    }
    const bool shallow = depth <= 5;
    int futilityBase = BASE_UNSET;
    QuietEntry quiets[QUIET_LIST_SIZE];
    int quietCount = 0, quietN = 0;
    bool quietCut = false;

    // 8. Move loop.
    for (Move m; (m = nextMove(g)) != 0;) {
        // 9. Excluded move, legality, check flag.
        if (m == excluded || !makeChild(pos, child, m, opp)) continue;
        searched++;

        int v;
        bool quiet = false, tactical = false, repeated = false;
        if (isRepetition(child)) {
            // 10. A repetition is a draw, unsearched.
            v = 0;
            line.m[0] = 0;
            repeated = true;
        } else {
            // 11. Classification.
            const int to = moveTo(m), kind = moveKind(m);
            const int piece = typeAt(pos, side, moveFrom(m));
            tactical = (pos.pieces[opp][0] & bit(to)) || kind == promoteQueen || kind == enPassant;
            quiet = !tactical && !pos.inCheck;
            if (quiet && quietCount < QUIET_LIST_SIZE) quiets[quietCount++] = quietEntry(piece, to);
            const int checking = child.inCheck;
            int interest = pos.inCheck + checking;
            int extension = checking;
            if (piece == pawn) {
                if (relRank[6][side] & bit(to)) {
                    interest++;
                    extension = checking ? 2 : 1;
                }
                if (isPassedSquare(pos, side, to)) interest++;
            }

            // 12. Move-count and futility pruning of quiet moves.
            if (depth < searchSettings.futilityDepth && interest == 0 && !pos.inCheck && quiet) {
                if (depth < searchSettings.lmpDepth) {
                    if (depth <= 3 && searched >= searchSettings.hd1) continue;
                    if (depth >= 4 && depth <= 5 && searched >= searchSettings.hd2) continue;
                }
                if (futilityBase == BASE_UNSET) futilityBase = eval + futilityMargin[depth - 2];
                if (futilityBase < beta) {
                    if (futilityBase > best) best = futilityBase;
                    continue;
                }
            }

            // 13. Quiet count.
            const bool killer = m == k1 || m == k2;
            if (!killer && interest == 0 && quiet) quietN++;
            const int n = quietN < 255 ? quietN : 255;

            // 14. Late-move reduction; a reduced fail low drops the move.
            if (searchSettings.reductions && interest == 0 && !shallow && quiet &&
                n > searchSettings.lmrZwCount && !killer && (depth > 9 || moveThreat(child) == 0)) {
                child.reduced = 1;
                v = -searchZw(child, 1 - beta, depth - 2 - int(2.0 + lmrTable[n]), ply + 1, line, 0);
                child.reduced = 0;
                if (control.stop) return 0;
                if (v < beta) continue;
            }

            // 15. Full depth.
            v = -searchZw(child, 1 - beta, depth + extension - 2, ply + 1, line, 0);
            if (control.stop) return 0;
        }

        // 16. Result; a fail high ends the loop.
        if (v <= best) continue;
        if (v < beta) {
            best = v;
            continue;
        }
        copyLine(pv, m, line);
        quietCut = recordFailHigh(ply, m, pos.inCheck, tactical, quiet, repeated);
        best = v;
        break;
    }

    // 17. No move: mate or stalemate. A node whose every move was cut by the
    // move-count limit (possible only with hd1 or hd2 below 2) would return
    // -INFINITE, which its parent takes for a score beyond mate: it fails low on
    // its static score instead.
    if (searched == 0 && futilityBase == BASE_UNSET)
        best = pos.inCheck ? matedIn(ply) : 0;
    else if (best == -INFINITE)
        best = eval < beta - 1 ? eval : beta - 1;

    // 18. History after a quiet cut-off.
    if (quietCut) updateHistory(side, quiets, quietCount);

    // 19. Store.
    if (!excluded) {
        if (best >= beta)
            hashStore(pos.key, depth, scoreToHash(best, ply), BOUND_LOWER, pv.m[0]);
        else
            hashStore(pos.key, depth, scoreToHash(best, ply), BOUND_UPPER, 0);
    }
    return best;
}

// Full-window search of a principal-variation node: no pruning, internal
// iterative deepening and the singular extension test instead.
int searchPv(const Position& pos, int alpha, int beta, int depth, int ply, PvLine& pv) {
    // 1. Input poll and ply bound.
    pv.m[0] = 0;
    if (checkpoint()) return 0;
    if (ply >= MAX_PLY - 1) return evaluate(pos);
    const Move k1 = killer1[ply], k2 = killer2[ply];

    // 2. Horizon.
    if (depth <= 1) return quiesce(pos, alpha, beta, 0, ply, pv);

    // 3. Table move and stored score (never returned here).
    Move hashMove = 0;
    int tableScore = 0;
    if (const HashEntry* e = hashProbe(pos.key)) {
        hashMove = e->move;
        tableScore = e->score;
    }

    // 4. Internal iterative deepening.
    PvLine line;
    line.m[0] = 0;
    if (hashMove == 0 && depth > 9) {
        searchPv(pos, alpha, beta, depth - 4, ply, line);
        if (control.stop) return 0;
        hashMove = line.m[0];
    }

    // 5. Generation with the killers as the tables hold them now.
    const int side = sideToMove(pos), opp = side ^ 1;
    MoveGen g;
    if (pos.inCheck)
        initMoveGen(g, pos, GEN_EVASIONS, hashMove, evasionKiller1[ply], evasionKiller2[ply]);
    else
        initMoveGen(g, pos, GEN_ALL, hashMove, killer1[ply], killer2[ply]);
    int best = -INFINITE, a = alpha, searched = 0;
    Position child;
    QuietEntry quiets[QUIET_LIST_SIZE];
    int quietCount = 0, quietN = 0;
    bool quietCut = false;

    // 6. Move loop.
    for (Move m; (m = nextMove(g)) != 0;) {
        // 7. Legality, check flag, repetition.
        if (!makeChild(pos, child, m, opp)) continue;
        searched++;

        int v;
        bool quiet = false, tactical = false, repeated = false;
        if (isRepetition(child)) {
            v = 0;
            line.m[0] = 0;
            repeated = true;
        } else {
            // 8. Classification and extensions.
            const int to = moveTo(m), kind = moveKind(m);
            const int piece = typeAt(pos, side, moveFrom(m));
            const int victim = typeAt(pos, opp, to);
            tactical = victim != 0 || kind == promoteQueen || kind == enPassant;
            quiet = !tactical && !pos.inCheck;
            if (quiet && quietCount < QUIET_LIST_SIZE) quiets[quietCount++] = quietEntry(piece, to);
            const int checking = child.inCheck;
            int interest = pos.inCheck + checking;
            int extension = checking;
            if (piece == pawn) {
                if (relRank[6][side] & bit(to)) {
                    interest++;
                    extension = checking ? 2 : 1;
                }
            } else if (victim != 0 && victim != pawn && kind <= doublePush && !pos.inCheck &&
                       see(pos, m, 0) >= 0) {
                extension = checking ? 2 : 1;
                interest = 1;
            }

            // 9. Singular extension of a quiet-looking hash move.
            if (m == hashMove && !checking && extension == 0 && depth >= searchSettings.singularDepth) {
                const int singularBeta = tableScore - searchSettings.singularMargin;
                const int sv = searchZw(pos, singularBeta, depth - 8, ply, line, m);
                if (control.stop) return 0;
                extension = sv <= singularBeta ? 1 : 0;
            }

            // 10. Quiet count (killers do not raise it).
            if (m != k1 && m != k2 && interest == 0 && quiet) quietN++;
            const int n = quietN < 255 ? quietN : 255;
            const int d = depth + extension - 2;

            if (searched == 1) {
                // 11. First move: full window.
                v = -searchPv(child, -beta, -a, d, ply + 1, line);
                if (control.stop) return 0;
            } else {
                // 12. Late-move reduction (killers not exempt).
                if (searchSettings.reductions && interest == 0 && depth > 5 &&
                    n > searchSettings.lmrPvCount && quiet && (depth > 9 || moveThreat(child) == 0)) {
                    child.reduced = 1;
                    v = -searchZw(child, -a, d - int(lmrTable[n]), ply + 1, line, 0);
                    child.reduced = 0;
                    if (control.stop) return 0;
                    if (v <= a) continue;
                }
                // 13. Zero window, re-searched with the full window inside (a, beta).
                v = -searchZw(child, -a, d, ply + 1, line, 0);
                if (control.stop) return 0;
                if (v > a && v < beta) {
                    v = -searchPv(child, -beta, -a, d, ply + 1, line);
                    if (control.stop) return 0;
                }
            }
        }

        // 14. Result.
        if (v <= best) continue;
        if (v > a) {
            copyLine(pv, m, line);
            a = v;
        }
        if (v >= beta) {
            best = v;
            quietCut = recordFailHigh(ply, m, pos.inCheck, tactical, quiet, repeated);
            break;
        }
        best = v;
    }

    // 15. No move: mate or stalemate.
    if (searched == 0) best = pos.inCheck ? matedIn(ply) : 0;

    // 16. History after a quiet cut-off.
    if (quietCut) updateHistory(side, quiets, quietCount);

    // 17. Store with the bound against the window given on entry.
    if (best <= alpha)
        hashStore(pos.key, depth, scoreToHash(best, ply), BOUND_UPPER, 0);
    else if (best >= beta)
        hashStore(pos.key, depth, scoreToHash(best, ply), BOUND_LOWER, pv.m[0]);
    else
        hashStore(pos.key, depth, scoreToHash(best, ply), BOUND_EXACT, pv.m[0]);
    return best;
}

// Captures (and on its first ply checking moves) until the position is quiet;
// stand pat when not in check, every evasion when in check.
int quiesce(const Position& pos, int alpha, int beta, int qdepth, int ply, PvLine& pv) {
    // 1. Input poll and ply bound.
    pv.m[0] = 0;
    if (checkpoint()) return 0;
    if (ply >= MAX_PLY - 1) return evaluate(pos);

    // 2. Table: a move always, a cut-off only at zero-window nodes.
    const bool zeroWindow = beta == alpha + 1;
    Move hashMove = 0;
    if (const HashEntry* e = hashProbe(pos.key)) {
        hashMove = e->move;
        if (zeroWindow && e->depth >= qdepth && hashCuts(e, beta)) return scoreFromHash(e->score, ply);
        if (hashMove) hashPrefetch(keyAfter(pos, hashMove));
    }

    // 3. Static evaluation; at most thirteen plies unless in check.
    const int eval = evaluate(pos);
    if (qdepth < -25 && !pos.inCheck) return eval;

    // 4. Evasions, or stand pat and the tactical moves.
    const int side = sideToMove(pos), opp = side ^ 1;
    MoveGen g;
    int best, searched;
    bool checksMode = false;
    if (pos.inCheck) {
        initMoveGen(g, pos, GEN_EVASIONS, hashMove, evasionKiller1[ply], evasionKiller2[ply]);
        best = -INFINITE;
        searched = 0;
    } else {
        if (eval >= beta) return eval;
        if (eval > alpha) alpha = eval;
        best = eval;
        searched = 1;
        if (searchSettings.quietChecks && qdepth == 0) {
            initMoveGen(g, pos, GEN_CAPTURES_CHECKS, hashMove, 0, 0);
            checksMode = true;
        } else {
            initMoveGen(g, pos, GEN_CAPTURES, hashMove, 0, 0);
        }
    }

    // 5. Move loop.
    Position child;
    PvLine line;
    line.m[0] = 0;
    for (Move m; (m = nextMove(g)) != 0;) {
        const int to = moveTo(m), kind = moveKind(m);
        const int victim = typeAt(pos, opp, to);

        // 6. Delta pruning before the move is made; the skipped move counts as a node.
        if (searchSettings.deltaPruning && !pos.inCheck && kind <= enPassant &&
            alpha > eval + 60 + deltaValue[victim] && !givesCheck(pos, m)) {
            nodeCount++;
            continue;
        }

        // 7. Legality and check flag.
        if (!makeLegal(pos, child, m)) continue;
        hashPrefetch(child.key);
        child.inCheck = kingAttacked(child, opp);
        searched++;

        // 8. Quiet moves of the checks list must give check.
        if (checksMode && victim == 0 && kind != enPassant && !isPromotion(m) && !child.inCheck) continue;

        // 9. Search and result.
        const int v = -quiesce(child, -beta, -alpha, qdepth - 2, ply + 1, line);
        if (control.stop) return 0;
        if (v <= best) continue;
        if (v > alpha) {
            copyLine(pv, m, line);
            alpha = v;
        }
        if (v >= beta) {
            best = v;
            break;
        }
        best = v;
    }

    // 10. In check without a legal move.
    if (searched == 0) best = matedIn(ply);

    // 11. Zero-window results are stored.
    if (zeroWindow) {
        const int depth = qdepth < 0 ? -2 : 0;
        if (best < beta)
            hashStore(pos.key, depth, scoreToHash(best, ply), BOUND_UPPER, 0);
        else
            hashStore(pos.key, depth, scoreToHash(best, ply), BOUND_LOWER, pv.m[0]);
    }
    return best;
}
