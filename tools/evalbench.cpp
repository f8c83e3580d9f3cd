// Evaluation bench: times evaluate on a fixed set of positions (a compiled-in list, or
// the positions of an EPD file, each extended by a few fixed pseudo-random walks of legal
// moves), every evaluation from empty caches, and prints evaluations per second.
//
//   vesk-evalbench [-list] [-epd FILE] [-seconds S]
//
// -list prints each position with its evaluation and, last, a signature over all of them
// instead of timing; the 64-bit and the 32-bit builds must print the same lines.
#include <sys/time.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/clock.h"
#include "board/attacks.h"
#include "board/fen.h"
#include "board/keys.h"
#include "eval/evaluate.h"
#include "eval/kpk.h"
#include "eval/pawns.h"
#include "eval/tables.h"
#include "gen/legal.h"
#include "gen/make.h"
#include "gen/movegen.h"
#include "search/setup.h"

namespace {

constexpr int WALKS_PER_POSITION = 4;
constexpr int WALK_PLIES = 16;

// Openings, middle games with either king exposed, and endings that meet the drawish rules
// (opposite bishops, few pawns, no pawns, kings and pawns, king and pawn against king).
const char* const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 0 1",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPBN1PP1/R1BQR1K1 w - - 0 13",
    "2rq1rk1/pp1bppbp/3p1np1/8/2BNP3/2N1BP2/PPPQ2PP/2KR3R b - - 0 12",
    "r3k2r/pbpnqpp1/1p2p2p/3p4/2PP4/2NBPN2/PP1Q1PPP/R3K2R w KQkq - 0 11",
    "rnbqkb1r/pp1p1ppp/4pn2/2pP4/2P5/8/PP2PPPP/RNBQKBNR w KQkq c6 0 4",
    "r2q1rk1/1b1nbppp/p2ppn2/1p6/3NP3/1BN1B3/PPPQ1PPP/2KR3R w - - 0 11",
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - 0 1",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
    "rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/5pk1/6p1/2B5/1b3P2/6PK/8/8 w - - 0 1",
    "8/5k2/3p1p2/p1pP1P2/P1P3K1/3B4/8/3n4 w - - 0 1",
    "4k3/pp3ppp/8/3P4/8/8/PP3PPP/4K3 w - - 0 1",
    "8/5pk1/6p1/4P2p/5P1P/6K1/8/8 w - - 0 1",
    "4k3/7r/8/3PK3/8/8/8/5R2 w - - 0 1",
    "8/8/3k4/3r4/8/8/8/4K2Q w - - 0 1",
    "r3k3/8/8/8/8/8/8/R3K3 w - - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "8/8/8/4k3/8/8/4P3/4K1N1 b - - 0 1",
    "8/1P4k1/8/8/8/8/5Kp1/8 b - - 0 1",
    "8/8/p1p5/1p5p/1P5p/8/PPP2K1p/4R1rk w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
};

Position positionFrom(const char* fen) {
    Position p{};
    readFen(p, fen);
    p.psq = fullPsq(p);
    p.phase = fullPhase(p);
    return p;
}

// The base position and the positions of a few fixed walks of legal moves from it.
void addWithWalks(std::vector<Position>& out, const Position& base, uint64_t& seed) {
    out.push_back(base);
    for (int w = 0; w < WALKS_PER_POSITION; w++) {
        Position cur = base;
        for (int ply = 0; ply < WALK_PLIES; ply++) {
            Move moves[MAX_MOVES];
            Move legal[MAX_MOVES];
            int n = genAllMoves(cur, moves), nl = 0;
            for (int i = 0; i < n; i++) {
                Position child;
                if (makeLegal(cur, child, moves[i])) legal[nl++] = moves[i];
            }
            if (nl == 0) break;
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            Position next;
            make(cur, next, legal[(seed >> 33) % uint64_t(nl)]);
            next.inCheck = sideInCheck(next, sideToMove(next));
            next.prev = nullptr;
            out.push_back(next);
            cur = next;
        }
    }
}

// Positions of an EPD file: the first four fields of every line that has them.
bool readEpd(const char* path, std::vector<std::string>& fens) {
    FILE* f = fopen(path, "r");
    if (!f) return false;
    char line[1024];
    while (fgets(line, sizeof line, f)) {
        if (line[0] == '#') continue;
        std::string fen;
        int fields = 0;
        for (char* p = strtok(line, " \t\r\n"); p && fields < 4; p = strtok(nullptr, " \t\r\n"), fields++)
            fen += (fields ? " " : "") + std::string(p);
        if (fields == 4) fens.push_back(fen);
    }
    fclose(f);
    return true;
}

// Empties the two cache slots pos maps to: for this evaluation the same as emptying both
// caches, without clearing 4 MB before every call.
inline void emptySlotsOf(const Position& pos) {
    evalCache[pos.key & (EVAL_CACHE_SIZE - 1)].key = 0;
    pawnCache[pos.pawnKey & (PAWN_CACHE_SIZE - 1)].key = 0;
}

void usage() {
    fprintf(stderr, "usage: vesk-evalbench [-list] [-epd FILE] [-seconds S]\n");
    exit(255);
}

}  // namespace

int main(int argc, char** argv) {
    bool list = false;
    const char* epd = nullptr;
    double seconds = 2.0;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "-list"))
            list = true;
        else if (!strcmp(argv[i], "-epd") && i + 1 < argc)
            epd = argv[++i];
        else if (!strcmp(argv[i], "-seconds") && i + 1 < argc)
            seconds = atof(argv[++i]);
        else
            usage();
    }

    initTables();

    std::vector<std::string> fens;
    if (epd && !readEpd(epd, fens)) {
        fprintf(stderr, "cannot read %s\n", epd);
        return 1;
    }
    if (!epd)
        for (const char* fen : POSITIONS) fens.push_back(fen);

    std::vector<Position> positions;
    uint64_t seed = 0x2545f4914f6cdd1dULL;
    for (const std::string& fen : fens) addWithWalks(positions, positionFrom(fen.c_str()), seed);

    if (list) {
        uint64_t signature = 14695981039346656037ULL;
        char text[96];
        clearEvalCache();
        clearPawnCache();
        for (const Position& pos : positions) {
            emptySlotsOf(pos);
            int v = evaluate(pos);
            writeFen(pos, text);
            printf("%s %d\n", text, v);
            signature = (signature ^ uint32_t(v)) * 1099511628211ULL;
        }
        printf("Positions: %d, signature: %016" PRIx64 "\n", int(positions.size()), signature);
        return 0;
    }

    clearEvalCache();
    clearPawnCache();
    int64_t checksum = 0;
    uint64_t evaluations = 0;
    double start = wallClock(), elapsed = 0;
    do {
        for (const Position& pos : positions) {
            emptySlotsOf(pos);
            checksum += evaluate(pos);
        }
        evaluations += positions.size();
        elapsed = wallClock() - start;
    } while (elapsed < seconds);

    printf("Positions: %d\n", int(positions.size()));
    printf("Evaluations: %" PRIu64 " in %.3f s (checksum %" PRId64 ")\n", evaluations, elapsed, checksum);
    printf("Evaluations per second: %.0f\n", double(evaluations) / elapsed);
    return 0;
}
