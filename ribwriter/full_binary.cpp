// The fully binary encoding: request names and repeating strings defined once
// and then referred to by number, integers in the fewest bytes, strings with
// their length in front, floats as in the binary format. Records stay text.

#include <cstdint>
#include <cstring>

#include "ribwriter/number_text.h"
#include "ribwriter/processor.h"
#include "ribwriter/rib_writer.h"

namespace quill {

namespace {

constexpr unsigned char kInteger = 0x80;      // + bytes - 1
constexpr unsigned char kShortString = 0x90;  // + length, below 16
constexpr unsigned char kLongString = 0xA0;   // + bytes of the length - 1
constexpr unsigned char kUseRequest = 0xA6;
constexpr unsigned char kDefineRequest = 0xCC;
constexpr unsigned char kDefineString = 0xCD;  // + bytes of the number - 1
constexpr unsigned char kUseString = 0xCF;     // + bytes of the number - 1

// The strings given a number: a shorter one costs no more written out each
// time, and the upper bound keeps the table's memory within 4 MiB.
constexpr size_t kMinDefinedLength = 2;
constexpr size_t kMaxDefinedLength = 64;

// Room for one integer: binary, or text and its blank.
constexpr size_t kMaxIntegerBytes = kMaxIntText + 1;

// `value` big-endian in `bytes` bytes.
char *putBytes(char *out, std::uint32_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) *out++ = static_cast<char>(value >> shift);
    return out;
}

// A non-negative integer in the fewest bytes whose top bit is clear, so that
// readers taking the bytes as signed or as unsigned read the same value; a
// negative one (or one beyond 31 bits) as text, with a blank to end it. Up to
// eight bytes at `out` may be overwritten.
char *putInteger(char *out, long value) {
    if (value < 0 || value > 0x7FFFFFFF) {
        out = formatInteger(out, value);
        *out = ' ';
        return out + 1;
    }
    const auto bits = static_cast<std::uint32_t>(value);
    const int bytes = 1 + (bits > 0x7Fu) + (bits > 0x7FFFu) + (bits > 0x7FFFFFu);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The code and the value's bytes as one big-endian word, stored at once:
    // no branch on the length, which varies from one index to the next.
    const std::uint64_t word = std::uint64_t{kInteger + bytes - 1u} << 56 | std::uint64_t{bits} << (56 - 8 * bytes);
    const std::uint64_t stored = __builtin_bswap64(word);
    std::memcpy(out, &stored, sizeof stored);
    return out + 1 + bytes;
#else
    *out = static_cast<char>(kInteger + bytes - 1);
    return putBytes(out + 1, bits, bytes);
#endif
}

// As putIntegers below, one integer at a time.
char *putIntegersOneByOne(char *out, const RtInt *values, const RtInt *end, RtInt &largest) {
    for (; values != end; ++values) {
        largest = *values > largest ? *values : largest;
        out = putInteger(out, *values);
    }
    return out;
}

#if defined(QUILL_VECTOR_TARGETS)

// Index arrays four at a time: for integers below 2^23, which lanes need a
// second byte and which a third choose a byte shuffle that takes each value's
// bytes, most significant first, with room before each for its code, and the
// codes to add.
struct IntegerShuffles {
    constexpr IntegerShuffles() : pattern(), codes(), length() {
        for (int needs = 0; needs < 256; ++needs) {
            int at = 0;
            for (int lane = 0; lane < 4; ++lane) {
                const int bytes = 1 + (needs >> lane & 1) + (needs >> (lane + 4) & 1);
                codes[needs][at] = static_cast<char>(kInteger + bytes - 1);
                pattern[needs][at++] = static_cast<char>(0x80);  // a zero byte
                for (int byte = bytes - 1; byte >= 0; --byte) pattern[needs][at++] = static_cast<char>(4 * lane + byte);
            }
            for (int rest = at; rest < 16; ++rest) pattern[needs][rest] = static_cast<char>(0x80);
            length[needs] = static_cast<unsigned char>(at);
        }
    }
    // At most three bytes and a code each: 16 bytes.
    char pattern[256][16];
    char codes[256][16];
    unsigned char length[256];
};
constexpr IntegerShuffles kIntegerShuffles;

__attribute__((target("sse4.1"))) char *putIntegersPacked(char *out, const RtInt *values, const RtInt *end,
                                                          RtInt &largest) {
    const __m128i small = _mm_set1_epi32(0x7F), medium = _mm_set1_epi32(0x7FFF), large = _mm_set1_epi32(0x7FFFFF);
    __m128i largestFour = _mm_set1_epi32(largest);
    for (; end - values >= 4; values += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i *>(values));
        largestFour = _mm_max_epi32(largestFour, four);
        // Negative (the sign bit) or 2^23 and above: one at a time.
        if (_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(four, _mm_cmpgt_epi32(four, large)))) != 0) {
            for (int i = 0; i < 4; ++i) out = putInteger(out, values[i]);
            continue;
        }
        const int needs = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(four, small))) |
                          _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(four, medium))) << 4;
        const __m128i pattern = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kIntegerShuffles.pattern[needs]));
        const __m128i codes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kIntegerShuffles.codes[needs]));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_or_si128(_mm_shuffle_epi8(four, pattern), codes));
        out += kIntegerShuffles.length[needs];
    }
    largestFour = _mm_max_epi32(largestFour, _mm_shuffle_epi32(largestFour, 0x4E));
    largestFour = _mm_max_epi32(largestFour, _mm_shuffle_epi32(largestFour, 0xB1));
    largest = _mm_cvtsi128_si32(largestFour);
    return putIntegersOneByOne(out, values, end, largest);
}
#endif

// Integers one after the other, the largest (or -1) into `largest`; up to 16
// bytes past the last may be overwritten.
char *putIntegers(char *out, const RtInt *values, const RtInt *end, RtInt &largest) {
#if defined(QUILL_VECTOR_TARGETS)
    if (hasSse41()) return putIntegersPacked(out, values, end, largest);
#endif
    return putIntegersOneByOne(out, values, end, largest);
}

}  // namespace

void RibWriter::writeBinaryText(const char *text, size_t length) {
    // Binary items need nothing between them: the blanks go, and the rest
    // (brackets, line ends, a number of the format itself) stays as it is.
    for (const char *end = text + length; text != end; ++text)
        if (*text != ' ') stream.put(*text);
}

void RibWriter::writeBinaryRequest(const char *keyword, size_t length) {
    bool added = false;
    const long code = requestCodes_.numberOf({keyword, length}, added);
    if (code < 0) {  // every code taken: the name as text
        stream.write(keyword, length);
        stream.put(' ');
        return;
    }
    if (added) {
        stream.put(static_cast<char>(kDefineRequest));
        stream.put(static_cast<char>(code));
        writeStringBytes(keyword, length);
    }
    stream.put(static_cast<char>(kUseRequest));
    stream.put(static_cast<char>(code));
}

void RibWriter::writeBinaryInteger(long value) {
    char *out = stream.reserve(kMaxNumberText);
    stream.commit(putInteger(out, value));
}

void RibWriter::writeBinaryNumber(RtFloat value, char) { writeBinaryFloat(value); }

void RibWriter::writeBinaryString(const char *value) {
    if (value == nullptr) value = "";  // as text writes ""
    writeDefinedString(value, std::strlen(value));
}

void RibWriter::writeDefinedString(const char *text, size_t length) {
    if (length >= kMinDefinedLength && length <= kMaxDefinedLength) {
        bool added = false;
        const long number = strings_.numberOf({text, length}, added);
        if (number >= 0) {
            const int bytes = number < 0x100 ? 1 : 2;
            const auto bits = static_cast<std::uint32_t>(number);
            if (added) {
                char *out = stream.reserve(3);
                *out = static_cast<char>(kDefineString + bytes - 1);
                stream.commit(putBytes(out + 1, bits, bytes));
                writeStringBytes(text, length);
            }
            char *out = stream.reserve(3);
            *out = static_cast<char>(kUseString + bytes - 1);
            stream.commit(putBytes(out + 1, bits, bytes));
            return;
        }
    }
    writeStringBytes(text, length);  // the table is full
}

void RibWriter::writeStringBytes(const char *text, size_t length) {
    char *out = stream.reserve(5);
    if (length < 16) {
        *out++ = static_cast<char>(kShortString + length);
    } else {
        if (length > 0xFFFFFFFFu) length = 0xFFFFFFFFu;  // the most a length can say
        const auto bits = static_cast<std::uint32_t>(length);
        const int bytes = bits < 0x100u ? 1 : bits < 0x10000u ? 2
                                          : bits < 0x1000000u ? 3
                                                              : 4;
        *out = static_cast<char>(kLongString + bytes - 1);
        out = putBytes(out + 1, bits, bytes);
    }
    stream.commit(out);
    stream.write(text, length);
}

RtInt RibWriter::writeBinaryIntArray(const RtInt *values, RtInt n) {
    // Runs of values, each given the room its longest values would take.
    constexpr RtInt kRun = static_cast<RtInt>((RibStream::kCapacity - kMaxNumberText) / kMaxIntegerBytes);
    RtInt largest = -1;
    stream.put('[');
    for (RtInt start = 0, end; start < n; start = end) {
        end = n - start < kRun ? n : start + kRun;
        char *out = stream.reserve(static_cast<size_t>(end - start) * kMaxIntegerBytes + kMaxNumberText);
        stream.commit(putIntegers(out, values + start, values + end, largest));
    }
    stream.put(']');
    return largest;
}

}  // namespace quill
