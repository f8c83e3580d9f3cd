// Pawn structure: islands, doubled, isolated and backward pawns, duos, passed and
// candidate pawns with king proximity, shelter, storm and the boxed king.
#include "eval/pawns.h"

#include <sys/mman.h>

#include <cstring>

#include "board/attacks.h"
#include "board/bits.h"
#include "board/packed.h"
#include "eval/params.h"
#include "eval/tables.h"

// Aligned to the 2 MB huge pages that start-up asks the kernel for.
alignas(2 << 20) PawnEntry pawnCache[PAWN_CACHE_SIZE];
PawnCacheStats pawnStats;

namespace {

constexpr Bitboard FILE_A = 0x0101010101010101ULL;

// frontSpans[k][s]: the squares on the files beside s on the ranks strictly ahead of s for colour k.
struct FrontSpans {
    Bitboard b[2][64];
};

constexpr FrontSpans buildFrontSpans() {
    FrontSpans t{};
    for (int s = 0; s < 64; s++) {
        Bitboard file = FILE_A << fileOf(s);
        Bitboard sides = ((file << 1) & NOT_A_FILE) | ((file >> 1) & NOT_H_FILE);
        int r = rankOf(s);
        Bitboard above = r == 7 ? 0 : ~0ULL << (8 * (r + 1));
        Bitboard below = r == 0 ? 0 : ~0ULL >> (8 * (8 - r));
        t.b[white][s] = sides & above;
        t.b[black][s] = sides & below;
    }
    return t;
}

constexpr FrontSpans frontSpans = buildFrontSpans();
static_assert(frontSpans.b[white][E4] == 0x2828282800000000ULL, "front span of e4");
static_assert(frontSpans.b[black][A5] == 0x0000000002020202ULL, "front span of a5");

// Counts index tables sized for a legal board; a malformed one must not read past them.
inline int capCount(int n, int top) { return n < top ? n : top; }

inline int distance(int a, int b) {
    int df = fileOf(a) - fileOf(b), dr = rankOf(a) - rankOf(b);
    df = df < 0 ? -df : df;
    dr = dr < 0 ? -dr : dr;
    return df > dr ? df : dr;
}

// King square of colour k; a board without that king (accepted from FEN) uses its start square.
inline int findKing(const Position& pos, int k) {
    Bitboard b = pos.pieces[k][king];
    return b ? nextBit(b) : (k == white ? E1 : E8);
}

// Adds the structure terms of colour K to acc and fills K's passers list.
template <int K>
inline void scorePawnsOf(const Position& pos, const int kingSq[2], PawnEntry& e, PackedScore acc[2]) {
    constexpr int O = K ^ 1;
    const Bitboard own = pos.pieces[K][pawn], opp = pos.pieces[O][pawn];
    const Bitboard ownAttacks = pawnAttacksOf<K>(own), oppAttacks = pawnAttacksOf<O>(opp);
    const Bitboard beside = ((own << 1) & NOT_A_FILE) | ((own >> 1) & NOT_H_FILE);
    const Bitboard ownFiles = fillFiles(own), oppFiles = fillFiles(opp);
    const Bitboard isolated = own & ~(((ownFiles << 1) & NOT_A_FILE) | ((ownFiles >> 1) & NOT_H_FILE));
    const Bitboard supported = own & (ownAttacks | beside);
    // No own pawn strictly ahead on the file, no enemy pawn on the square or ahead of it.
    const Bitboard frontFree = ~(fillBackward<K>(stepBackward<K>(own)) | fillBackward<K>(opp));
    const Bitboard neverDefended = ~fillForward<K>(ownAttacks);
    const Bitboard safeFromEnemy = ~fillBackward<K>(oppAttacks);
    PackedScore a = acc[K];

    // 1. Doubled pawns: pawns beyond the first on each file.
    int doubled = popCount(own) - popCount(ownFiles & 0xff);
    a = packedAdd(a, countPdoubled[capCount(doubled, 8)]);

    // 2. Squares controlled by the pawns.
    a = packedAdd(a, countPredundant[capCount(popCount(ownAttacks), 17)]);

    // 3. Isolated pawns on open and on half-open files.
    a = packedAdd(a, countIsoo[capCount(popCount(isolated & ~oppFiles), 8)]);
    a = packedAdd(a, countIsoh[capCount(popCount(isolated & oppFiles), 8)]);

    // 4. Pawns defended by a pawn or standing beside one.
    a = packedAdd(a, countDuofended[capCount(popCount(supported), 8)]);

    // 5. Backward pawns, judged by their stop squares.
    Bitboard stops = stepForward<K>(own & ~isolated & neverDefended & ~(ownAttacks | beside));
    a = packedAdd(a, countPbkwd[capCount(popCount(stops & (own | opp | oppAttacks)), 8)]);
    a = packedAdd(a, countBlockedopen[capCount(popCount(stops & oppAttacks & frontFree), 8)]);

    // 6. Passed pawns. A pawn on its promotion rank (only on a malformed board) has no
    // square ahead and is left out.
    const Bitboard movable = own & ~relRank[7][K];
    const Bitboard passed = movable & frontFree & safeFromEnemy;
    int listed = 0;
    for (Bitboard b = passed; b; b = clearLow(b)) {
        int s = nextBit(b);
        int t = K == white ? s + 8 : s - 8;
        if (K == white ? s >= A5 : s < A5) e.passers[K][listed++] = uint8_t(s);
        // Both kings are rewarded for standing near the square in front of every passer.
        a = packedAdd(a, kppDistance[distance(kingSq[K], t)]);
        acc[O] = packedAdd(acc[O], kppDistance[distance(kingSq[O], t)]);
        a = packedAdd(a, passedScore[K][s]);
    }

    // 7. Candidate passed pawns: free to advance, supported, at most one enemy pawn beside the path.
    for (Bitboard b = movable & frontFree & (ownAttacks | beside) & ~passed; b; b = clearLow(b)) {
        int s = nextBit(b);
        if (popCount(frontSpans.b[K][s] & opp) <= 1) a = packedAdd(a, candidateScore[K][s]);
    }
    acc[K] = a;
}

// Shelter of own pawns in front of the king of colour K and storm of K's pawns against the
// enemy king; rank indices are relative to K.
template <int K>
inline PackedScore scoreKingFilesOf(const Position& pos, const int kingSq[2]) {
    const Bitboard own = pos.pieces[K][pawn];
    const int ownKing = kingSq[K], enemyKing = kingSq[K ^ 1];
    PackedScore a = 0;
    for (Bitboard b = own & fileWindow[ownKing]; b; b = clearLow(b)) {
        int s = nextBit(b);
        int r = K == white ? rankOf(s) : 7 - rankOf(s);
        a = packedAdd(a, shelterBonus[r]);
        if (fileOf(s) == fileOf(ownKing)) a = packedAdd(a, shelterBonus[r]);
    }
    for (Bitboard b = own & fileWindow[enemyKing]; b; b = clearLow(b)) {
        int s = nextBit(b);
        a = packedAdd(a, stormBonus[K == white ? rankOf(s) : 7 - rankOf(s)]);
    }
    return a;
}

// True when the king of colour K stands on its first rank with an own pawn on every
// square directly and diagonally in front of it.
template <int K>
inline bool kingBoxedIn(const Position& pos, int kingSq) {
    if (K == white ? kingSq > H1 : kingSq < A8) return false;
    Bitboard front = kingAttacks[kingSq] & relRank[1][K];
    return (front & ~pos.pieces[K][pawn]) == 0;
}

}  // namespace

// Scores the pawns and kings of pos, from the cache when the pawnKey is stored there.
const PawnEntry& evalPawns(const Position& pos) {
    // 1. Probe.
    pawnStats.probes++;
    PawnEntry& e = pawnCache[pos.pawnKey & (PAWN_CACHE_SIZE - 1)];
    if (e.key == pos.pawnKey) {
        pawnStats.hits++;
        return e;
    }

    // 2. Claim the entry.
    e.key = pos.pawnKey;
    std::memset(e.passers, 0, sizeof e.passers);

    // 3. Pawn islands.
    const int kingSq[2] = {findKing(pos, white), findKing(pos, black)};
    PackedScore acc[2] = {islandPenalty[fillForward<black>(pos.pieces[white][pawn]) & 0xff],
                          islandPenalty[fillForward<black>(pos.pieces[black][pawn]) & 0xff]};

    // 4. Structure, passed and candidate pawns of each colour.
    scorePawnsOf<white>(pos, kingSq, e, acc);
    scorePawnsOf<black>(pos, kingSq, e, acc);

    // 5. King shelter and pawn storm.
    acc[white] = packedAdd(acc[white], scoreKingFilesOf<white>(pos, kingSq));
    acc[black] = packedAdd(acc[black], scoreKingFilesOf<black>(pos, kingSq));

    // 6. King boxed in by its own pawns.
    if (kingBoxedIn<white>(pos, kingSq[white])) acc[white] = packedAdd(acc[white], evalParams[P_LUFTP]);
    if (kingBoxedIn<black>(pos, kingSq[black])) acc[black] = packedAdd(acc[black], evalParams[P_LUFTP]);

    // 7. White minus black.
    e.score = packedSub(acc[white], acc[black]);
    return e;
}

// Empties every entry (key 0, nothing else left behind).
void clearPawnCache() { std::memset(pawnCache, 0, sizeof pawnCache); }

void advisePawnCache() {
#ifdef MADV_HUGEPAGE
    madvise(pawnCache, sizeof pawnCache, MADV_HUGEPAGE);
#endif
}
