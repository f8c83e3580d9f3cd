// The 43 evaluation parameters and their defaults.
#include "eval/params.h"

#include <cstdio>
#include <cstring>

#include "board/packed.h"

// Name, middle game and end game of every parameter, in storage order (millipawns).
// clang-format off
#define VESK_PARAM_TABLE(ROW)            \
    ROW(pmob,            36,    115)     \
    ROW(nmob,            58,     50)     \
    ROW(bmob,            54,     54)     \
    ROW(rmob,            24,     48)     \
    ROW(ropen,          180,    180)     \
    ROW(rhalf,           50,     70)     \
    ROW(qmob,            18,     26)     \
    ROW(blockedopen,    -60,    -84)     \
    ROW(kppdist,          0,     30)     \
    ROW(ntabm,           30,     12)     \
    ROW(btabm,           14,     14)     \
    ROW(rtabm,           16,     12)     \
    ROW(qtabm,           14,     14)     \
    ROW(ktabm,           12,     12)     \
    ROW(luftp,         -108,   -180)     \
    ROW(ksarea,           5,      0)     \
    ROW(ksdefm,          10,      0)     \
    ROW(ksattm,          10,      0)     \
    ROW(pthreat,         72,    120)     \
    ROW(outpost,         30,     30)     \
    ROW(minorbehind,     36,      0)     \
    ROW(pval,           850,   1150)     \
    ROW(nval,          3400,   3900)     \
    ROW(bval,          3400,   3900)     \
    ROW(rval,          4900,   6400)     \
    ROW(qval,         10100,  12100)     \
    ROW(bpair,          300,    450)     \
    ROW(rpair,         -125,   -175)     \
    ROW(qpair,          -80,   -120)     \
    ROW(pdoubled,       -50,    -80)     \
    ROW(predundant,      10,     10)     \
    ROW(islands,        -30,    -60)     \
    ROW(isoh,           -35,    -35)     \
    ROW(isoo,          -140,   -170)     \
    ROW(duofended,       20,      0)     \
    ROW(pbkwd,          -35,    -45)     \
    ROW(passed,          14,     23)     \
    ROW(ppinc,          100,    160)     \
    ROW(ptabm,           10,     10)     \
    ROW(nwp,             25,     25)     \
    ROW(bwp,             20,     20)     \
    ROW(rwp,            -25,    -25)     \
    ROW(hmb,             90,     20)
// clang-format on

#define VESK_PARAM_NAME(name, mg, eg) #name,
// Turns a row into one packed initialiser and drops the name: the pval row becomes pack(850, 1150)
// followed by a comma, which C++ also accepts after the last element.
#define VESK_PARAM_VALUE(name, mg, eg) pack(mg, eg),

// Expanding the same rows for names and values keeps index i on one parameter in all three arrays:
// pval is 21 in each. A row too many fails to compile, but a missing one would leave a null name
// for findParam to pass to strcmp.
const char* const paramNames[PARAM_COUNT] = {VESK_PARAM_TABLE(VESK_PARAM_NAME)};
// Loading a personality does not fall back on these: a parameter the file leaves out becomes 0.
const PackedScore defaultParams[PARAM_COUNT] = {VESK_PARAM_TABLE(VESK_PARAM_VALUE)};
// The live set, equal to the defaults until loadPersonality overwrites it. Most terms reach the
// evaluation through tables derived from it, while evalPawns reads P_LUFTP directly and caches the
// result, so a change here needs buildEvalTables afterwards.
PackedScore evalParams[PARAM_COUNT] = {VESK_PARAM_TABLE(VESK_PARAM_VALUE)};

#undef VESK_PARAM_VALUE
#undef VESK_PARAM_NAME
#undef VESK_PARAM_TABLE
