#include "recording.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quill::previa {

// A request: the keyword's length and bytes, the line, the argument count;
// then each argument: its kind, its count, and its values (integers for
// integral kinds, floats for the others, each string as length and bytes).

namespace {

constexpr size_t kBlock = 1 << 20;

bool integral(Value::Kind kind) { return kind == Value::Kind::Integer || kind == Value::Kind::IntegerArray; }
bool textual(Value::Kind kind) { return kind == Value::Kind::String || kind == Value::Kind::StringArray; }

void putBytes(std::vector<unsigned char> &out, const void *data, size_t size) {
    const auto *bytes = static_cast<const unsigned char *>(data);
    out.insert(out.end(), bytes, bytes + size);
}

template <typename T>
void put(std::vector<unsigned char> &out, T value) {
    putBytes(out, &value, sizeof value);
}

template <typename T>
T get(const std::vector<unsigned char> &in, size_t &at) {
    T value;
    std::memcpy(&value, in.data() + at, sizeof value);
    at += sizeof value;
    return value;
}

}  // namespace

size_t Recording::sizeOf(const Request &request) {
    size_t size = sizeof(uint32_t) + request.keyword.size() + sizeof(uint64_t) + sizeof(uint32_t);
    for (size_t i = 0; i < request.args.size(); ++i) {
        const Value &v = request.args[i];
        size += sizeof(uint8_t) + sizeof(uint32_t);
        if (textual(v.kind)) {
            for (size_t k = 0; k < v.count; ++k) size += sizeof(uint32_t) + request.string(i, k).size();
        } else if (v.kind != Value::Kind::EmptyArray) {
            size += v.count * 4;
        }
    }
    return size;
}

void Recording::append(const Request &request) {
    const size_t size = sizeOf(request);
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < size) {
        blocks_.emplace_back();
        blocks_.back().reserve(std::max(kBlock, size));
    }
    Block &out = blocks_.back();
    put(out, static_cast<uint32_t>(request.keyword.size()));
    putBytes(out, request.keyword.data(), request.keyword.size());
    put(out, static_cast<uint64_t>(request.line));
    put(out, static_cast<uint32_t>(request.args.size()));
    for (size_t i = 0; i < request.args.size(); ++i) {
        const Value &v = request.args[i];
        put(out, static_cast<uint8_t>(v.kind));
        put(out, static_cast<uint32_t>(v.count));
        if (textual(v.kind)) {
            for (size_t k = 0; k < v.count; ++k) {
                const std::string_view text = request.string(i, k);
                put(out, static_cast<uint32_t>(text.size()));
                putBytes(out, text.data(), text.size());
            }
        } else if (integral(v.kind)) {
            putBytes(out, request.integers(i).data(), v.count * sizeof(int32_t));
        } else if (v.kind != Value::Kind::EmptyArray) {
            putBytes(out, request.floats(i).data(), v.count * sizeof(float));
        }
    }
    bytes_ += size;
    ++requests_;
}

size_t Recording::read(const Block &in, size_t at, Request &out) {
    out.clear();
    const uint32_t keywordSize = get<uint32_t>(in, at);
    out.keyword.assign(reinterpret_cast<const char *>(in.data() + at), keywordSize);
    at += keywordSize;
    out.line = static_cast<size_t>(get<uint64_t>(in, at));
    const uint32_t args = get<uint32_t>(in, at);
    for (uint32_t i = 0; i < args; ++i) {
        Value v;
        v.kind = static_cast<Value::Kind>(get<uint8_t>(in, at));
        v.count = get<uint32_t>(in, at);
        v.first = textual(v.kind) ? out.stringPool.size() : out.floatPool.size();
        v.firstInt = out.intPool.size();
        for (size_t k = 0; k < v.count; ++k) {
            if (textual(v.kind)) {
                const uint32_t size = get<uint32_t>(in, at);
                out.stringPool.emplace_back(out.charPool.size(), size);
                out.charPool.append(reinterpret_cast<const char *>(in.data() + at), size);
                at += size;
            } else if (integral(v.kind)) {
                const int32_t n = get<int32_t>(in, at);
                out.intPool.push_back(n);
                out.floatPool.push_back(static_cast<float>(n));
            } else {
                out.floatPool.push_back(get<float>(in, at));
            }
        }
        out.args.push_back(v);
    }
    return at;
}

}  // namespace quill::previa
