// Transposition table: sizing and allocation, probe, store with replacement, ageing.
#include "search/tt.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log.h"

HashTable hashTable;
bool hashClearPending = true;

// Largest bucket count the 32-bit count field holds as a power of two.
constexpr int64_t MAX_BUCKETS = int64_t(1) << 30;

// Buckets for mb megabytes: 51% of the 64-byte buckets that fit, rounded up to a power of two.
int64_t hashBucketCount(int64_t megabytes) {
    if (megabytes <= 0) return 0;
    int64_t n = megabytes * (int64_t(1) << 20) / int64_t(sizeof(HashBucket));
    int64_t x = int64_t(0.51 * double(n));
    int64_t y = x - 1;
    y |= y >> 1;
    y |= y >> 2;
    y |= y >> 4;
    y |= y >> 8;
    y |= y >> 16;
    y |= y >> 32;
    return y + 1;
}

// Reports a table that cannot be had and leaves the record off.
static HashTable refuseTable(int megabytes) {
    printf("info string Cannot allocate %d MB for the hash table, running without it\n", megabytes);
    fflush(stdout);
    logPrintf("Cannot allocate %d MB for the hash table, running without it\n", megabytes);
    return HashTable{0, 0, 0, nullptr};
}

// Sizes and allocates a table of the given megabytes; contents are left undefined.
HashTable hashInit(int megabytes) {
    // 1. Bucket count and the size report (64-bit values: 2048 MB and more do not fit 32 bits).
    int64_t count = hashBucketCount(megabytes);
    if (count <= 0) return HashTable{0, 0, 0, nullptr};
    int64_t bytes = count * int64_t(sizeof(HashBucket));
    logPrintf("Total hash entries: %lld\n", (long long)count);
    logPrintf("Total size used: %lld\n", (long long)bytes);

    // 2. Memory aligned to the 64-byte bucket; refused sizes leave the table off.
    if (count > MAX_BUCKETS || uint64_t(bytes) > uint64_t(SIZE_MAX)) return refuseTable(megabytes);
    void* memory = std::aligned_alloc(64, size_t(bytes));
    if (!memory) return refuseTable(megabytes);

    HashTable t;
    t.count = int32_t(count);
    t.mask = int32_t(count - 1);
    t.age = 0;
    t.buckets = static_cast<HashBucket*>(memory);
    return t;
}

// Empties every slot and restarts the generation count.
void hashClear() {
    if (hashTable.buckets) memset(hashTable.buckets, 0, size_t(hashTable.count) * sizeof(HashBucket));
    hashTable.age = 0;
}

void hashFree() {
    free(hashTable.buckets);
    hashTable.buckets = nullptr;
}

void hashNewSearch() { hashTable.age = (hashTable.age + 1) & 255; }

// First slot of the key's bucket holding exactly this key, or null.
const HashEntry* hashProbe(uint64_t key) {
    if (!hashTable.buckets) return nullptr;
    const HashEntry* slot = hashTable.buckets[key & uint32_t(hashTable.mask)].slot;
    for (int i = 0; i < 4; i++)
        if (slot[i].key == key) return &slot[i];
    return nullptr;
}

// Writes a result into the key's bucket: its own or an empty slot first (keeping the old
// move when move is 0), else the victim chosen by age and depth.
void hashStore(uint64_t key, int depth, int score, int bound, int move) {
    // 1. No table, or a score outside the storable range.
    if (!hashTable.buckets || score < -32500 || score > 32500) return;
    HashEntry* slot = hashTable.buckets[key & uint32_t(hashTable.mask)].slot;
    const int age = hashTable.age;

    // 2. The same key or an empty slot, in slot order.
    for (int i = 0; i < 4; i++) {
        HashEntry& e = slot[i];
        if (e.key != 0 && e.key != key) continue;
        e.key = key;
        e.score = int16_t(score);
        e.depth = int16_t(depth);
        e.bound = uint8_t(bound);
        e.age = uint8_t(age);
        if (move != 0) e.move = int16_t(move);
        return;
    }

    // 3. A full bucket: an entry of an earlier search goes before any of this one, and
    //    among those of the same kind the shallowest (the earlier slot on equal depth).
    int victim = 0;
    for (int t = 1; t < 4; t++) {
        const HashEntry& c = slot[victim];
        if (2 * (c.age == age) + (slot[t].depth < c.depth) + 2 * (slot[t].age != age) - 2 > 0) victim = t;
    }

    // 4. Overwrite it whole, move included.
    HashEntry& e = slot[victim];
    e.key = key;
    e.score = int16_t(score);
    e.move = int16_t(move);
    e.depth = int16_t(depth);
    e.bound = uint8_t(bound);
    e.age = uint8_t(age);
}
