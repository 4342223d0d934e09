// The param/value list: pooled entries, copied and interned values, the list
// operations and the pool report.

#include "declarations/param_value_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "declarations/token_dictionary.h"
#include "test_support.h"

namespace {

using quilltest::printed;

using namespace quill;

// Sizes are passed to initialise in four-byte words. The division drops a remainder, so the byte
// count must be a multiple of 4; an array of two eight-byte pointers is 16 bytes, or 4 words.
constexpr std::int32_t wordsOf(std::size_t bytes) { return static_cast<std::int32_t>(bytes / 4); }

// The caller owns the returned entry and must append it to a list or release it. `values` dies on
// return, so the tests that read the entry afterwards rely on initialise having copied the floats.
ParamValue *floatEntry(const char *token, std::vector<float> values) {
    ParamValue *entry = allocateEntry();
    entry->initialise(intern(token), 1, 2, static_cast<std::int16_t>(values.size()), values.data(),
                      wordsOf(values.size() * sizeof(float)));
    return entry;
}

// dataSize counts bytes, so 12 bytes give three floats. The result is a separate vector that can
// be compared by content and outlives the entry.
std::vector<float> floatsOf(const ParamValue *entry) {
    const float *data = static_cast<const float *>(entry->data);
    return std::vector<float>(data, data + entry->dataSize / 4);
}

// Starts from zeroed usage counters, keeping the free list.
class FreshCounters : public ::testing::Test {
protected:
    // The counters restart at the values of a new ParamValuePool. The free list and the chunk
    // count describe memory that already exists, so both are carried over; dropping the list would
    // strand its entries.
    void SetUp() override {
        ParamValuePool fresh;
        fresh.freeEntries = paramValuePool.freeEntries;
        fresh.chunksAllocated = paramValuePool.chunksAllocated;
        paramValuePool = fresh;
    }
};

TEST(ParamValuePool, EntriesComeInChunksOf32) {
    // Take whatever is free, so that the next entry needs a chunk.
    std::vector<ParamValue *> held;
    while (paramValuePool.freeEntries != nullptr) held.push_back(allocateEntry());

    // Tests that ran earlier in the same process may have allocated chunks, so the checks count
    // from here and not from zero.
    const int chunks = paramValuePool.chunksAllocated;
    std::vector<ParamValue *> chunk;
    chunk.push_back(allocateEntry());
    EXPECT_EQ(paramValuePool.chunksAllocated, chunks + 1);
    // One entry is already taken, so the loop starts at 1 and uses up the chunk without asking for
    // another.
    for (int i = 1; i < kParamValueChunk; ++i) chunk.push_back(allocateEntry());
    EXPECT_EQ(paramValuePool.chunksAllocated, chunks + 1);
    for (int i = 1; i < kParamValueChunk; ++i) EXPECT_EQ(chunk[i], chunk[i - 1] + 1);  // address order

    ParamValue *thirtyThird = allocateEntry();
    EXPECT_EQ(paramValuePool.chunksAllocated, chunks + 2);

    // A released entry is the next one handed out.
    releaseEntry(thirtyThird);
    // The same pointer comes back, so it is held once again and must be released only once below.
    EXPECT_EQ(allocateEntry(), thirtyThird);
    held.push_back(thirtyThird);
    held.insert(held.end(), chunk.begin(), chunk.end());
    for (ParamValue *entry : held) releaseEntry(entry);
}

TEST_F(FreshCounters, EntryCountersAndReport) {
    std::vector<ParamValue *> entries;
    for (int i = 0; i < 40; ++i) entries.push_back(allocateEntry());
    // Entries 0 to 9 belong to the pool from here on; the rest of the test touches only 10 to 39.
    for (int i = 0; i < 10; ++i) releaseEntry(entries[i]);
    EXPECT_EQ(paramValuePool.entriesRequested, 40);
    EXPECT_EQ(paramValuePool.entriesOutstanding, 30);
    EXPECT_EQ(paramValuePool.entriesPeak, 40);

    // 3000 bytes copied, 1000 of them still held.
    std::vector<float> big(500, 1.0f), small(250, 2.0f);
    // 500 words are 2000 bytes and the next call adds 1000. The report shows whole kilobytes,
    // rounded down: 3000 / 1024 gives 2k requested and peak, and the 1000 bytes left after
    // releaseData give 0k.
    entries[10]->initialise(intern("big"), 1, 2, 500, big.data(), 500);
    entries[11]->initialise(intern("small"), 1, 2, 250, small.data(), 250);
    entries[10]->releaseData();

    // The size of an entry depends on the platform, so the expected figure is computed with the
    // same rounding down.
    const std::string kb = std::to_string(40 * sizeof(ParamValue) / 1024);
    EXPECT_EQ(printed(printPoolStatistics),
              "Param/value list stats:\n"
              "    param/value entries: 40 requested, 30 outstanding, 40 peak (" +
                  kb +
                  " kb)\n"
                  "    param/value data memory: 2k requested, 0k outstanding,  2k peak\n");
    entries[11]->releaseData();
    for (int i = 10; i < 40; ++i) releaseEntry(entries[i]);
    EXPECT_EQ(paramValuePool.entriesOutstanding, 0);
    EXPECT_EQ(paramValuePool.dataOutstanding, 0);
}

TEST_F(FreshCounters, ValuesWithoutASourceAreNotCounted) {
    ParamValue *entry = allocateEntry();
    // With a null source the array is still allocated, 4 words or 16 bytes, but nothing is copied
    // into it.
    entry->initialise(intern("later"), 1, 2, 4, nullptr, 4);
    EXPECT_EQ(entry->dataSize, 16);
    EXPECT_NE(entry->data, nullptr);
    EXPECT_EQ(paramValuePool.dataRequested, 0);
    entry->releaseData();
    // Subtracting dataSize regardless would leave -16 here.
    EXPECT_EQ(paramValuePool.dataOutstanding, 0);  // gives back only what was counted
    releaseEntry(entry);
}

TEST(ParamValue, StringValuesAreInterned) {
    char first[] = "texture.tx";
    char second[] = "other.tx";
    const char *strings[] = {first, second};
    ParamValue *entry = allocateEntry();
    entry->initialise(intern("names"), 4, 2, 2, strings, wordsOf(sizeof strings));
    const char *const *copied = static_cast<const char *const *>(entry->data);
    // EXPECT_EQ on two char pointers compares addresses, so this passes only if the copy holds the
    // interned pointer and not the address of `first`.
    EXPECT_EQ(copied[0], intern("texture.tx"));
    EXPECT_EQ(copied[1], intern("other.tx"));
    EXPECT_EQ(strings[0], first);  // the caller's array is unchanged
    EXPECT_EQ(strings[1], second);
    entry->releaseData();
    releaseEntry(entry);
}

TEST(ParamValue, UnholdableSizesKeepNothing) {
    const quilltest::ChildResult result = quilltest::runInChild([] {
        ParamValue *entry = allocateEntry();
        float value = 1.0f;
        entry->initialise(intern("odd"), 1, 2, 1, &value, -1);
        // Prints "0 1" when the refused size leaves no bytes and a null array.
        std::printf("%d %d\n", entry->dataSize, entry->data == nullptr);
    });
    EXPECT_EQ(result.out, "0 1\n");
    EXPECT_EQ(result.err, "quill: -1 words of values for \"odd\" cannot be held; none kept\n");
}

TEST(ParamValueList, FindsByPointerIdentity) {
    ParamValueList list;
    list.append(floatEntry("Kd", {0.5f}));
    list.append(floatEntry("Ks", {0.25f}));
    // Same characters as the interned token but another address, so the lookup misses. Callers
    // have to intern a name before searching for it.
    char equalText[] = "Ks";
    EXPECT_EQ(list.findEntry(equalText), nullptr);
    ASSERT_NE(list.findEntry(intern("Ks")), nullptr);
    EXPECT_EQ(*static_cast<float *>(list.findValue(intern("Ks"))), 0.25f);
    EXPECT_EQ(list.findValue(intern("absent")), nullptr);
}

TEST(ParamValueList, DetachValueHandsOverTheArray) {
    ParamValueList list;
    list.append(floatEntry("a", {1, 2}));
    list.append(floatEntry("b", {3}));
    // Both baselines are taken after the appends, so later differences come from detachValue
    // alone.
    const std::int32_t held = paramValuePool.dataOutstanding;
    const std::int32_t entries = paramValuePool.entriesOutstanding;

    EXPECT_EQ(list.detachValue(intern("absent")), nullptr);
    EXPECT_EQ(paramValuePool.dataOutstanding, held);
    EXPECT_EQ(list.first()->next->token, intern("b"));

    // The array now belongs to the caller, who frees it with std::free; the entry that held it
    // goes back to the pool.
    float *values = static_cast<float *>(list.detachValue(intern("a")));
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values[1], 2.0f);
    std::free(values);
    EXPECT_EQ(list.first()->token, intern("b"));
    EXPECT_EQ(list.first()->next, nullptr);
    // Two floats are 8 bytes. std::free knows nothing of the pool, so detachValue itself must have
    // lowered the count.
    EXPECT_EQ(paramValuePool.dataOutstanding, held - 8);
    EXPECT_EQ(paramValuePool.entriesOutstanding, entries - 1);
}

TEST(ParamValueList, CopyIsDeepAndMoveIsWhole) {
    // Taken outside the inner block, so that the last check runs after the destructors of all
    // three lists.
    const std::int32_t entriesBefore = paramValuePool.entriesOutstanding;
    {
        ParamValueList source;
        source.append(floatEntry("x", {1, 2, 3}));
        source.append(floatEntry("y", {4}));

        ParamValueList copy;
        copy.append(floatEntry("stale", {9}));
        copy.copyFrom(source);
        ASSERT_NE(copy.first(), nullptr);
        EXPECT_EQ(copy.first()->token, intern("x"));
        EXPECT_NE(copy.first()->data, source.first()->data);
        EXPECT_EQ(floatsOf(copy.first()), (std::vector<float>{1, 2, 3}));
        EXPECT_EQ(copy.first()->next->token, intern("y"));
        EXPECT_EQ(copy.findEntry(intern("stale")), nullptr);

        copy.copyFrom(copy);  // a copy of itself keeps what it has
        EXPECT_EQ(floatsOf(copy.first()), (std::vector<float>{1, 2, 3}));

        ParamValueList target;
        target.append(floatEntry("old", {0}));
        // Kept to show that moveTo hands over the very same entries instead of copying them.
        ParamValue *moved = source.first();
        source.moveTo(target);
        EXPECT_EQ(source.first(), nullptr);
        EXPECT_EQ(target.first(), moved);
        EXPECT_EQ(target.findEntry(intern("old")), nullptr);
        target.moveTo(target);
        EXPECT_EQ(target.first(), moved);
        // Two entries in `copy` and two in `target`; "stale" and "old" have been given back and
        // `source` is empty.
        EXPECT_EQ(paramValuePool.entriesOutstanding, entriesBefore + 4);
    }
    EXPECT_EQ(paramValuePool.entriesOutstanding, entriesBefore);  // lists give back their entries
}

TEST(ParamValueList, PrintList) {
    ParamValueList list;
    list.append(floatEntry("from", {0, 0, 1}));
    list.append(floatEntry("intensity", {1}));
    EXPECT_EQ(printed([&](FILE *out) { list.printList(out); }),
              "Param/value list:\n"
              "  Item: from, size = 12\n"
              "  Item: intensity, size = 4\n"
              "\n");
    list.clear();
    EXPECT_EQ(printed([&](FILE *out) { list.printList(out); }), "Param/value list:\n\n");
}

}  // namespace
