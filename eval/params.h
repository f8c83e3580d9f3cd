// The 43 evaluation parameters ("personality").
#pragma once

#include "board/types.h"

// Parameter indices in their fixed order of storage and recognition.
enum ParamIndex : int {
    // Each position must match its row in VESK_PARAM_TABLE, since nothing links the two by name;
    // swapping two enumerators compiles but makes the tables use the wrong weights.
    P_PMOB, P_NMOB, P_BMOB, P_RMOB, P_ROPEN, P_RHALF, P_QMOB, P_BLOCKEDOPEN, P_KPPDIST,
    P_NTABM, P_BTABM, P_RTABM, P_QTABM, P_KTABM, P_LUFTP, P_KSAREA, P_KSDEFM, P_KSATTM,
    P_PTHREAT, P_OUTPOST, P_MINORBEHIND, P_PVAL, P_NVAL, P_BVAL, P_RVAL, P_QVAL,
    P_BPAIR, P_RPAIR, P_QPAIR, P_PDOUBLED, P_PREDUNDANT, P_ISLANDS, P_ISOH, P_ISOO,
    P_DUOFENDED, P_PBKWD, P_PASSED, P_PPINC, P_PTABM, P_NWP, P_BWP, P_RWP, P_HMB,
    PARAM_COUNT
};
// Guards only the number of enumerators, not their order.
static_assert(PARAM_COUNT == 43, "43 parameters");

extern PackedScore evalParams[PARAM_COUNT];
extern const char* const paramNames[PARAM_COUNT];
extern const PackedScore defaultParams[PARAM_COUNT];
