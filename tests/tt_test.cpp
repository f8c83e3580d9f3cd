// Transposition table: sizing, its size report, store and replacement, probe,
// mate-score conversion, and running without a table.
#include "search/tt.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/log.h"
#include "base/settings.h"
#include "board/fen.h"
#include "search/control.h"
#include "search/iterate.h"
#include "search/report.h"
#include "tests/support.h"
#include "uci/go.h"

#if defined(__SANITIZE_ADDRESS__)
#define VESK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESK_ASAN 1
#endif
#endif

namespace {

// Everything written to f so far.
std::string readAll(FILE* f) {
    fflush(f);
    rewind(f);
    std::string text;
    char buf[512];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
    return text;
}

// Runs on a private 1 MB table (16384 buckets) and puts the global table back afterwards.
class HashTableTest : public testing::Test {
protected:
    void SetUp() override {
        saved = hashTable;
        hashTable = hashInit(1);
        ASSERT_NE(hashTable.buckets, nullptr);
        hashClear();
    }
    void TearDown() override {
        hashFree();
        hashTable = saved;
    }
    // The i-th key of bucket b.
    uint64_t keyIn(uint32_t b, uint64_t i) const { return b + (i + 1) * uint64_t(hashTable.count) * 977; }
    HashTable saved{};
};

// Resident memory of a process in kilobytes, from /proc; -1 when unreadable.
long residentKilobytes(int pid) {
    FILE* f = fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f) return -1L;
    char line[256];
    long kb = -1;
    while (kb < 0 && fgets(line, sizeof line, f))
        if (sscanf(line, "VmRSS: %ld", &kb) != 1) kb = -1;
    fclose(f);
    return kb;
}

}  // namespace

TEST(HashSizing, BucketCounts) {
    struct Case {
        int64_t mb, buckets;
    } cases[] = {
        {1, 16384}, {32, 524288}, {48, 524288}, {63, 1048576}, {64, 1048576}, {4096, 67108864},
    };
    for (auto& c : cases) EXPECT_EQ(hashBucketCount(c.mb), c.buckets) << c.mb << " MB";
    EXPECT_EQ(hashBucketCount(0), 0);
}

TEST(HashSizing, InitAllocatesAlignedBucketsAndLogsTheSize) {
    HashTable saved = hashTable;
    FILE* savedLog = logFile;
    logFile = tmpfile();
    ASSERT_NE(logFile, nullptr);

    struct Case {
        int mb;
        int32_t count;
    } cases[] = {{1, 16384}, {32, 524288}, {48, 524288}, {63, 1048576}};
    std::string expected;
    for (auto& c : cases) {
        hashTable = hashInit(c.mb);
        ASSERT_NE(hashTable.buckets, nullptr);
        EXPECT_EQ(hashTable.count, c.count);
        EXPECT_EQ(hashTable.mask, c.count - 1);
        EXPECT_EQ(hashTable.age, 0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(hashTable.buckets) % 64, 0u);
        if (int64_t(c.count) * 64 >= (2 << 20)) {  // on a huge-page boundary
            EXPECT_EQ(reinterpret_cast<uintptr_t>(hashTable.buckets) % (2 << 20), 0u) << c.mb;
        }
        hashClear();  // touches every byte of the allocation
        hashFree();
        EXPECT_EQ(hashTable.buckets, nullptr);
        EXPECT_EQ(hashTable.count, c.count);  // count and mask outlive the buckets
        expected += "Total hash entries: " + std::to_string(c.count) + "\n" +
                    "Total size used: " + std::to_string(int64_t(c.count) * 64) + "\n";
    }
    std::string text = readAll(logFile);
    EXPECT_NE(text.find("Total hash entries: 524288\nTotal size used: 33554432\n"), std::string::npos);
    EXPECT_EQ(text, expected);

    fclose(logFile);
    logFile = savedLog;
    hashTable = saved;
}

// Address space capped at 200 MB more than the process maps: tables of 2048 and 4096 MB
// cannot be had, so the size is halved until one is granted (and works), reported on the
// error stream and in the log with its true size. With no room at all the table is off.
TEST(HashSizing, CappedMemoryHalvesTheSizeUntilATableFits) {
#ifdef VESK_ASAN
    GTEST_SKIP() << "the address sanitizer reserves more address space than the cap allows";
#else
    FILE* log = tmpfile();
    ASSERT_NE(log, nullptr);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        auto capAbove = [](rlim_t room) {
            unsigned long pages = 0;
            FILE* statm = fopen("/proc/self/statm", "r");
            if (!statm || fscanf(statm, "%lu", &pages) != 1) _exit(3);
            fclose(statm);
            rlimit cap{};
            cap.rlim_cur = cap.rlim_max = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + room;
            if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(4);
        };
        logFile = log;
        capAbove(rlim_t(200) << 20);
        int bad = 0;
        for (int mb : {2048, 4096}) {
            int used = -1;
            HashTable t = hashInit(mb, &used);
            bad |= !t.buckets || used < 1 || used > 200 || t.count != hashBucketCount(used);
            hashTable = t;
            hashClear();
            hashStore(12345, 4, 10, BOUND_EXACT, 0x0db5);
            bad |= hashProbe(12345) == nullptr;
            hashFree();
        }
        capAbove(0);
        int used = -1;
        hashTable = hashInit(1, &used);
        bad |= hashTable.buckets != nullptr || used != 0;
        fflush(stdout);
        fflush(log);
        _exit(bad ? 2 : 0);
    }
    close(out[1]);
    std::string printed;
    char buf[256];
    ssize_t got;
    while ((got = read(out[0], buf, sizeof buf)) > 0) printed.append(buf, size_t(got));
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << printed;

    // Two reports of the size in effect, then the table turned off.
    int used[2] = {0, 0};
    ASSERT_EQ(sscanf(printed.c_str(),
                     "Cannot allocate 2048 MB for the hash table, using %d MB\n"
                     "Cannot allocate 4096 MB for the hash table, using %d MB\n",
                     &used[0], &used[1]),
              2)
        << printed;
    const std::string expected =
        "Cannot allocate 2048 MB for the hash table, using " + std::to_string(used[0]) +
        " MB\nCannot allocate 4096 MB for the hash table, using " + std::to_string(used[1]) +
        " MB\ninfo string Cannot allocate 1 MB for the hash table, running without it\n";
    EXPECT_EQ(printed, expected);

    // The log gives the requested size, the one in effect and its true size.
    std::string text = readAll(log);
    fclose(log);
    for (int i = 0; i < 2; i++) {
        const int64_t count = hashBucketCount(used[i]);
        const std::string requested = i == 0 ? "Total hash entries: 33554432\nTotal size used: 2147483648\n"
                                             : "Total hash entries: 67108864\nTotal size used: 4294967296\n";
        const std::string report = requested + "Cannot allocate " + (i == 0 ? "2048" : "4096") +
                                   " MB for the hash table, using " + std::to_string(used[i]) +
                                   " MB\nTotal hash entries: " + std::to_string(count) +
                                   "\nTotal size used: " + std::to_string(count * 64) + "\n";
        EXPECT_NE(text.find(report), std::string::npos) << text;
    }
    EXPECT_NE(text.find("Cannot allocate 1 MB for the hash table, running without it\n"), std::string::npos)
        << text;
#endif
}

TEST_F(HashTableTest, StoreAndProbeTheSameKey) {
    const uint64_t key = 0x123456789abcdef1ULL;
    EXPECT_EQ(hashProbe(key), nullptr);
    hashStore(key, 7, -120, BOUND_UPPER, 0x0db5);
    const HashEntry* e = hashProbe(key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->key, key);
    EXPECT_EQ(e->score, -120);
    EXPECT_EQ(e->depth, 7);
    EXPECT_EQ(e->bound, BOUND_UPPER);
    EXPECT_EQ(e->move, 0x0db5);
    EXPECT_EQ(e->age, 0);

    // A key differing only in bits above the mask shares the bucket but is no hit.
    EXPECT_EQ(hashProbe(key ^ (uint64_t(1) << 63)), nullptr);

    // Same key again: overwritten in place; move 0 keeps the known move, a real one replaces it.
    hashNewSearch();
    hashStore(key, -2, 45, BOUND_LOWER, 0);
    const HashEntry* again = hashProbe(key);
    EXPECT_EQ(again, e);
    EXPECT_EQ(again->score, 45);
    EXPECT_EQ(again->depth, -2);
    EXPECT_EQ(again->bound, BOUND_LOWER);
    EXPECT_EQ(again->age, 1);
    EXPECT_EQ(again->move, 0x0db5);
    hashStore(key, 9, 50, BOUND_EXACT, CASTLE_BQ);
    EXPECT_EQ(hashProbe(key)->move, CASTLE_BQ);
    EXPECT_EQ(hashProbe(key)->depth, 9);
}

TEST_F(HashTableTest, ScoresBeyond32500AreNotStored) {
    struct Case {
        int score;
        bool stored;
    } cases[] = {
        {32500, true}, {32501, false}, {-32500, true}, {-32501, false},
        {MATE, true},  {40000, false}, {0, true},
    };
    uint64_t i = 0;
    for (auto& c : cases) {
        uint64_t key = keyIn(uint32_t(i), i);
        i++;
        hashStore(key, 4, c.score, BOUND_EXACT, 0x0105);
        const HashEntry* e = hashProbe(key);
        EXPECT_EQ(e != nullptr, c.stored) << c.score;
        if (e) {
            EXPECT_EQ(e->score, c.score);
        }
    }
}

TEST_F(HashTableTest, MateScoresAreStoredByDistanceFromTheNode) {
    const uint64_t key = 0xfeedULL;
    hashStore(key, 6, scoreToHash(-(MATE - 10), 10), BOUND_EXACT, 0);
    const HashEntry* e = hashProbe(key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->score, -MATE);
    EXPECT_EQ(scoreFromHash(e->score, 4), -(MATE - 4));

    hashStore(key + 1, 6, scoreToHash(MATE - 3, 3), BOUND_LOWER, 0);
    EXPECT_EQ(hashProbe(key + 1)->score, MATE);
    EXPECT_EQ(scoreFromHash(hashProbe(key + 1)->score, 7), MATE - 7);
}

// In a full bucket an entry of an earlier search goes first, whatever its depth;
// among entries of the current search the shallowest (signed depth, earlier slot on a tie).
TEST_F(HashTableTest, ReplacementInAFullBucket) {
    const uint32_t b = 77;
    uint64_t k[8];
    for (int i = 0; i < 8; i++) k[i] = keyIn(b, uint64_t(i));

    // Search 1 fills the bucket deep; search 2 rewrites three of the four shallowly.
    for (int i = 0; i < 4; i++) hashStore(k[i], 20, i, BOUND_EXACT, 0x0100 + i);
    hashNewSearch();
    hashStore(k[0], 3, 0, BOUND_LOWER, 0);
    hashStore(k[1], -2, 0, BOUND_LOWER, 0);
    hashStore(k[3], 3, 0, BOUND_LOWER, 0);

    // 1. The old deep entry goes before any current one.
    hashStore(k[4], 1, 0, BOUND_UPPER, 0);
    EXPECT_EQ(hashProbe(k[2]), nullptr);
    ASSERT_NE(hashProbe(k[4]), nullptr);
    EXPECT_EQ(hashProbe(k[4]), &hashTable.buckets[b].slot[2]);
    EXPECT_EQ(hashProbe(k[4])->move, 0);  // a replacement writes the move even when it is 0

    // 2. All current: depths 3, -2, 1, 3; the quiescence entry (-2) is the shallowest.
    hashStore(k[5], 8, 0, BOUND_UPPER, 0x0204);
    EXPECT_EQ(hashProbe(k[1]), nullptr);
    EXPECT_EQ(hashProbe(k[5]), &hashTable.buckets[b].slot[1]);

    // 3. Depths 3, 8, 1, 3: slot 2 goes; then 3, 8, 5, 3: the earlier of the two 3s.
    hashStore(k[6], 5, 0, BOUND_UPPER, 0x0205);
    EXPECT_EQ(hashProbe(k[6]), &hashTable.buckets[b].slot[2]);
    hashStore(k[7], 4, 0, BOUND_UPPER, 0x0206);
    EXPECT_EQ(hashProbe(k[7]), &hashTable.buckets[b].slot[0]);
    EXPECT_EQ(hashProbe(k[0]), nullptr);
    EXPECT_NE(hashProbe(k[3]), nullptr);

    // Other buckets are untouched.
    for (uint32_t other : {b - 1, b + 1})
        for (auto& s : hashTable.buckets[other].slot) EXPECT_EQ(s.key, 0u);
}

// The victim of a full bucket by the slots' generations and depths: entries of earlier
// searches before current ones, then the shallowest (signed), the earlier slot on a tie.
TEST_F(HashTableTest, VictimByGenerationThenDepth) {
    struct Slot {
        bool current;
        int depth;
    };
    struct Case {
        Slot slot[4];
        int victim;
    } cases[] = {
        {{{false, 20}, {false, 5}, {false, 9}, {false, 5}}, 1},  // all old: the shallowest, first of two
        {{{true, 3}, {true, 3}, {true, 3}, {true, 3}}, 0},       // all current and equal: slot 0
        {{{true, 1}, {false, 30}, {false, 10}, {true, -2}}, 2},  // the shallower of the old ones
        {{{false, 50}, {true, -2}, {true, 0}, {true, -2}}, 0},   // an old one before any current
        {{{true, 0}, {true, -2}, {true, 5}, {true, -2}}, 1},     // signed depths: -2 below 0
        {{{true, 9}, {true, 7}, {true, 8}, {false, 40}}, 3},     // the old one, last in the bucket
    };
    const uint32_t b = 300;
    hashNewSearch();
    hashNewSearch();
    for (auto& c : cases) {
        HashEntry* slot = hashTable.buckets[b].slot;
        for (int i = 0; i < 4; i++) {
            slot[i] = HashEntry{};
            slot[i].key = keyIn(b, uint64_t(i));
            slot[i].depth = int16_t(c.slot[i].depth);
            slot[i].age = uint8_t(c.slot[i].current ? hashTable.age : hashTable.age - 1);
        }
        const uint64_t key = keyIn(b, 9);
        hashStore(key, 1, 7, BOUND_LOWER, 0);
        EXPECT_EQ(hashProbe(key), &slot[c.victim]) << c.victim;
        for (int i = 0; i < 4; i++) {
            if (i != c.victim) {
                EXPECT_EQ(slot[i].key, keyIn(b, uint64_t(i))) << i;
            }
        }
    }
}

TEST_F(HashTableTest, AgesWrapAndClearEmptiesTheTable) {
    for (int i = 0; i < 300; i++) hashNewSearch();
    EXPECT_EQ(hashTable.age, 300 & 255);
    hashStore(99, 2, 1, BOUND_EXACT, 0x0105);
    EXPECT_EQ(hashProbe(99)->age, 300 & 255);
    hashClear();
    EXPECT_EQ(hashTable.age, 0);
    EXPECT_EQ(hashProbe(99), nullptr);
}

// Search start with a table: emptied only while hashClearPending is set (which that
// clears), then one generation on; without a table neither, and the flag stays set.
TEST_F(HashTableTest, SearchStartClearsOnceThenAges) {
    Restore<Settings> keepSettings{settings};
    Restore<bool> keepPending{hashClearPending};
    Restore<SearchControl> keepControl{control};
    control.pollInput = false;
    control.output = false;
    struct Case {
        int megabytes, pending;
        bool kept;
        int age, pendingAfter;
    } cases[] = {
        {1, 1, false, 1, 0},  // cleared (age 0), then aged
        {1, 0, true, 6, 0},   // kept, aged
        {0, 1, true, 5, 1},   // the table is off for the search: untouched
    };
    const uint64_t key = keyIn(5, 3);  // no position of the search below
    for (auto& c : cases) {
        hashClear();
        for (int i = 0; i < 5; i++) hashNewSearch();
        hashStore(key, 8, 11, BOUND_EXACT, 0x0105);
        settings.hashMegabytes = c.megabytes;
        hashClearPending = c.pending;
        Position root = positionFromFen(START_FEN);
        iterate(root, 1, LONG_GOAL);
        EXPECT_EQ(hashProbe(key) != nullptr, c.kept) << c.megabytes << c.pending;
        EXPECT_EQ(hashTable.age, c.age) << c.megabytes << c.pending;
        EXPECT_EQ(hashClearPending, c.pendingAfter) << c.megabytes << c.pending;
    }
}

TEST_F(HashTableTest, WithoutBucketsNothingIsFoundOrStored) {
    hashFree();
    EXPECT_EQ(hashTable.buckets, nullptr);
    hashClear();
    hashNewSearch();
    hashStore(99, 2, 1, BOUND_EXACT, 0x0105);
    EXPECT_EQ(hashProbe(99), nullptr);
    hashFree();  // a second release is harmless

    HashTable off = hashInit(0);
    EXPECT_EQ(off.buckets, nullptr);
    hashTable = off;
    hashStore(99, 2, 1, BOUND_EXACT, 0x0105);
    EXPECT_EQ(hashProbe(99), nullptr);
}

// Every Hash change frees the old table to the system: after many changes of size (each
// new table cleared, so every page of it was touched) the engine at 32 MB again holds
// no more memory than at first.
TEST(HashSizing, HashChangesGiveTheMemoryBack) {
    ChildProcess engine(enginePath());
    auto resize = [&engine](int mb) {
        engine.send("setoption name Hash value " + std::to_string(mb));
        engine.send("isready");
        engine.readUntil("readyok");
    };
    resize(32);
    const long before = residentKilobytes(engine.pid());
    ASSERT_GT(before, 0);
    for (int round = 0; round < 15; round++)
        for (int mb : {64, 16, 40, 24, 8, 48, 12, 20}) resize(mb);
    resize(32);
    const long after = residentKilobytes(engine.pid());
    EXPECT_LT(after, before + 8 * 1024) << before << " kB at first, " << after << " kB after the changes";
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
}

// A new table is zero when it is mapped: its first clear writes one byte per page,
// which brings the pages in before any search runs (a search would otherwise meet the
// page faults on its clock), and leaves every slot empty; a later clear empties what
// was stored.
TEST(HashSizing, FirstClearBringsInAnEmptyTable) {
    HashTable saved = hashTable;
    hashTable = hashInit(8);
    ASSERT_NE(hashTable.buckets, nullptr);
    hashClear();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(hashTable.buckets);
    size_t nonZero = 0;
    for (size_t i = 0; i < size_t(hashTable.count) * sizeof(HashBucket); i++) nonZero += bytes[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    hashStore(12345, 4, 7, BOUND_EXACT, 0x0105);
    ASSERT_NE(hashProbe(12345), nullptr);
    hashClear();
    EXPECT_EQ(hashProbe(12345), nullptr);
    hashFree();
    hashTable = saved;

    ChildProcess engine(enginePath());
    engine.send("isready");
    engine.readUntil("readyok");
    const long before = residentKilobytes(engine.pid());
    ASSERT_GT(before, 0);
    engine.send("setoption name Hash value 256");
    engine.send("isready");
    engine.readUntil("readyok");
    const long after = residentKilobytes(engine.pid());
    EXPECT_GT(after, before + 180 * 1024) << before << " kB before, " << after << " kB after";
    engine.send("go depth 6");
    EXPECT_EQ(engine.readUntil("bestmove").back().rfind("bestmove ", 0), 0u);
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);
}
