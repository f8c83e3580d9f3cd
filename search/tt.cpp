// Transposition table: sizing and allocation, probe, store with replacement, ageing.
#include "search/tt.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log.h"

HashTable hashTable;
bool hashClearPending = true;

// Largest bucket count the 32-bit count field holds as a power of two.
constexpr int64_t MAX_BUCKETS = int64_t(1) << 30;

// Alignment of tables of this size and more, so that huge pages can back them.
constexpr size_t HUGE_PAGE = size_t(2) << 20;
// The smallest page a table may be made of.
constexpr size_t SMALL_PAGE = 4096;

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

// Pages for a table of bytes straight from the system, so that freeing them returns
// them at once; tables of 2 MB and more start on a 2 MB boundary. Null when refused.
static void* mapTable(size_t bytes) {
    const size_t slack = bytes >= HUGE_PAGE ? HUGE_PAGE : 0;
    if (bytes > SIZE_MAX - slack) return nullptr;
    void* p = mmap(nullptr, bytes + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    if (slack == 0) return p;
    char* start = static_cast<char*>(p);
    const size_t head = (HUGE_PAGE - uintptr_t(start) % HUGE_PAGE) % HUGE_PAGE;
    if (head) munmap(start, head);
    if (slack - head) munmap(start + head + bytes, slack - head);
#ifdef MADV_HUGEPAGE
    madvise(start + head, bytes, MADV_HUGEPAGE);
#endif
    return start + head;
}

// Sizes and allocates a table of the given megabytes, or of the largest size reached by
// halving it that the system grants; it is to be cleared before use.
HashTable hashInit(int megabytes, int* megabytesUsed) {
    if (megabytesUsed) *megabytesUsed = 0;
    // 1. Bucket count and the size report (64-bit values: 2048 MB and more do not fit 32 bits).
    int64_t count = hashBucketCount(megabytes);
    if (count <= 0) return HashTable{0, 0, 0, nullptr};
    int64_t bytes = count * int64_t(sizeof(HashBucket));
    logPrintf("Total hash entries: %lld\n", (long long)count);
    logPrintf("Total size used: %lld\n", (long long)bytes);

    // 2. Memory for it, else for half the size and so on; only when none is granted is the
    //    table off.
    void* memory = nullptr;
    int used = megabytes;
    for (; used > 0; used /= 2) {
        count = hashBucketCount(used);
        bytes = count * int64_t(sizeof(HashBucket));
        if (count > MAX_BUCKETS || uint64_t(bytes) > uint64_t(SIZE_MAX)) continue;
        if ((memory = mapTable(size_t(bytes))) != nullptr) break;
    }
    if (!memory) return refuseTable(megabytes);
    if (used != megabytes) {
        fprintf(stderr, "Cannot allocate %d MB for the hash table, using %d MB\n", megabytes, used);
        logPrintf("Cannot allocate %d MB for the hash table, using %d MB\n", megabytes, used);
        logPrintf("Total hash entries: %lld\n", (long long)count);
        logPrintf("Total size used: %lld\n", (long long)bytes);
    }
    if (megabytesUsed) *megabytesUsed = used;

    HashTable t;
    t.count = int32_t(count);
    t.mask = int32_t(count - 1);
    t.age = 0;
    t.buckets = static_cast<HashBucket*>(memory);
    t.fresh = true;
    return t;
}

// Empties every slot and restarts the generation count. A table nothing was stored in
// since it was mapped is zero already: one byte written per page brings its pages in
// (the system zeroes them), so that the search does not meet the page faults on its clock.
void hashClear() {
    hashTable.age = 0;
    if (!hashTable.buckets) return;
    const size_t bytes = size_t(hashTable.count) * sizeof(HashBucket);
    if (!hashTable.fresh) {
        memset(hashTable.buckets, 0, bytes);
        return;
    }
    volatile char* p = reinterpret_cast<volatile char*>(hashTable.buckets);
    for (size_t i = 0; i < bytes; i += SMALL_PAGE) p[i] = 0;
}

void hashFree() {
    if (hashTable.buckets) munmap(hashTable.buckets, size_t(hashTable.count) * sizeof(HashBucket));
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
    hashTable.fresh = false;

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
