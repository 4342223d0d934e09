#pragma once
// The string pool, which keeps one stable copy of every distinct string for
// the whole process, and the dictionary of declared tokens, of which each
// context has its own (declarations/context_declarations.h) over the shared
// predeclared one (declarations/predeclared.h).
//
// The process-wide pool is built before main and never destroyed, so that
// pooled names stay good in exit handlers and static destructors too; it
// takes a lock of its own, so any thread may intern at any time.
//   quill::intern(text)        the pooled copy of `text`
//   quill::stringPool()        the pool behind intern

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "containers/hash_table.h"
#include "declarations/declaration.h"

namespace quill {

// Storage for short strings, packed one after another.
struct StringBlock {
    static constexpr int kSize = 1024;
    char text[kSize];
    std::int32_t used = 0;  // bytes of text taken
    StringBlock *nextBlock = nullptr;
    StringBlock *nextWithRoom = nullptr;  // in the pool's list for the room this one has left
};

class StringPool {
public:
    static constexpr std::uint32_t kBuckets = 12289;
    // Strings shorter than this many bytes (NUL included) are put in blocks.
    static constexpr std::size_t kOwnAllocationAbove = 16;

    explicit StringPool(std::uint32_t buckets = kBuckets) : table_(buckets) {}
    // Releases the character storage: every string this pool handed out dies with it.
    ~StringPool();
    StringPool(const StringPool &) = delete;
    StringPool &operator=(const StringPool &) = delete;

    // The pooled copy of `text`: equal strings give the same pointer, valid
    // until the process ends. Null for a null `text`, or (reported through
    // RiErrorPrint) when memory runs out. Safe from many threads at once.
    const char *intern(const char *text);

    // Newest block first; each links to the next older one.
    const StringBlock *blockList() const { return blockList_; }
    const HashTable &table() const { return table_; }

private:
    // Lists of blocks by the bytes they have left: list k holds those with k
    // to spare, the last those with that many or more, which take any short
    // string. A block with too little room for any is in none.
    static constexpr int kRoomLists = static_cast<int>(kOwnAllocationAbove) + 3;

    char *storeShort(std::size_t bytes);
    void fileByRoom(StringBlock *block);

    std::mutex mutex_;  // guards the table and the blocks
    HashTable table_;
    StringBlock *blockList_ = nullptr;
    StringBlock *withRoom_[kRoomLists] = {};
};

class TokenDictionary {
public:
    static constexpr std::uint32_t kBuckets = 5003;

    explicit TokenDictionary(std::uint32_t buckets = kBuckets) : table_(buckets) {}
    TokenDictionary(const TokenDictionary &) = delete;
    TokenDictionary &operator=(const TokenDictionary &) = delete;

    // Parses `declaration` and stores it under `name`, returning the record's
    // interned name. Without `newRecord` an existing record (found by lookup)
    // gets the new class, type and length in place; otherwise a record keyed by
    // `key` (or by the name) is made. Null only for a null name or when memory
    // runs out.
    const char *declare(const char *name, const char *declaration, const char *key,
                        bool newRecord);

    // The declaration of `token` (leading blanks skipped), or null. A token
    // that starts with declaration words ("uniform float Kd") is declared
    // under the whole token on first sight. A hit allocates nothing.
    TokenDeclaration *lookup(const char *token);
    // The record of `token` (leading blanks skipped) as it stands, or null:
    // declares nothing and counts nothing, so a dictionary that no thread
    // changes any more can be read by many at once.
    const TokenDeclaration *find(const char *token) const;

    // Bytes of one value of `token`: array length times element size; 0 when
    // the token is unknown.
    std::size_t valueSize(const char *token);

    const HashTable &table() const { return table_; }

private:
    // Every entry is a TokenDeclaration.
    HashTable table_;
};

StringPool &stringPool();

inline const char *intern(const char *text) { return stringPool().intern(text); }

}  // namespace quill
