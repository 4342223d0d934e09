#include "hash_table.h"

#include <climits>
#include <cstring>
#include <new>

#include "report.h"
#include "ri.h"

namespace quill {

namespace {

// Counters saturate rather than wrap: a long-running writer looks up a token
// for every parameter it writes.
inline void bump(std::int32_t &counter, std::int32_t amount = 1) {
    counter = counter > INT32_MAX - amount ? INT32_MAX : counter + amount;
}

inline bool sameText(const char *a, const char *b) {
    return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}

// Interned keys match by pointer; the stored hash spares most comparisons.
inline bool sameKey(const HashEntry &entry, std::uint32_t hash, const char *key) {
    return entry.hash == hash && sameText(entry.key, key);
}

}  // namespace

void HashEntry::initialise(const char *newKey) {
    key = newKey;
    hash = HashTable::hashString(newKey);
    level = 0;
    scope = 0;
    next = nullptr;
}

HashTable::HashTable(std::uint32_t bucketCount) : bucketCount_(bucketCount == 0 ? 1 : bucketCount) {
    buckets_ = new (std::nothrow) HashEntry *[bucketCount_]();
    if (buckets_ == nullptr) {
        // Keep working, slowly, with every entry in one chain.
        reportError(RIE_NOMEM, RIE_ERROR, "hash table buckets");
        bucketCount_ = 1;
        buckets_ = &fallbackBucket_;
    }
}

HashTable::~HashTable() {
    for (std::uint32_t i = 0; i < bucketCount_; ++i) {
        while (HashEntry *head = buckets_[i]) {
            buckets_[i] = head->next;
            delete head;
        }
    }
    if (buckets_ != &fallbackBucket_) delete[] buckets_;
}

std::uint32_t HashTable::hashString(const char *text) {
    std::uint32_t h = 0;
    if (text == nullptr) return h;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p) {
        h = (h << 4) + *p;
        const std::uint32_t g = h & 0xF0000000u;
        if (g != 0) h ^= g ^ (g >> 24);
    }
    return h;
}

bool HashTable::inScopeStack(std::int32_t scope) const {
    for (std::int32_t i = scopeTop_; i >= 0; --i) {
        if (scopeStack_[i] == scope) return true;
    }
    return false;
}

int HashTable::insert(HashEntry *entry, int allowDuplicates) {
    HashEntry *&head = buckets_[entry->hash % bucketCount_];
    int duplicate = 0;
    for (HashEntry *e = head; e != nullptr; e = e->next) {
        if (sameKey(*e, entry->hash, entry->key)) {
            if (!allowDuplicates) return 1;
            duplicate = 1;
        }
    }
    if (head == nullptr) bump(usedBuckets);
    entry->next = head;
    entry->level = currentLevel_;
    entry->scope = currentScope_;
    head = entry;
    bump(added);
    return duplicate;
}

HashEntry *HashTable::find(const char *key) {
    const std::uint32_t hash = hashString(key);
    bump(lookups);
    std::int32_t rejected = 0;
    for (HashEntry *e = buckets_[hash % bucketCount_]; e != nullptr; e = e->next) {
        if (sameKey(*e, hash, key) && (e->scope == currentScope_ || inScopeStack(e->scope))) {
            bump(extraSteps, rejected);
            bump(found);
            return e;
        }
        ++rejected;
    }
    bump(extraSteps, rejected);
    bump(misses);
    return nullptr;
}

const HashEntry *HashTable::peek(const char *key) const {
    const std::uint32_t hash = hashString(key);
    for (const HashEntry *e = buckets_[hash % bucketCount_]; e != nullptr; e = e->next) {
        if (sameKey(*e, hash, key) && (e->scope == currentScope_ || inScopeStack(e->scope))) return e;
    }
    return nullptr;
}

HashEntry *HashTable::findNextDuplicate(const HashEntry *entry) const {
    for (HashEntry *e = entry->next; e != nullptr; e = e->next) {
        if (sameText(e->key, entry->key) &&
            (e->scope == entry->scope || inScopeStack(e->scope))) {
            return e;
        }
    }
    return nullptr;
}

void HashTable::forEach(const std::function<void(HashEntry &)> &visit) {
    for (std::uint32_t i = 0; i < bucketCount_; ++i) {
        for (HashEntry *e = buckets_[i]; e != nullptr;) {
            HashEntry *current = e;
            visit(*current);
            e = current->next;
        }
    }
}

void HashTable::openScope() {
    if (scopeTop_ >= kScopeStackSize - 1) {
        reportf("quill: cannot open more than %d nested scopes\n", kScopeStackSize - 1);
        return;
    }
    scopeStack_[++scopeTop_] = currentScope_;
    currentScope_ = nextScope_++;
}

void HashTable::closeScope(int unlinkEntries) {
    if (scopeTop_ <= 0) {
        reportf("quill: closeScope with no scope open\n");
        return;
    }
    if (unlinkEntries) {
        for (std::uint32_t i = 0; i < bucketCount_; ++i) {
            for (HashEntry **link = &buckets_[i]; *link != nullptr;) {
                HashEntry *e = *link;
                if (e->scope == currentScope_) {
                    *link = e->next;
                    e->next = nullptr;
                } else {
                    link = &e->next;
                }
            }
        }
    }
    currentScope_ = scopeStack_[scopeTop_--];
}

void HashTable::removeLevel(std::int32_t level) {
    for (std::uint32_t i = 0; i < bucketCount_; ++i) {
        for (HashEntry **link = &buckets_[i]; *link != nullptr;) {
            HashEntry *e = *link;
            if (e->level == level) {
                *link = e->next;
                delete e;
            } else {
                link = &e->next;
            }
        }
    }
    currentLevel_ = level - 1;
}

void HashTable::printStatistics(FILE *out) const {
    const double percentUsed = 100.0 * usedBuckets / bucketCount_;
    const double perBucket = usedBuckets != 0 ? static_cast<double>(added) / usedBuckets : 0.0;
    const double probes =
        lookups != 0 ? static_cast<double>(extraSteps) / lookups + 1.0 : 0.0;
    std::fprintf(out, "Symbol table statistics:\n");
    std::fprintf(out, "  %d entries added to table in %d distinct buckets\n", added, usedBuckets);
    std::fprintf(out, "  %g%% of buckets used, avg. %g entries per bucket.\n", percentUsed,
                 perBucket);
    std::fprintf(out, "  %d total lookups, %d found, %d misses.\n", lookups, found, misses);
    std::fprintf(out, "  %d extra chain walking steps (%g probes per lookup)\n", extraSteps,
                 probes);
    std::fflush(out);
}

}  // namespace quill
