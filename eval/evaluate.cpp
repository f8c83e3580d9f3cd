// STUB: replaced by the evaluation.
#include "eval/evaluate.h"
EvalCacheEntry evalCache[EVAL_CACHE_SIZE];
int evaluate(const Position&) { return 0; }
void clearEvalCache() {}
