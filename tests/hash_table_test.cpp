// The chained hash table: ELF hash, duplicates, chain counters, scopes,
// levels and the statistics report.

#include "containers/hash_table.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using quilltest::printed;

using quill::HashEntry;
using quill::HashTable;

// Counts its destructions, so the tests can see which entries a table destroyed.
struct CountedEntry : HashEntry {
    // The counter belongs to the test and must outlive the table, whose destructor still
    // increments it.
    CountedEntry(const char *key, int *destroyed) : HashEntry(key), destroyed(destroyed) {}
    ~CountedEntry() override { ++*destroyed; }
    int *destroyed;
};

// Each character is added to sixteen times the hash so far. For "abc": 97, then 97 * 16 + 98 =
// 1650, then 1650 * 16 + 99 = 26499. Null hashes like the empty string.
TEST(HashString, ElfHashValues) {
    struct Case {
        const char *text;
        std::uint32_t hash;
    };
    const Case cases[] = {
        {nullptr, 0},
        {"", 0},
        {"P", 80},
        {"abc", 26499},
        {"beamdistribution", 204116062},  // folds the top four bits
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HashTable::hashString(c.text), c.hash) << (c.text ? c.text : "(null)");
    }
    // The bucket is the hash modulo the table size: 26499 - 5 * 5003 = 1484, and 26499 - 2 * 12289
    // = 1921.
    EXPECT_EQ(HashTable(5003).bucketOf("abc"), 1484u);
    EXPECT_EQ(HashTable(12289).bucketOf("abc"), 1921u);
}

// In a table of 16 buckets "a" (97), "q" (113), "A" (65) and "Q" (81) share
// bucket 1; "b" (98) is alone in bucket 2.
class OneBucketChain : public ::testing::Test {
protected:
    // New entries go to the front, so the chain reads "A", "q", "a" afterwards. The step counts in
    // the tests follow from this order.
    void SetUp() override {
        for (HashEntry *entry : {first, second, third}) ASSERT_EQ(table.insert(entry, 0), 0);
    }

    HashTable table{16};  // destroys the entries
    HashEntry *first = new HashEntry("a");
    HashEntry *second = new HashEntry("q");
    HashEntry *third = new HashEntry("A");
};

TEST_F(OneBucketChain, CountsInsertionsAndChainSteps) {
    EXPECT_EQ(table.added, 3);
    EXPECT_EQ(table.usedBuckets, 1);

    EXPECT_EQ(table.find("a"), first);  // two newer entries stand before it
    // Exactly the two steps of this find: the three insertions walked the chain without being
    // counted.
    EXPECT_EQ(table.extraSteps, 2);
    EXPECT_EQ(table.found, 1);

    EXPECT_EQ(table.find("Q"), nullptr);  // same bucket, absent
    // A miss passes all three entries, so 2 + 3 = 5.
    EXPECT_EQ(table.extraSteps, 5);
    EXPECT_EQ(table.misses, 1);

    EXPECT_EQ(table.find("b"), nullptr);  // empty bucket
    EXPECT_EQ(table.extraSteps, 5);
    EXPECT_EQ(table.misses, 2);
    EXPECT_EQ(table.lookups, 3);
}

TEST_F(OneBucketChain, MatchesEqualTextThroughAnotherPointer) {
    // The array has its own address, so only a comparison of the text can find the entry.
    char key[] = "q";
    EXPECT_EQ(table.find(key), second);
}

TEST_F(OneBucketChain, RefusedDuplicateChangesNothing) {
    // Lives on the stack, since a refused entry stays the caller's. Had the table linked it, its
    // destructor would delete an object that was never allocated.
    HashEntry duplicate("a");
    EXPECT_EQ(table.insert(&duplicate, 0), 1);
    EXPECT_EQ(table.find("a"), first);
    EXPECT_EQ(table.added, 3);
    EXPECT_EQ(table.usedBuckets, 1);
    int visited = 0;
    table.forEach([&](HashEntry &) { ++visited; });
    EXPECT_EQ(visited, 3);
}

TEST_F(OneBucketChain, AllowedDuplicateHidesTheOlderEntry) {
    HashEntry *duplicate = new HashEntry("a");
    // The second argument 1 lets a duplicate in. The result is 1 here too: it tells that the key
    // was already there, not that the entry was refused, and the table now owns the entry.
    EXPECT_EQ(table.insert(duplicate, 1), 1);
    EXPECT_EQ(table.find("a"), duplicate);
    EXPECT_EQ(table.findNextDuplicate(duplicate), first);
    EXPECT_EQ(table.findNextDuplicate(first), nullptr);
    EXPECT_EQ(table.added, 4);
    EXPECT_EQ(table.usedBuckets, 1);
}

TEST(HashTable, ForEachVisitsBucketsInOrderAndChainsNewestFirst) {
    HashTable table(16);
    for (const char *key : {"b", "a", "q"}) table.insert(new HashEntry(key), 0);
    std::string keys;
    table.forEach([&](HashEntry &entry) { keys += entry.key; });
    // "q" and "a" share bucket 1 with the newer one first; "b" comes last from bucket 2 although
    // it was inserted first.
    EXPECT_EQ(keys, "qab");
}

TEST(HashTable, DestructorDestroysEveryEntry) {
    int destroyed = 0;
    {
        // The inner block ends the table's life before the count is checked. It gets more entries
        // than the buckets it was made with.
        HashTable table(4);
        for (const char *key : {"a", "b", "c", "d", "e"})
            table.insert(new CountedEntry(key, &destroyed), 0);
    }
    EXPECT_EQ(destroyed, 5);
}

TEST(HashTable, RemoveLevelDestroysThatLevelOnly) {
    int destroyed = 0;
    HashTable table(8);
    table.insert(new CountedEntry("zero", &destroyed), 0);
    table.removeLevel(1);  // nothing stamped 1
    EXPECT_EQ(destroyed, 0);
    // Removing level n leaves n - 1 as the current level, even when nothing was removed: 1 gives 0
    // here, and 0 gives -1 below.
    EXPECT_EQ(table.currentLevel(), 0);

    auto *kept = new CountedEntry("kept", &destroyed);
    table.insert(kept, 0);  // stamped 0 as well
    table.removeLevel(0);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(table.currentLevel(), -1);
    EXPECT_EQ(table.find("zero"), nullptr);

    auto *later = new CountedEntry("later", &destroyed);
    table.insert(later, 0);
    // Insertion stamps the current level, which may be negative.
    EXPECT_EQ(later->level, -1);
    EXPECT_EQ(table.added, 3);  // counters never go back
}

// Keys "k0", "k1", ... kept alive for the entries that point at them.
std::vector<std::string> numberedKeys(int count) {
    // The vector is complete before a caller takes a pointer from it. Growing it later could move
    // the strings and leave entries with dangling keys, so callers also declare it before their
    // table.
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) keys.push_back("k" + std::to_string(i));
    return keys;
}

// However many entries a table holds, a find looks at about one entry.
TEST(HashTableGrowth, FindsStayShortAsEntriesPileUp) {
    const std::vector<std::string> keys = numberedKeys(100000);
    HashTable table(16);
    for (const std::string &key : keys) ASSERT_EQ(table.insert(new HashEntry(key.c_str()), 0), 0);
    EXPECT_EQ(table.entryCount(), keys.size());
    // At least one bucket for each entry, which is what keeps the chains short.
    EXPECT_GE(table.bucketCount(), table.entryCount());
    for (const std::string &key : keys) ASSERT_NE(table.find(key.c_str()), nullptr) << key;
    EXPECT_EQ(table.found, static_cast<int>(keys.size()));
    // The cast keeps the average from being cut to a whole number by integer division.
    EXPECT_LT(static_cast<double>(table.extraSteps) / table.lookups, 1.0);
    int visited = 0;
    table.forEach([&](HashEntry &) { ++visited; });
    EXPECT_EQ(visited, static_cast<int>(keys.size()));
}

TEST(HashTableGrowth, EqualKeysKeepTheirOrderNewestFirst) {
    const std::vector<std::string> keys = numberedKeys(5000);
    HashTable table(16);
    std::vector<HashEntry *> copies;
    for (size_t i = 0; i < keys.size(); ++i) {
        table.insert(new HashEntry(keys[i].c_str()), 0);
        // Puts five copies of "x" among the other keys, at 0, 1000, 2000, 3000 and 4000, so that
        // the table grows between them.
        if (i % 1000 == 0) {
            copies.push_back(new HashEntry("x"));
            table.insert(copies.back(), 1);
        }
    }
    // Without growth the order would prove nothing about moving entries to new buckets.
    ASSERT_GT(table.bucketCount(), 16u);
    const HashEntry *entry = table.find("x");
    for (auto copy = copies.rbegin(); copy != copies.rend(); ++copy) {
        EXPECT_EQ(entry, *copy);
        // After a failed lookup the walk goes on with null, so the remaining copies fail their
        // checks without a call on a null entry.
        entry = entry != nullptr ? table.findNextDuplicate(entry) : nullptr;
    }
    EXPECT_EQ(entry, nullptr);
}

// Memory follows the entries there are: the table shrinks back when they go,
// never below the size it was made with.
TEST(HashTableGrowth, ShrinksWhenEntriesAreRemoved) {
    const std::vector<std::string> keys = numberedKeys(20000);
    int destroyed = 0;
    HashTable table(61);
    table.insert(new CountedEntry("kept", &destroyed), 0);  // level 0
    table.removeLevel(2);                                   // nothing there; level 1 now
    for (const std::string &key : keys) table.insert(new CountedEntry(key.c_str(), &destroyed), 0);
    // The 20000 numbered keys and "kept".
    EXPECT_GE(table.bucketCount(), 20001u);
    table.removeLevel(1);
    EXPECT_EQ(destroyed, 20000);
    EXPECT_EQ(table.entryCount(), 1u);
    EXPECT_EQ(table.bucketCount(), 61u);
    // Unlike `added`, this count follows removals: it describes the buckets in use now.
    EXPECT_EQ(table.usedBuckets, 1);
    ASSERT_NE(table.find("kept"), nullptr);
    EXPECT_EQ(table.find("k7"), nullptr);
}

TEST(HashTableScopes, InnerEntriesVanishWhenTheirScopeCloses) {
    HashTable table(8);
    HashEntry *outer = new HashEntry("x");
    table.insert(outer, 0);
    table.openScope();
    EXPECT_EQ(table.openScopes(), 1);
    HashEntry *inner = new HashEntry("x");
    // The outer "x" is visible from here, so the insertion has to allow a duplicate.
    table.insert(inner, 1);
    EXPECT_EQ(inner->scope, table.currentScope());
    EXPECT_EQ(table.find("x"), inner);
    EXPECT_EQ(table.findNextDuplicate(inner), outer);  // the enclosing scope is visible

    // With 0 the scope's entries stay linked and the table still destroys them. With 1, as below,
    // they are unlinked and their ownership returns to the caller.
    table.closeScope(0);
    EXPECT_EQ(table.currentScope(), 0);
    EXPECT_EQ(table.find("x"), outer);  // inner is still linked but hidden
    EXPECT_EQ(table.findNextDuplicate(outer), nullptr);

    table.openScope();  // scope numbers are not reused
    HashEntry *other = new HashEntry("y");
    table.insert(other, 0);
    // `inner` is still in its chain; if its scope number came back, it would become visible again.
    EXPECT_NE(other->scope, inner->scope);
    table.closeScope(1);
    EXPECT_EQ(table.find("y"), nullptr);
    EXPECT_EQ(other->next, nullptr);
    delete other;  // unlinked: the caller's again
}

TEST(HashTableScopes, LimitsAreRefusedWithAReport) {
    const quilltest::ChildResult result = quilltest::runInChild([] {
        HashTable table(8);
        table.closeScope(1);
        // One call more than fits: the outermost scope takes a place too, so of 256 calls 255 open
        // a scope and the last is refused. The closing loop likewise has one call too many, and
        // each refusal leaves the state as it was.
        for (int i = 0; i < HashTable::kScopeStackSize; ++i) table.openScope();
        std::printf("%d %d\n", table.openScopes(), table.currentScope());
        for (int i = 0; i < HashTable::kScopeStackSize; ++i) table.closeScope(0);
        std::printf("%d %d\n", table.openScopes(), table.currentScope());
    });
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "255 255\n0 0\n");
    EXPECT_EQ(result.err,
              "quill: closeScope with no scope open\n"
              "quill: cannot open more than 255 nested scopes\n"
              "quill: closeScope with no scope open\n");
}

// A table of 5003 buckets with counters set by hand, and its report.
void setCounters(HashTable &table) {
    // The report's ratios follow from these: 8 of 5003 buckets is 0.159904%, 10 / 8 gives 1.25
    // entries per bucket, and (20 + 5) / 20 gives 1.25 probes per lookup, as each lookup counts
    // one probe besides its extra steps.
    table.added = 10;
    table.usedBuckets = 8;
    table.lookups = 20;
    table.found = 18;
    table.misses = 2;
    table.extraSteps = 5;
}

const char *const kReport =
    "Symbol table statistics:\n"
    "  10 entries added to table in 8 distinct buckets\n"
    "  0.159904% of buckets used, avg. 1.25 entries per bucket.\n"
    "  20 total lookups, 18 found, 2 misses.\n"
    "  5 extra chain walking steps (1.25 probes per lookup)\n";

TEST(HashTableStatistics, Report) {
    HashTable used(5003);
    setCounters(used);
    EXPECT_EQ(printed([&](FILE *out) { used.printStatistics(out); }), kReport);

    // Ratios over nothing print as 0.
    HashTable empty(5003);
    EXPECT_EQ(printed([&](FILE *out) { empty.printStatistics(out); }),
              "Symbol table statistics:\n"
              "  0 entries added to table in 0 distinct buckets\n"
              "  0% of buckets used, avg. 0 entries per bucket.\n"
              "  0 total lookups, 0 found, 0 misses.\n"
              "  0 extra chain walking steps (0 probes per lookup)\n");
}

// Numbers as the stream writes them, with "." whatever the program's locale.
TEST(HashTableStatistics, ReportIgnoresTheProgramsLocale) {
    // Stays in scope while the report is written, so a formatter that follows the locale would
    // print "1,25" and fail the comparison.
    const quilltest::DecimalCommaLocale locale;
    if (!locale.chosen()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    HashTable used(5003);
    setCounters(used);
    const std::string report = printed([&](FILE *out) { used.printStatistics(out); });
    EXPECT_EQ(report, kReport);
}

}  // namespace
