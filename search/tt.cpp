// STUB: replaced by the transposition table.
#include "search/tt.h"
HashTable hashTable;
int hashClearPending = 1;
int64_t hashBucketCount(int64_t) { return 0; }
HashTable hashInit(int) { return HashTable{}; }
void hashClear() {}
void hashFree() {}
void hashNewSearch() {}
const HashEntry* hashProbe(uint64_t) { return nullptr; }
void hashStore(uint64_t, int, int, int, int) {}
