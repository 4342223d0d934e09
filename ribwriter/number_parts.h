#pragma once
// The digit arithmetic, tables and text layouts that the number formatters
// share: the portable ones (number_text.cpp) and those of each vector target
// (vector_*.cpp).

#include <cstdint>
#include <cstring>

#include "ribwriter/number_text.h"

namespace quill::text {

// Text is assembled in a 64-bit word, first character in the lowest byte, and
// stored whole: fixed-size stores are cheap where copies of a computed length
// are not. Stores may reach up to 16 bytes past the end of the text, within
// the kMaxNumberText bytes of room the caller gives.
static_assert(kMaxNumberText >= 32, "room for the whole-word stores");

inline void storeWord(char *out, std::uint64_t word) { std::memcpy(out, &word, 8); }

inline constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline std::uint64_t pairWord(unsigned value) {
    std::uint16_t pair;
    std::memcpy(&pair, kDigitPairs + 2 * value, 2);
    return pair;
}

// The eight digits of `value` (below 10^8), leading zeros included, as
// characters: each step splits every lane of the word into two lanes of half
// the width, quotient first, dividing by multiplication (exact in this range).
inline std::uint64_t eightDigits(unsigned value) {
    std::uint64_t word = value / 10000 | std::uint64_t{value % 10000} << 32;
    std::uint64_t high = (word * 10486 >> 20) & 0x0000007F0000007Fu;  // lane / 100
    word = high | (word - high * 100) << 16;
    high = (word * 103 >> 10) & 0x000F000F000F000Fu;  // lane / 10
    word = high | (word - high * 10) << 8;
    return word | 0x3030303030303030u;
}

constexpr std::uint64_t kZeroDigits = 0x3030303030303030u;  // "00000000"

// An integer below 10^8, without leading zeros.
inline char *putInteger(char *out, unsigned value) {
    const std::uint64_t digits = eightDigits(value);
    // Leading '0' digits are zero bytes at the bottom once '0' is taken off;
    // the last digit always stays.
    const int leading = static_cast<int>(static_cast<unsigned>(__builtin_ctzll((digits ^ kZeroDigits) | std::uint64_t{1} << 56)) / 8);
    storeWord(out, digits >> (8 * leading));
    return out + 8 - leading;
}

// Powers of ten as the nearest doubles, 10^kLowestPower .. 10^kHighestPower:
// the factors that bring the leading one to nine digits of any float in front
// of the point.
constexpr int kLowestPower = -39;
constexpr int kHighestPower = 53;
inline constexpr double kPowersOfTen[kHighestPower - kLowestPower + 1] = {
    1e-39, 1e-38, 1e-37, 1e-36, 1e-35, 1e-34, 1e-33, 1e-32, 1e-31, 1e-30, 1e-29, 1e-28,
    1e-27, 1e-26, 1e-25, 1e-24, 1e-23, 1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16,
    1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4,
    1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
    1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20,
    1e21, 1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31, 1e32,
    1e33, 1e34, 1e35, 1e36, 1e37, 1e38, 1e39, 1e40, 1e41, 1e42, 1e43, 1e44,
    1e45, 1e46, 1e47, 1e48, 1e49, 1e50, 1e51, 1e52, 1e53};

constexpr double powerOfTen(int exponent) { return kPowersOfTen[exponent - kLowestPower]; }

inline constexpr unsigned kWholePowersOfTen[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// Per binary exponent e of a float (as a double, -149..127): the decade
// floor(e * log10(2)), which is floor(log10(x)) or one below it for every x
// in [2^e, 2^(e+1)), and the factors that scale x to `Digits` digits before
// the point in either case. One more entry, e = 128, lets the vector code
// index by any biased exponent, that of infinities and NaNs too (whose
// results it ignores).
template <int Digits>
struct Decades {
    static constexpr int kLowest = -149;
    static constexpr int kCount = 128 - kLowest + 1;
    constexpr Decades() : exponent(), scale(), scaleAbove() {
        for (int i = 0; i < kCount; ++i) {
            const int e = i + kLowest;
            exponent[i] = (e * 78913) >> 18;
            scale[i] = powerOfTen(Digits - 1 - exponent[i]);
            scaleAbove[i] = powerOfTen(Digits - 2 - exponent[i]);
        }
    }
    int exponent[kCount];
    double scale[kCount];
    double scaleAbove[kCount];
};
template <int Digits>
inline constexpr Decades<Digits> kDecades;

// A magnitude scaled to `Digits` digits before the point: in [10^(Digits-1),
// 10^Digits] up to the scaling error, and the decimal exponent of its first
// digit. Should rounding put a value next to a power of ten in the wrong
// decade, its scaled value lands a hair from a power of ten and rounds the
// same either way.
struct Scaled {
    double value;
    int exponent;
};

template <int Digits>
Scaled scaleToDigits(double magnitude, int binaryExponent) {
    const int index = binaryExponent - Decades<Digits>::kLowest;
    const Decades<Digits> &decades = kDecades<Digits>;
    // Both products at once: the choice waits on neither.
    const double scaled = magnitude * decades.scale[index];
    const double scaledAbove = magnitude * decades.scaleAbove[index];
    const bool above = scaled >= static_cast<double>(kWholePowersOfTen[Digits]);
    return {above ? scaledAbove : scaled, decades.exponent[index] + above};
}

// A float scaled by a table power of ten carries two roundings of a double,
// a relative error below 2.3e-16, so under 2.3e-16 * 10^Digits on a value
// below 10^Digits; adding one half loses less. Any fraction farther than
// this margin from one half rounds the same way as the exact value would.
template <int Digits>
inline constexpr double kTieMargin = 1e-14 * static_cast<double>(kWholePowersOfTen[Digits]);

constexpr std::uint64_t kZeroPairs = kZeroDigits >> 16;  // "000000"

// The six digits of `value` (below 10^6), leading zeros included, in bytes
// 0..5; bytes 6 and 7 are zero. The value over 10^4 as a 32.32 fixed-point
// number gives the first pair, and each multiplication of its fraction by 100
// the next: the factor, rounded up, errs by under 0.7 of a unit in the last
// pair for every value in range, so the pairs come out exact.
inline std::uint64_t sixDigits(unsigned value) {
    constexpr std::uint64_t kOverTenThousand = (std::uint64_t{1} << 32) / 10000 + 1;
    std::uint64_t fraction = value * kOverTenThousand;
    const std::uint64_t first = pairWord(static_cast<unsigned>(fraction >> 32));
    fraction = (fraction & 0xFFFFFFFFu) * 100;
    const std::uint64_t second = pairWord(static_cast<unsigned>(fraction >> 32));
    fraction = (fraction & 0xFFFFFFFFu) * 100;
    return first | second << 16 | pairWord(static_cast<unsigned>(fraction >> 32)) << 32;
}

// "%.<precision>g" text of the six-digit significand `digits` (as from
// sixDigits; the first not '0', those past the precision '0') times
// 10^(exponent - 5): fixed
// notation for exponents -4 to below the precision, otherwise d.ddde±XX;
// trailing zeros and a bare point dropped. Branches only on the notation,
// which neighbouring values of real data mostly share.
inline __attribute__((always_inline)) char *putSixDigits(char *out, std::uint64_t digits, int exponent, int precision) {
    // Trailing '0' digits are zero bytes at the top once '0' is taken off
    // (the first digit is not '0', so some byte stays).
    const int length = 6 - static_cast<int>(static_cast<unsigned>(__builtin_clzll((digits ^ kZeroPairs) << 16)) / 8);
    if (static_cast<unsigned>(exponent + 4) < static_cast<unsigned>(precision + 4)) {
        if (exponent >= 0) {
            const int whole = exponent + 1;
            storeWord(out, digits);
            out[whole] = '.';
            storeWord(out + whole + 1, digits >> (8 * whole));
            return out + (length > whole ? length + 1 : whole);
        }
        std::memcpy(out, "0.000000", 8);
        out += 1 - exponent;
        storeWord(out, digits);
        return out + length;
    }
    out[0] = static_cast<char>(digits);
    out[1] = '.';
    storeWord(out + 2, digits >> 8);
    out += length > 1 ? length + 1 : 1;
    out[0] = 'e';
    out[1] = exponent < 0 ? '-' : '+';
    // |exponent| <= 45
    std::memcpy(out + 2, kDigitPairs + 2 * (exponent < 0 ? -exponent : exponent), 2);
    return out + 4;
}

// The same layouts for a nine-digit significand `digits` (10^8 <= digits <
// 10^9) with `count` digits before its trailing zeros, times 10^(exponent -
// 8), in the notation the caller chose. The digits after the first fill one
// word.
inline __attribute__((always_inline)) char *putNineDigits(char *out, unsigned digits, int count, int exponent, bool fixed) {
    const unsigned first = digits / 100000000;
    const std::uint64_t rest = eightDigits(digits - first * 100000000);
    if (fixed && exponent >= 0) {
        const int whole = exponent + 1;  // 1..9
        out[0] = static_cast<char>('0' + first);
        storeWord(out + 1, rest);
        out[whole] = '.';
        storeWord(out + whole + 1, whole < 9 ? rest >> (8 * (whole - 1)) : 0);
        return out + (count > whole ? count + 1 : whole);
    }
    if (fixed) {
        std::memcpy(out, "0.000000", 8);
        out += 1 - exponent;
        out[0] = static_cast<char>('0' + first);
        storeWord(out + 1, rest);
        return out + count;
    }
    out[0] = static_cast<char>('0' + first);
    out[1] = '.';
    storeWord(out + 2, rest);
    out += count > 1 ? count + 1 : 1;
    out[0] = 'e';
    out[1] = exponent < 0 ? '-' : '+';
    std::memcpy(out + 2, kDigitPairs + 2 * (exponent < 0 ? -exponent : exponent), 2);
    return out + 4;
}

// Digits of a nine-digit significand before its trailing zeros.
inline int significantDigits(unsigned digits) {
    // Trailing '0' digits are zero bytes at the top once '0' is taken off.
    const std::uint64_t rest = eightDigits(digits % 100000000) ^ kZeroDigits;
    return rest == 0 ? 1 : 9 - static_cast<int>(static_cast<unsigned>(__builtin_clzll(rest)) / 8);
}

// A six-digit scaled value over 10^4 as a 32.32 fixed-point number, and how
// near a whole unit the fraction left after the last pair may lie before it
// counts as near a tie.
constexpr double kToFixed = 4294967296.0 / 10000;
constexpr std::uint32_t kTieUnits = 1u << 16;  // of the fraction left, 2^-32 each

// The notation of the shortest text: that of "%g" (fixed for decimal
// exponents -4..5), except that exponents 6..8 are written in fixed notation
// where that is shorter, as "%.9g" writes them.
inline bool shortestIsFixed(int count, int exponent) {
    if (static_cast<unsigned>(exponent + 4) < 10) return true;
    if (static_cast<unsigned>(exponent - 6) >= 3) return false;
    const int fixedLength = count > exponent + 1 ? count + 1 : exponent + 1;
    const int exponentLength = count > 1 ? count + 5 : 5;
    return fixedLength < exponentLength;
}

// the decimal exponent of the first digit. The factors carry the error of the
// double powers of ten: the scaled value is off by less than 10^-6 of a unit.
struct ShortestScale {
    std::uint64_t factor;
    int pointBits;
};

struct ShortestScales {
    static constexpr int kCount = 255;
    constexpr ShortestScales() : below(), above(), exponent() {
        for (int biased = 1; biased < kCount; ++biased) {
            const int e = biased - 150;  // a float is significand * 2^e
            const int decade = ((e + 23) * 78913) >> 18;
            below[biased] = scale(powerOfTen(8 - decade), e);
            above[biased] = scale(powerOfTen(7 - decade), e);
            exponent[biased] = decade;
        }
    }
    // The significand goes in as significand * 2^39 and the value comes out
    // as the high word of the product, value * 2^pointBits: the factor is
    // power * 2^(e + pointBits + 25), normalised to 64 bits.
    static constexpr ShortestScale scale(double power, int e) {
        int twos = 0;  // floor(log2(power))
        for (double x = power; x >= 2; x /= 2) ++twos;
        for (double x = power; x < 1; x *= 2) --twos;
        const int pointBits = 38 - e - twos;
        double factor = power;
        for (int i = e + pointBits + 25; i > 0; --i) factor *= 2;
        for (int i = e + pointBits + 25; i < 0; ++i) factor /= 2;
        return {static_cast<std::uint64_t>(factor), pointBits};
    }
    ShortestScale below[kCount];
    ShortestScale above[kCount];
    int exponent[kCount];
};
inline constexpr ShortestScales kShortestScales;

// A 64-bit fraction that lies within 2^-16 of an integer, far above the
// scaling error.
constexpr bool nearInteger(std::uint64_t fraction) {
    constexpr std::uint64_t kMargin = std::uint64_t{1} << 48;
    return fraction + kMargin < 2 * kMargin;
}

// The text of a value in fixed notation and its blank, as putSixDigits and
// putNineDigits lay out their digit characters, by decimal exponent
// (-4..5), digits written (1..6 of six, 1..9 of nine) and sign: each byte is
// a digit (its place, 0..8) or a character to add.
struct FixedText {
    char byte[16];
    bool isDigit[16];
    int size;  // at most 16: "-0.000123456789 "
};

constexpr FixedText fixedText(int exponent, int length, int negative) {
    FixedText text{};
    int to = 0;
    const auto put = [&](char c) { text.byte[to++] = c; };
    const auto digit = [&](int which) {
        text.isDigit[to] = true;
        text.byte[to++] = static_cast<char>(which);
    };
    if (negative != 0) put('-');
    if (exponent >= 0) {
        for (int d = 0; d <= exponent; ++d) digit(d);
        if (length > exponent + 1) put('.');
        for (int d = exponent + 1; d < length; ++d) digit(d);
    } else {
        put('0');
        put('.');
        for (int zero = 1; zero < -exponent; ++zero) put('0');
        for (int d = 0; d < length; ++d) digit(d);
    }
    put(' ');
    text.size = to;
    return text;
}

constexpr int kNoByte = 0x80;  // a byte shuffle index that gives a zero byte

// The "%g" text of a value in the lanes of vector registers: a 16-byte slot
// of its six digit characters (bytes 0..5, bytes 6 and 7 zero) and the
// characters a text adds (bytes 8..15).
inline constexpr char kSlotCharacters[8] = {'-', '.', '0', ' '};
constexpr int kSlotCharactersAt = 8;

constexpr int slotIndex(char character) {
    for (int i = 0; i < 4; ++i) {
        if (kSlotCharacters[i] == character) return kSlotCharactersAt + i;
    }
    return kNoByte;
}

constexpr std::uint64_t slotCharacterWord() {
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(kSlotCharacters[i]);
    return word;
}

// fixedText as a byte shuffle of a slot, zero bytes after the text, and its
// size. Entries by an index made of shifts alone, (exponent + 4) << 4 |
// length << 1 | negative; those of lengths 0 and 7 are empty texts.
struct SlotLayouts {
    constexpr SlotLayouts() : pattern(), size() {
        for (int exponent = -4; exponent <= 5; ++exponent) {
            for (int length = 0; length <= 7; ++length) {
                for (int negative = 0; negative <= 1; ++negative) {
                    char *entry = pattern[at(exponent, length, negative)];
                    for (int to = 0; to < 16; ++to) entry[to] = static_cast<char>(kNoByte);
                    if (length < 1 || length > 6) continue;
                    const FixedText text = fixedText(exponent, length, negative);
                    for (int to = 0; to < text.size; ++to)
                        entry[to] = static_cast<char>(text.isDigit[to] ? text.byte[to] : slotIndex(text.byte[to]));
                    size[at(exponent, length, negative)] = static_cast<unsigned char>(text.size);
                }
            }
        }
    }
    static constexpr int at(int exponent, int length, int negative) { return (exponent + 4) << 4 | length << 1 | negative; }
    alignas(16) char pattern[10 << 4][16];
    unsigned char size[10 << 4];
};
inline constexpr SlotLayouts kSlotLayouts;

// The shortest text in the lanes of vector registers, as formatShortest
// finds it, in double precision: per biased exponent of a normal float, the
// factor that scales its magnitude to nine digits before the point, the
// nearest double to a power of ten; for the binade's values past the next
// power of ten, that factor times 0.1. Half the gap to the neighbouring
// floats is the factor times 2^(e - 1) for a float of significand * 2^e,
// which is exact, and the decimal exponent of the first digit is
// floor((e + 23) * log10(2)), as (biased - 127) * kDecadeFactor >>
// kDecadeShift. A scaled value and the ends of its interval are within
// 2^-21 of a unit of the exact ones (values below 2^30 carry 2^-23), far
// inside the margin of nearInteger's 2^-16.
struct ShortestLanes {
    static constexpr int kCount = 255;
    constexpr ShortestLanes() : scale() {
        for (int biased = 1; biased < kCount; ++biased) scale[biased] = powerOfTen(8 - decadeOf(biased));
    }
    static constexpr int decadeOf(int biased) { return ((biased - 127) * 78913) >> 18; }
    double scale[kCount];
};
inline constexpr ShortestLanes kShortestLanes;
constexpr int kDecadeFactor = 78913, kDecadeShift = 18;
// The exponent bits of 2^(biased - 151) less the biased exponent.
constexpr int kHalfGapBias = 1023 - 151;

// A scaled value's fraction within nearInteger's margin of 0 or 1, or of one
// half (where the rounding of the last digit turns), in double precision.
constexpr double kNearMargin = 1.0 / 65536;

// Division of a lane below 2^30 by 10, 100, 1000, 10^4 and 10^8 as a
// multiplication and a shift of its 64-bit product.
struct LaneDivisor {
    std::uint32_t factor;
    int shift;
};
constexpr LaneDivisor kByTen = {0xCCCCCCCDu, 35}, kByHundred = {0x51EB851Fu, 37}, kByThousand = {0x10624DD3u, 38},
                      kByTenThousand = {0xD1B71759u, 45}, kByHundredMillion = {720575941u, 56};

// fixedText of the shortest text as a byte shuffle of a 16-byte slot: the
// nine digit characters in bytes 0..8 and the characters a text adds in
// bytes 9..12 (kShortestSlotCharacters). Entries by an index of shifts
// alone, (exponent + 4) << 5 | count << 1 | negative; those of counts 0 and
// 10..15 are empty texts.
constexpr char kShortestSlotCharacters[4] = {'-', '.', '0', ' '};

struct ShortestSlots {
    constexpr ShortestSlots() : pattern(), size() {
        for (int exponent = -4; exponent <= 5; ++exponent) {
            for (int count = 0; count < 16; ++count) {
                for (int negative = 0; negative <= 1; ++negative) {
                    const int i = at(exponent, count, negative);
                    for (int to = 0; to < 16; ++to) pattern[i][to] = static_cast<char>(kNoByte);
                    if (count < 1 || count > 9) continue;
                    const FixedText text = fixedText(exponent, count, negative);
                    for (int to = 0; to < text.size; ++to) pattern[i][to] = static_cast<char>(text.isDigit[to] ? text.byte[to] : 9 + characterAt(text.byte[to]));
                    size[i] = static_cast<unsigned char>(text.size);
                }
            }
        }
    }
    static constexpr int characterAt(char c) {
        int i = 0;
        while (kShortestSlotCharacters[i] != c) ++i;
        return i;
    }
    static constexpr int at(int exponent, int count, int negative) { return (exponent + 4) << 5 | count << 1 | negative; }
    alignas(16) char pattern[10 << 5][16];
    unsigned char size[10 << 5];
};
inline constexpr ShortestSlots kShortestSlots;

// A value the lanes rounded to the six digit characters `word` (a first
// character ':' where it rounded up to the next power of ten) with decimal
// exponent `exponent`, in the notation putSixDigits chooses, and its blank.
inline __attribute__((always_inline)) char *putLaneDigits(char *out, std::uint64_t word, int exponent, bool negative) {
    *out = '-';
    out += negative;
    if (static_cast<char>(word) > '9') {
        word = sixDigits(100000);
        ++exponent;
    }
    out = putSixDigits(out, word, exponent, 6);
    *out++ = ' ';
    return out;
}

// Each value through `Format`, followed by a blank.
template <FloatFormatter Format>
char *formatRunOneByOne(char *out, const RtFloat *values, size_t count) {
    for (const RtFloat *end = values + count; values != end; ++values) {
        out = Format(out, *values);
        *out++ = ' ';
    }
    return out;
}

// formatIntegerRun one value at a time.
inline char *formatIntegersOneByOne(char *out, const RtInt *values, size_t count, RtInt &largest) {
    for (const RtInt *end = values + count; values != end; ++values) {
        largest = *values > largest ? *values : largest;
        out = formatInteger(out, *values);
        *out++ = ' ';
    }
    return out;
}

}  // namespace quill::text
