// Transposition table: 64-byte buckets of four 16-byte entries, selected by
// the low bits of the key. A store goes to the first empty slot or the slot of
// the same key; in a full bucket it replaces an entry of an earlier search
// before any of the current one, and among equals the shallowest.
#pragma once

#include "board/types.h"

constexpr int BOUND_UPPER = 1;
constexpr int BOUND_LOWER = 2;
constexpr int BOUND_EXACT = 3;

struct HashEntry {
    uint64_t key;  // 0 = empty
    int16_t score;
    int16_t move;
    int16_t depth;
    uint8_t bound;
    uint8_t age;
};
static_assert(sizeof(HashEntry) == 16, "hash entry is 16 bytes");

// One bucket fills one 64-byte cache line; the table is allocated on that alignment.
struct alignas(64) HashBucket {
    HashEntry slot[4];
};
static_assert(sizeof(HashBucket) == 64, "a bucket is one cache line");

struct HashTable {
    int32_t count;        // buckets, a power of two
    int32_t mask;         // count - 1
    int32_t age;          // search generation 0..255
    HashBucket* buckets;  // null while the table is off
    bool fresh = false;   // nothing stored since the pages were mapped: all zero
};

extern HashTable hashTable;
extern bool hashClearPending;  // set at start-up: the first search clears the table

// Bucket count for a size in megabytes (64-bit arithmetic up to 4096 MB and beyond).
int64_t hashBucketCount(int64_t megabytes);
// Sizes and allocates a table (logs its size), halving the size until the memory is
// granted; *megabytesUsed gets the size in effect. Buckets null when nothing is granted.
HashTable hashInit(int megabytes, int* megabytesUsed = nullptr);
// Empties the table; call it before the first probe or store of a new table.
void hashClear();
void hashFree();
void hashNewSearch();
const HashEntry* hashProbe(uint64_t key);
// Starts loading the key's bucket into the cache, so that the probe at the child
// node (after the legality test and the evaluation) finds it there.
inline void hashPrefetch(uint64_t key) {
    if (hashTable.buckets) __builtin_prefetch(&hashTable.buckets[key & uint32_t(hashTable.mask)]);
}
void hashStore(uint64_t key, int depth, int score, int bound, int move);
