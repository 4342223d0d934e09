/*
 * Packs requests into flat byte blocks and rebuilds them from there. Appending measures the
 * request first, opens a new block if the last one lacks room, then writes the fields; reading
 * takes the same fields in the same order and returns the offset where the next request starts,
 * which is how replay steps through a block. The measuring, writing and reading code must
 * therefore agree on every field and its width. Values keep the machine's own byte representation.
 */
#include "recording.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quill::previa {

// A request: the keyword's length and bytes, the line, the argument count;
// then each argument: its kind, its count, and its values (integers for
// integral kinds, floats for the others, each string as length and bytes).

namespace {

// The usual block capacity, in bytes; a larger request gets a block of its own size.
constexpr size_t kBlock = 1 << 20;

// An empty array is neither integral nor textual, so code that sorts by kind has to test for it
// before treating the rest as floats.
bool integral(RibValue::Kind kind) { return kind == RibValue::Kind::Integer || kind == RibValue::Kind::IntegerArray; }
bool textual(RibValue::Kind kind) { return kind == RibValue::Kind::String || kind == RibValue::Kind::StringArray; }

void putBytes(std::vector<unsigned char> &out, const void *data, size_t size) {
    const auto *bytes = static_cast<const unsigned char *>(data);
    out.insert(out.end(), bytes, bytes + size);
}

// The type written must be the one later passed to get, which is why callers cast to a fixed
// width.
template <typename T>
void put(std::vector<unsigned char> &out, T value) {
    putBytes(out, &value, sizeof value);
}

// Copies with memcpy because text of any length may come before a value and leave it unaligned.
// The caller must know that a whole T remains at `at`.
template <typename T>
T get(const std::vector<unsigned char> &in, size_t &at) {
    T value;
    std::memcpy(&value, in.data() + at, sizeof value);
    at += sizeof value;
    return value;
}

}  // namespace

// Must match append field for field, since append reserves by it. Keyword "Color" with one array
// of three floats takes 4 + 5 + 8 + 4 = 21 bytes, then 1 + 4 + 12 = 17, so 38.
size_t Recording::sizeOf(const RibRequest &request) {
    size_t size = sizeof(uint32_t) + request.keyword().size() + sizeof(uint64_t) + sizeof(uint32_t);
    for (size_t i = 0; i < request.argumentCount(); ++i) {
        const RibValue &v = request.argument(i);
        size += sizeof(uint8_t) + sizeof(uint32_t);
        if (textual(v.kind())) {
            for (size_t k = 0; k < v.count(); ++k) size += sizeof(uint32_t) + request.string(i, k).size();
        } else if (v.kind() != RibValue::Kind::EmptyArray) {
            // Integers and floats both take four bytes; an empty array adds nothing beyond its
            // kind and count.
            size += v.count() * 4;
        }
    }
    return size;
}

void Recording::append(const RibRequest &request) {
    const size_t size = sizeOf(request);
    // Room is checked for the whole request, so it never spans two blocks; the tail of the old
    // block stays unused.
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < size) {
        blocks_.emplace_back();
        // With the full size reserved, none of the writes below makes the block reallocate.
        blocks_.back().reserve(std::max(kBlock, size));
    }
    Block &out = blocks_.back();
    put(out, static_cast<uint32_t>(request.keyword().size()));
    putBytes(out, request.keyword().data(), request.keyword().size());
    put(out, static_cast<uint64_t>(request.line()));
    put(out, static_cast<uint32_t>(request.argumentCount()));
    for (size_t i = 0; i < request.argumentCount(); ++i) {
        const RibValue &v = request.argument(i);
        put(out, static_cast<uint8_t>(v.kind()));
        // Written for single values too, so read can treat them and arrays alike until the final
        // add.
        put(out, static_cast<uint32_t>(v.count()));
        if (textual(v.kind())) {
            for (size_t k = 0; k < v.count(); ++k) {
                const std::string_view text = request.string(i, k);
                put(out, static_cast<uint32_t>(text.size()));
                putBytes(out, text.data(), text.size());
            }
        } else if (integral(v.kind())) {
            putBytes(out, request.integers(i).data(), v.count() * sizeof(int32_t));
        } else if (v.kind() != RibValue::Kind::EmptyArray) {
            putBytes(out, request.floats(i).data(), v.count() * sizeof(float));
        }
    }
    // Counts packed bytes, not the capacity reserved for them.
    bytes_ += size;
    ++requests_;
}

size_t Recording::read(const Block &in, size_t at, RibRequest &out, Scratch &scratch) {
    // The same request object is refilled for each replayed request, so the previous arguments
    // must go first.
    out.clear();
    const uint32_t keywordSize = get<uint32_t>(in, at);
    const std::string_view keyword(reinterpret_cast<const char *>(in.data() + at), keywordSize);
    at += keywordSize;
    out.setKeyword(keyword, static_cast<size_t>(get<uint64_t>(in, at)));
    const uint32_t args = get<uint32_t>(in, at);
    for (uint32_t i = 0; i < args; ++i) {
        const auto kind = static_cast<RibValue::Kind>(get<uint8_t>(in, at));
        const uint32_t count = get<uint32_t>(in, at);
        if (textual(kind)) {
            // These views point into the block, so the text is not copied here; the vector keeps
            // its capacity for later arguments.
            scratch.strings.clear();
            for (uint32_t k = 0; k < count; ++k) {
                const uint32_t size = get<uint32_t>(in, at);
                scratch.strings.emplace_back(reinterpret_cast<const char *>(in.data() + at), size);
                at += size;
            }
            // The stored kind picks the single or the array form, so an array of one string comes
            // back as an array.
            if (kind == RibValue::Kind::String)
                out.addString(scratch.strings[0]);
            else
                out.addStrings(scratch.strings.data(), count);
        } else if (integral(kind)) {
            // Goes through scratch because the packed bytes may not be aligned for int32_t.
            scratch.integers.resize(count);
            std::memcpy(scratch.integers.data(), in.data() + at, count * sizeof(int32_t));
            at += count * sizeof(int32_t);
            if (kind == RibValue::Kind::Integer)
                out.addInteger(scratch.integers[0]);
            else
                out.addIntegers(scratch.integers.data(), count);
        } else if (kind == RibValue::Kind::EmptyArray) {
            out.addEmptyArray();
        } else {
            scratch.floats.resize(count);
            std::memcpy(scratch.floats.data(), in.data() + at, count * sizeof(float));
            at += count * sizeof(float);
            if (kind == RibValue::Kind::Float)
                out.addFloat(scratch.floats[0]);
            else
                out.addFloats(scratch.floats.data(), count);
        }
    }
    return at;
}

}  // namespace quill::previa
