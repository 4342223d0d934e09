#pragma once
// A chained hash table keyed by NUL-terminated strings, with usage counters
// and nested visibility scopes. It grows as entries are added, so that finds
// and inserts take constant time on average however many entries it holds,
// and shrinks again (never below the bucket count it was made with) when
// entries are removed.

#include <cstdint>
#include <cstdio>
#include <functional>

namespace quill {

class HashEntry {
public:
    HashEntry() = default;
    explicit HashEntry(const char *key) { initialise(key); }
    // Derived records (token declarations) are destroyed through this.
    virtual ~HashEntry() = default;

    // Sets the key and its hash and clears the table bookkeeping.
    void initialise(const char *newKey);

    const char *key = nullptr;  // not owned
    std::uint32_t hash = 0;
    std::int32_t level = 0;
    std::int32_t scope = 0;
    HashEntry *next = nullptr;
};

class HashTable {
public:
    // Scope numbers that can be stacked, the outermost included.
    static constexpr int kScopeStackSize = 256;

    // The bucket count to start with and never to go below; 0 is taken as 1.
    explicit HashTable(std::uint32_t bucketCount);
    ~HashTable();
    HashTable(const HashTable &) = delete;
    HashTable &operator=(const HashTable &) = delete;

    // ELF hash; a null pointer hashes to 0. Always below 2^28.
    static std::uint32_t hashString(const char *text);

    // Links `entry` at the head of its chain; true when an entry with an
    // equal key is present already. Without `allowDuplicates` such an entry
    // is refused: nothing changes and `entry` stays the caller's. Entries
    // with equal keys keep their order, newest first, as the table grows.
    bool insert(HashEntry *entry, bool allowDuplicates);
    // The newest visible entry with an equal key, or null.
    HashEntry *find(const char *key);
    // As find, but counts nothing: safe on a table that many threads read
    // while none writes.
    const HashEntry *peek(const char *key) const;
    // The next visible entry after `entry` in its chain with the same key text.
    HashEntry *findNextDuplicate(const HashEntry *entry) const;
    // Visits every entry, bucket by bucket, each chain newest first; `visit`
    // must not unlink its entry.
    void forEach(const std::function<void(HashEntry &)> &visit);

    // Refused with a report on standard error when 255 scopes are open.
    void openScope();
    // With `unlinkEntries`, the entries of the closing scope are unlinked (not
    // destroyed: the caller still holds them). Refused when no scope is open.
    void closeScope(bool unlinkEntries);
    // Destroys the entries stamped with `level`; the current level becomes level - 1.
    void removeLevel(std::int32_t level);

    // Five lines of usage figures; a ratio whose divisor is 0 prints as 0.
    void printStatistics(FILE *out) const;

    std::uint32_t bucketCount() const { return bucketCount_; }
    // Entries linked now.
    std::uint32_t entryCount() const { return entryCount_; }
    std::uint32_t bucketOf(const char *key) const { return hashString(key) % bucketCount_; }
    std::int32_t currentLevel() const { return currentLevel_; }
    std::int32_t currentScope() const { return currentScope_; }
    // Number of scopes open now.
    std::int32_t openScopes() const { return scopeTop_; }

    // Usage counters; they only ever grow (and stop at the largest int32).
    std::int32_t lookups = 0;     // find calls
    std::int32_t found = 0;       // find calls that returned an entry
    std::int32_t misses = 0;      // find calls that returned nothing
    std::int32_t extraSteps = 0;  // chain entries examined and rejected by find
    std::int32_t added = 0;       // entries inserted
    // Buckets that hold an entry now.
    std::int32_t usedBuckets = 0;

private:
    bool inScopeStack(std::int32_t scope) const;
    // Unlinks `*link`, which stays the caller's, and returns it.
    HashEntry *unlink(HashEntry **link, std::uint32_t bucket);
    // Rehashes into `count` buckets; keeps the present ones when that much
    // memory cannot be had.
    void resize(std::uint32_t count);
    void growIfFull();
    void shrinkIfSparse();

    HashEntry **buckets_ = nullptr;
    // Stands in for the bucket array when that cannot be allocated.
    HashEntry *fallbackBucket_ = nullptr;
    std::uint32_t bucketCount_ = 1;
    std::uint32_t minimumBuckets_ = 1;
    std::uint32_t entryCount_ = 0;
    std::int32_t currentLevel_ = 0;
    std::int32_t currentScope_ = 0;
    std::int32_t nextScope_ = 1;
    std::int32_t scopeStack_[kScopeStackSize] = {};
    std::int32_t scopeTop_ = 0;
};

}  // namespace quill
