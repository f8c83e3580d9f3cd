// Start-up of the process-wide tables.
#include "search/setup.h"

#include "board/attacks.h"
#include "board/keys.h"
#include "eval/kpk.h"
#include "eval/pawns.h"
#include "eval/tables.h"
#include "search/search.h"

void initTables() {
    // Until this runs, lmrTable is all zeros and searchPv would reduce its late quiet moves by
    // nothing.
    initLmrTable();
    initAttacks();
    initKeys();
    initEval();
    advisePawnCache();
    initKpk();
}
