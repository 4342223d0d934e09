#pragma once
// Token/value pairs kept beyond the call that supplied them. Each entry owns a
// copy of its values (string values are interned); entries come from a pool
// with a free list and usage counters.

#include <cstdint>
#include <cstdio>

namespace quill {

class ParamValue {
public:
    // Sets the fields and allocates words × 4 bytes for `data`. With a
    // `source` the bytes are copied from it (and counted), and for a string
    // type the first `count` pointers of the copy are replaced by interned
    // copies; without one the array is left uninitialised and uncounted.
    void initialise(const char *token, int valueType, int storageClass, std::int16_t count,
                    const void *source, std::int32_t words);
    // Frees `data`.
    void releaseData();
    // A deep copy from the pool; null when no entry can be had.
    ParamValue *clone() const;

    ParamValue *next = nullptr;   // in a list, or in the pool's free list
    const char *token = nullptr;  // compared by pointer: expected to be interned
    std::int32_t dataSize = 0;    // bytes, a multiple of 4
    std::int8_t valueType = 0;
    std::int8_t storageClass = 0;
    std::int16_t count = 0;  // values; string pointers for a string type
    void *data = nullptr;

private:
    friend class ParamValueList;
    // Whether dataSize went into the pool's data counters, so that they only
    // take back what they were given.
    bool dataCounted = false;
};

class ParamValueList {
public:
    ParamValueList() = default;
    ~ParamValueList() { clear(); }
    ParamValueList(const ParamValueList &) = delete;
    ParamValueList &operator=(const ParamValueList &) = delete;

    ParamValue *first() const { return first_; }

    // Links `entry` at the end; the list owns it from then on.
    void append(ParamValue *entry);
    // Gives every entry and its values back to the pool.
    void clear();
    // The first entry whose token is this very pointer.
    ParamValue *findEntry(const char *token) const;
    void *findValue(const char *token) const;
    // Takes the entry of `token` out of the list and hands over its values,
    // which the caller then frees with std::free. Null when there is none.
    void *detachValue(const char *token);
    // This list becomes a deep copy of `other`.
    void copyFrom(const ParamValueList &other);
    // `other` takes over this list's entries; this list ends up empty.
    void moveTo(ParamValueList &other);
    // "Param/value list:" and one "  Item: token, size = n" line per entry.
    void printList(FILE *out = stdout) const;

private:
    ParamValue *first_ = nullptr;
};

// Entries are allocated this many at a time and never given back to the system.
constexpr int kParamValueChunk = 32;

struct ParamValuePool {
    ParamValue *freeEntries = nullptr;
    std::int32_t entriesRequested = 0;
    std::int32_t entriesOutstanding = 0;
    std::int32_t entriesPeak = 0;
    std::int32_t dataRequested = 0;  // bytes of values copied in total
    std::int32_t dataOutstanding = 0;
    std::int32_t dataPeak = 0;
    std::int32_t chunksAllocated = 0;
};

// The pool's state, zero before any code runs; process-wide and unlocked.
extern ParamValuePool paramValuePool;

// A fresh entry; null (reported through RiErrorPrint) when memory runs out.
ParamValue *allocateEntry();
void releaseEntry(ParamValue *entry);
// Three lines of usage figures, then a flush.
void printPoolStatistics(FILE *out);

}  // namespace quill
