// Killer moves by ply and the cut-off / failure counters of quiet moves.
#include "gen/history.h"

#include <cstring>

Move killer1[MAX_PLY], killer2[MAX_PLY];
Move evasionKiller1[MAX_PLY], evasionKiller2[MAX_PLY];
uint64_t cutoffHistory[2][8][64];
uint64_t failHistory[2][8][64];

// A counter passing this after an update halves both tables.
constexpr uint64_t HISTORY_LIMIT = 20000;

void clearKillers() {
    memset(killer1, 0, sizeof killer1);
    memset(killer2, 0, sizeof killer2);
    memset(evasionKiller1, 0, sizeof evasionKiller1);
    memset(evasionKiller2, 0, sizeof evasionKiller2);
}

// Halves every counter of piece types 1..6, leaving each at least 1.
void historyAge() {
    for (int side = 0; side < 2; side++)
        for (int t = pawn; t <= king; t++)
            for (int s = 0; s < 64; s++) {
                uint64_t& c = cutoffHistory[side][t][s];
                uint64_t& f = failHistory[side][t][s];
                c = (c < 2 ? 2 : c) / 2;
                f = (f < 2 ? 2 : f) / 2;
            }
}

void resetHistory() {
    memset(cutoffHistory, 0, sizeof cutoffHistory);
    memset(failHistory, 0, sizeof failHistory);
    historyAge();
}

// Two-slot most-recent list: m enters slot 1 unless it is there already; the old
// slot 1 drops to slot 2. Nodes in check keep their own pair. The caller passes
// only non-tactical moves.
void updateKillers(int ply, Move m, bool inCheck) {
    if (ply < 0 || ply >= MAX_PLY) return;
    Move* first = inCheck ? evasionKiller1 : killer1;
    Move* second = inCheck ? evasionKiller2 : killer2;
    if (m == first[ply]) return;
    second[ply] = first[ply];
    first[ply] = m;
}

// One cut-off for the last entry of the quiet list, one failure for each earlier
// entry (an earlier move of the same piece and square included); ages the tables
// once afterwards when a counter touched here passed the limit.
void updateHistory(int side, const QuietEntry* list, int count) {
    if (count <= 0) return;
    side &= 1;
    bool age = false;
    for (int i = 0; i < count - 1; i++)
        age |= ++failHistory[side][list[i].piece & 7][list[i].to & 63] > HISTORY_LIMIT;
    const QuietEntry& cut = list[count - 1];
    age |= ++cutoffHistory[side][cut.piece & 7][cut.to & 63] > HISTORY_LIMIT;
    if (age) historyAge();
}
