/*
 * Gives each distinct string a number, counted from 0, and finds it again through a hash table.
 * The text lies end to end in one buffer, entries say where each string starts, and slots lead
 * from a hash to an entry. Lookup comes first, and only a miss adds an entry, after growing the
 * slots if needed. Nothing is removed, so a search may stop at the first empty slot.
 */
#include "ribwriter/defined_strings.h"

namespace quill {

namespace {

std::uint32_t hashOf(std::string_view text) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    // Without the cast, bytes above 0x7F would be sign-extended where char is signed and change
    // the upper bits of the hash.
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

}  // namespace

long DefinedStrings::numberOf(std::string_view text, bool &added) {
    added = false;
    const std::uint32_t hash = hashOf(text);
    if (!slots_.empty()) {
        const size_t mask = slots_.size() - 1;
        // The slot count is a power of two, so the mask wraps the probe around. The loop ends
        // because at least half the slots are empty.
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const std::int32_t number = slots_[slot];
            if (number < 0) break;
            const Entry &entry = entries_[static_cast<size_t>(number)];
            if (entry.hash == hash && std::string_view(characters_).substr(entry.offset, entry.length) == text)
                return number;
        }
    }
    // Tested after the search, so that strings already numbered are still found once the table is
    // full.
    if (entries_.size() >= capacity_) return -1;
    // At most half the slots in use, so that probes stay short.
    if (2 * (entries_.size() + 1) > slots_.size()) grow();
    // The offset is the buffer's size before the append: "ab" and then "cde" get offsets 0 and 2.
    entries_.push_back({static_cast<std::uint32_t>(characters_.size()), static_cast<std::uint32_t>(text.size()), hash});
    characters_.append(text);
    const size_t mask = slots_.size() - 1;
    size_t slot = hash & mask;
    while (slots_[slot] >= 0) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::int32_t>(entries_.size() - 1);
    added = true;
    return static_cast<long>(entries_.size() - 1);
}

void DefinedStrings::grow() {
    // Sizes run 64, 128, 256 and so on; the 33rd string brings the first doubling. The old slots
    // are wiped because a new mask moves entries, which are then placed again from their stored
    // hashes.
    slots_.assign(slots_.empty() ? 64 : 2 * slots_.size(), -1);
    const size_t mask = slots_.size() - 1;
    for (size_t number = 0; number < entries_.size(); ++number) {
        size_t slot = entries_[number].hash & mask;
        while (slots_[slot] >= 0) slot = (slot + 1) & mask;
        slots_[slot] = static_cast<std::int32_t>(number);
    }
}

}  // namespace quill
