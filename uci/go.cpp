// The go command: clock words, the time goal and the call of iterate.
#include "uci/go.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/clock.h"
#include "base/log.h"
#include "base/settings.h"
#include "search/control.h"
#include "search/iterate.h"

// Shortest time goal in seconds.
constexpr double MIN_GOAL = 0.005;
// Time a clock search leaves on the own clock, in seconds: it covers the way
// from the GUI's clock to the engine's and back (with a step of the clock), and
// it is the store of the last moves of a long game, which are answered at once.
constexpr double CLOCK_RESERVE = 0.05;

// Time a movetime search of t seconds leaves unused for the same way: 5 ms,
// or a fifth of t when that is less.
static double movetimeReserve(double t) { return t < 0.025 ? 0.2 * t : 0.005; }

// Milliseconds as an unsigned 64-bit decimal prefix, in seconds; missing value 0.
// A negative clock (an interface running a little over) reads as 0, so that the
// shortest goal applies instead of one of millions of years.
static double clockSeconds(const char* word) {
    if (!word || word[0] == '-') return 0.0;
    return double(strtoull(word, nullptr, 10)) * 0.001;
}

// Signed decimal prefix as a whole number, clamped to int; missing value 0.
static int wholeNumber(const char* word) {
    if (!word) return 0;
    const long long v = strtoll(word, nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}

GoParams parseGo(char** words, int n) {
    GoParams p{};
    for (int i = 1; i < n; i++) {
        const char* w = words[i];
        // A word that takes a value consumes the next word; the last word has value 0.
        const char* value = i + 1 < n ? words[i + 1] : nullptr;
        if (strcmp(w, "infinite") == 0) {
            p.infinite = true;
        } else if (strcmp(w, "ponder") == 0) {
            p.ponder = true;
        } else if (strcmp(w, "wtime") == 0) {
            p.wtime = clockSeconds(value);
            p.wtimeGiven = true;
            i++;
        } else if (strcmp(w, "btime") == 0) {
            p.btime = clockSeconds(value);
            p.btimeGiven = true;
            i++;
        } else if (strcmp(w, "winc") == 0) {
            p.winc = clockSeconds(value);
            i++;
        } else if (strcmp(w, "binc") == 0) {
            p.binc = clockSeconds(value);
            i++;
        } else if (strcmp(w, "movestogo") == 0) {
            p.movestogo = wholeNumber(value);
            i++;
        } else if (strcmp(w, "movetime") == 0) {
            p.movetime = value ? double(strtoll(value, nullptr, 10)) * 0.001 : 0.0;
            i++;
        } else if (strcmp(w, "depth") == 0) {
            p.depth = wholeNumber(value);
            i++;
        }
    }
    return p;
}

// The first rule that applies: infinite, depth, movetime, moves to go, clock and increment.
// A clock given for the side to move bounds every timed search: it never runs
// past the time left less CLOCK_RESERVE, and its shortest goal is no larger
// than the clock rule's share of the time left (a fortieth), so that the goal
// shrinks with the clock instead of taking 5 ms of the last few.
void chooseSearch(const GoParams& p, int side, int* iterationLimit, double* timeGoal, double* timeLimit) {
    const double own = side == white ? p.wtime : p.btime;
    const double inc = side == white ? p.winc : p.binc;
    const bool ownGiven = side == white ? p.wtimeGiven : p.btimeGiven;
    const double clockLimit = !ownGiven ? NO_TIME_LIMIT : own > CLOCK_RESERVE ? own - CLOCK_RESERVE : 0.0;
    const double minGoal = ownGiven && 0.025 * own < MIN_GOAL ? 0.025 * own : MIN_GOAL;
    *timeLimit = clockLimit;
    if (p.infinite) {
        *iterationLimit = 100;
        *timeGoal = LONG_GOAL;
        *timeLimit = NO_TIME_LIMIT;
    } else if (p.depth > 0) {
        *iterationLimit = p.depth;
        *timeGoal = LONG_GOAL;
        *timeLimit = NO_TIME_LIMIT;
    } else if (p.movetime != 0) {
        logPrintf("Time Left: %8.1f\n", p.movetime);
        *iterationLimit = 99;
        *timeGoal = p.movetime;
        // A search of M takes M at most, less the way to the GUI and back.
        const double m = p.movetime > 0 ? p.movetime : 0.0;
        if (m - movetimeReserve(m) < clockLimit) *timeLimit = m - movetimeReserve(m);
    } else if (p.movestogo != 0 || p.depth < 0) {
        // A count of -5 or less would divide by zero or below: it gets the shortest goal.
        const double divisor = p.movestogo + 5.0;
        double goal = divisor > 0 ? own / divisor : 0.0;
        logPrintf("We have %8.1f seconds to make %d moves = %8.1f goal\n", own, p.movestogo, goal);
        *timeGoal = goal > minGoal ? goal : minGoal;
        *iterationLimit = 99;
    } else {
        const double m = own - inc > 0 ? own - inc : 0.0;
        double goal = inc > 0.00001 ? m * 0.03333333333333333 + 0.9 * inc : m * 0.025 + 0.9 * inc;
        if (goal > 0.2 * own) goal = 0.2 * own;
        if (goal < minGoal) goal = minGoal;
        *timeGoal = goal;
        *iterationLimit = 99;
    }
}

void goCommand(char** words, int n, Position& root) {
    control.ponder = false;
    const GoParams p = parseGo(words, n);
    control.ponder = p.ponder;
    int iterationLimit;
    double timeGoal, timeLimit;
    chooseSearch(p, sideToMove(root), &iterationLimit, &timeGoal, &timeLimit);
    iterate(root, iterationLimit, timeGoal, timeLimit);
}
