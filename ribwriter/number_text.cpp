#include "ribwriter/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "ribwriter/processor.h"

namespace quill {

namespace {

// printf writes infinities and NaNs as "inf" and "nan" with their sign.
char *formatNonFinite(char *out, double value) {
    ++nonFiniteFormatted;
    if (std::signbit(value)) *out++ = '-';
    const char *word = std::isnan(value) ? "nan" : "inf";
    std::memcpy(out, word, 3);
    return out + 3;
}

// Text is assembled in a 64-bit word, first character in the lowest byte, and
// stored whole: fixed-size stores are cheap where copies of a computed length
// are not. Stores may reach up to 16 bytes past the end of the text, within
// the kMaxNumberText bytes of room the caller gives.
static_assert(kMaxNumberText >= 32, "room for the whole-word stores");

inline void storeWord(char *out, std::uint64_t word) { std::memcpy(out, &word, 8); }

constexpr char kDigitPairs[201] =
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
char *putInteger(char *out, unsigned value) {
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
constexpr double kPowersOfTen[kHighestPower - kLowestPower + 1] = {
    1e-39, 1e-38, 1e-37, 1e-36, 1e-35, 1e-34, 1e-33, 1e-32, 1e-31, 1e-30, 1e-29, 1e-28,
    1e-27, 1e-26, 1e-25, 1e-24, 1e-23, 1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16,
    1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4,
    1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
    1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20,
    1e21, 1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31, 1e32,
    1e33, 1e34, 1e35, 1e36, 1e37, 1e38, 1e39, 1e40, 1e41, 1e42, 1e43, 1e44,
    1e45, 1e46, 1e47, 1e48, 1e49, 1e50, 1e51, 1e52, 1e53};

constexpr double powerOfTen(int exponent) { return kPowersOfTen[exponent - kLowestPower]; }

constexpr unsigned kWholePowersOfTen[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// Per binary exponent e of a float (as a double, -149..127): the decade
// floor(e * log10(2)), which is floor(log10(x)) or one below it for every x
// in [2^e, 2^(e+1)), and the factors that scale x to `Digits` digits before
// the point in either case.
template <int Digits>
struct Decades {
    static constexpr int kLowest = -149;
    static constexpr int kCount = 127 - kLowest + 1;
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
constexpr Decades<Digits> kDecades;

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
constexpr double kTieMargin = 1e-14 * static_cast<double>(kWholePowersOfTen[Digits]);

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

// "%g" of a magnitude scaled to six digits: rounding, the digits and the
// nearness to a tie from one fixed-point number. The scaled value plus one
// half, over 10^4, as a 32.32 fixed-point number has the first pair of digits
// in its integer part; each multiplication of the fraction by 100 gives the
// next, and the fraction left is that of the rounded value. Its errors (the
// scaling's, the double product's, the cut to whole units, times 10^4 from
// the multiplications) stay below 2^14 units, far within the margin.
inline __attribute__((always_inline)) char *roundSixDigits(char *out, double magnitude, Scaled scaled) {
    constexpr std::uint64_t kLow = 0xFFFFFFFFu;
    // Below 2^39: the signed conversion, which takes one instruction.
    auto fixed = static_cast<std::uint64_t>(static_cast<std::int64_t>((scaled.value + 0.5) * kToFixed));
    const auto firstPair = static_cast<unsigned>(fixed >> 32);
    fixed = (fixed & kLow) * 100;
    const std::uint64_t second = pairWord(static_cast<unsigned>(fixed >> 32));
    fixed = (fixed & kLow) * 100;
    const std::uint64_t third = pairWord(static_cast<unsigned>(fixed >> 32));
    if (static_cast<std::uint32_t>(fixed + kTieUnits) < 2 * kTieUnits) {
        // Too close to a tie to trust the scaled value: round the exact value.
        return std::to_chars(out, out + kMaxNumberText - 1, magnitude, std::chars_format::general, 6).ptr;
    }
    if (firstPair >= 100) return putSixDigits(out, sixDigits(100000), scaled.exponent + 1, 6);  // the next power of ten
    const std::uint64_t first = pairWord(firstPair);
    return putSixDigits(out, first | second << 16 | third << 32, scaled.exponent, 6);
}

// "%.<Precision>g" of a positive finite magnitude in [2^binaryExponent,
// 2^(binaryExponent + 1)).
template <int Precision>
inline __attribute__((always_inline)) char *formatMagnitude(char *out, double magnitude, int binaryExponent) {
    // Adding one half rounds only where the sum crosses a power of two, and
    // then by far less than the margin. Whole numbers come out exact: their
    // scaled values are whole numbers that a double holds exactly.
    const Scaled scaled = scaleToDigits<Precision>(magnitude, binaryExponent);
    if constexpr (Precision == 6) return roundSixDigits(out, magnitude, scaled);
    const double rounded = scaled.value + 0.5;
    auto digits = static_cast<unsigned>(rounded);
    if (std::fabs(rounded - digits - 0.5) > 0.5 - kTieMargin<Precision>) {
        // Too close to a tie to trust the scaled value: round the exact value.
        return std::to_chars(out, out + kMaxNumberText - 1, magnitude,
                             std::chars_format::general, Precision)
            .ptr;
    }
    int exponent = scaled.exponent;
    if (digits >= kWholePowersOfTen[Precision]) {  // rounded up to the next power of ten
        digits = kWholePowersOfTen[Precision - 1];
        ++exponent;
    }
    if constexpr (Precision <= 6) {
        return putSixDigits(out, sixDigits(digits * kWholePowersOfTen[6 - Precision]), exponent, Precision);
    } else {
        digits *= kWholePowersOfTen[9 - Precision];
        const bool fixed = static_cast<unsigned>(exponent + 4) < Precision + 4;
        return putNineDigits(out, digits, significantDigits(digits), exponent, fixed);
    }
}

// "%.<Precision>g" of zero, a subnormal, an infinity or a NaN.
template <int Precision>
__attribute__((noinline)) char *formatUncommon(char *out, RtFloat value) {
    const double wide = value;
    if (!std::isfinite(wide)) return formatNonFinite(out, wide);
    *out = '-';
    out += std::signbit(wide);
    if (wide == 0) {
        *out = '0';
        return out + 1;
    }
    int binaryExponent;
    std::frexp(wide, &binaryExponent);
    return formatMagnitude<Precision>(out, std::fabs(wide), binaryExponent - 1);
}

// "%.<Precision>g" of the value widened to double. The float's own exponent
// sorts out the uncommon values with one comparison.
template <int Precision>
char *formatPrecise(char *out, RtFloat value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const unsigned biased = bits >> 23 & 0xFF;
    if (biased - 1 >= 0xFE) return formatUncommon<Precision>(out, value);
    *out = '-';
    out += bits >> 31;
    return formatMagnitude<Precision>(out, std::fabs(static_cast<double>(value)), static_cast<int>(biased) - 127);
}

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

// The shortest digits from the library, as d.ddde±XX, laid out as above.
// Kept out of line: the common path needs none of its registers.
__attribute__((noinline)) char *putShortestExactly(char *out, float magnitude) {
    char text[kMaxNumberText];
    const char *end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific).ptr;
    const char *p = text;
    unsigned digits = static_cast<unsigned>(*p++ - '0');
    int count = 1;
    if (*p == '.') {
        for (++p; *p != 'e'; ++p, ++count) digits = digits * 10 + static_cast<unsigned>(*p - '0');
    }
    const bool negative = p[1] == '-';
    int exponent = 0;
    for (p += 2; p < end; ++p) exponent = exponent * 10 + (*p - '0');
    if (negative) exponent = -exponent;
    digits *= kWholePowersOfTen[9 - count];
    return putNineDigits(out, digits, count, exponent, shortestIsFixed(count, exponent));
}

// Per biased exponent of a normal float: the factors that scale its 24-bit
// significand to nine digits before the point (and, for the values of the
// binade past the next power of ten, to nine digits again), as 64-bit
// fixed-point numbers, with the bits after the point of the scaled value, and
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
constexpr ShortestScales kShortestScales;

// A 64-bit fraction that lies within 2^-16 of an integer, far above the
// scaling error.
constexpr bool nearInteger(std::uint64_t fraction) {
    constexpr std::uint64_t kMargin = std::uint64_t{1} << 48;
    return fraction + kMargin < 2 * kMargin;
}

}  // namespace

thread_local unsigned long nonFiniteFormatted __attribute__((tls_model("initial-exec"))) = 0;

char *formatFloat(char *out, RtFloat value) { return formatPrecise<6>(out, value); }

namespace {

// Each value through `Format`, followed by a blank.
template <FloatFormatter Format>
char *formatRunOneByOne(char *out, const RtFloat *values, size_t count) {
    for (const RtFloat *end = values + count; values != end; ++values) {
        out = Format(out, *values);
        *out++ = ' ';
    }
    return out;
}

#if defined(QUILL_VECTOR_TARGETS)

// The text of a value in fixed notation and its blank, as putSixDigits lays
// out its six digit characters, by decimal exponent (-4..5), digits before
// the trailing zeros (1..6) and sign: each byte is a digit (its place, 0..5)
// or a character to add.
struct FixedText {
    char byte[16];
    bool isDigit[16];
    int size;  // at most 13: "-0.000123456 "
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

// fixedText as a byte shuffle of the six digit characters and the
// characters to add.
struct FixedLayouts {
    constexpr FixedLayouts() : pattern(), characters(), size() {
        for (int exponent = -4; exponent <= 5; ++exponent) {
            for (int length = 1; length <= 6; ++length) {
                for (int negative = 0; negative <= 1; ++negative) {
                    const int i = at(exponent, length, negative);
                    const FixedText text = fixedText(exponent, length, negative);
                    for (int to = 0; to < 16; ++to) {
                        const bool digit = to < text.size && text.isDigit[to];
                        pattern[i][to] = static_cast<char>(digit ? text.byte[to] : kNoByte);
                        characters[i][to] = digit ? '\0' : text.byte[to];
                    }
                    size[i] = static_cast<unsigned char>(text.size);
                }
            }
        }
    }
    static constexpr int at(int exponent, int length, int negative) { return ((exponent + 4) * 6 + length - 1) * 2 + negative; }
    static constexpr int kCount = 10 * 6 * 2;
    char pattern[kCount][16];
    char characters[kCount][16];
    unsigned char size[kCount];
};
constexpr FixedLayouts kFixedLayouts;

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

// formatFloat of four values at once, up to their digit characters, in the
// four lanes of 256-bit registers; the text of the first `lanes` is then
// laid out one by one, in fixed notation by one byte shuffle each. The steps
// are roundSixDigits's, with one difference: there is no conversion of a
// double to a 64-bit integer, so the fixed-point number is taken from the
// low bits of its sum with 2^52, which rounds to the nearest whole unit
// rather than cutting. That errs by at most half a unit where the cut errs
// by up to one, so the errors stay below the same bound and the same margin
// holds. Zeros, subnormals, infinities, NaNs and values near a tie go to
// formatFloat.
__attribute__((target("avx2"), always_inline)) inline char *formatFourWide(char *out, const RtFloat *four, int lanes) {
    const Decades<6> &decades = kDecades<6>;
    const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i *>(four));
    const __m128i biased = _mm_and_si128(_mm_srli_epi32(bits, 23), _mm_set1_epi32(0xFF));
    const int uncommon = _mm_movemask_ps(_mm_castsi128_ps(
        _mm_or_si128(_mm_cmpeq_epi32(biased, _mm_setzero_si128()), _mm_cmpeq_epi32(biased, _mm_set1_epi32(0xFF)))));
    // Decade tables from binary exponent -149; an uncommon lane's index is
    // kept inside them, and its results ignored.
    const __m128i index = _mm_min_epi32(_mm_add_epi32(biased, _mm_set1_epi32(-127 - Decades<6>::kLowest)),
                                        _mm_set1_epi32(Decades<6>::kCount - 1));
    // Table entries one lane at a time: four loads took half the time of a
    // gather instruction.
    alignas(16) int indices[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(indices), index);
    const auto lanesOf = [&indices](const auto &table) {
        return std::array<decltype(+table[0]), 4>{table[indices[0]], table[indices[1]], table[indices[2]], table[indices[3]]};
    };
    const auto scaleLanes = lanesOf(decades.scale), aboveLanes = lanesOf(decades.scaleAbove);
    const auto exponentLanes = lanesOf(decades.exponent);
    const __m256d scale = _mm256_loadu_pd(scaleLanes.data());
    const __m256d scaleAbove = _mm256_loadu_pd(aboveLanes.data());
    const __m256d magnitude = _mm256_cvtps_pd(_mm_castsi128_ps(_mm_and_si128(bits, _mm_set1_epi32(0x7FFFFFFF))));
    const __m256d scaled = _mm256_mul_pd(magnitude, scale);
    const __m256d scaledAbove = _mm256_mul_pd(magnitude, scaleAbove);
    const __m256d above = _mm256_cmp_pd(scaled, _mm256_set1_pd(1e6), _CMP_GE_OQ);
    const __m256d chosen = _mm256_blendv_pd(scaled, scaledAbove, above);

    // (scaled + 1/2) / 10^4 as a 32.32 fixed-point number, below 2^39.
    const __m256d kTwoToThe52 = _mm256_set1_pd(4503599627370496.0);
    const __m256d sum = _mm256_add_pd(_mm256_mul_pd(_mm256_add_pd(chosen, _mm256_set1_pd(0.5)), _mm256_set1_pd(kToFixed)),
                                      kTwoToThe52);
    const __m256i fixed = _mm256_sub_epi64(_mm256_castpd_si256(sum), _mm256_castpd_si256(kTwoToThe52));

    // The pairs of digits: the integer part, then the integer parts of the
    // fraction times 100 and of that fraction times 100 (the multiplication
    // takes the low 32 bits of each lane, the fraction).
    const __m256i hundred = _mm256_set1_epi64x(100);
    const __m256i first = _mm256_srli_epi64(fixed, 32);
    const __m256i secondFraction = _mm256_mul_epu32(fixed, hundred);
    const __m256i thirdFraction = _mm256_mul_epu32(secondFraction, hundred);
    const __m256i pairs = _mm256_or_si256(
        first, _mm256_or_si256(_mm256_slli_epi64(_mm256_srli_epi64(secondFraction, 32), 16),
                               _mm256_slli_epi64(_mm256_srli_epi64(thirdFraction, 32), 32)));
    // The fraction left within the margin of a whole unit: near a tie.
    const __m256i offset = _mm256_and_si256(_mm256_add_epi64(thirdFraction, _mm256_set1_epi64x(kTieUnits)),
                                            _mm256_set1_epi64x(0xFFFFFFFF));
    const int nearTie = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_set1_epi64x(2 * kTieUnits), offset)));

    // Each 16-bit pair (up to 100) as two characters: tens = pair * 6554 >>
    // 16, exact below 16384. A first pair of 100, the next power of ten,
    // gives ':' as its first character.
    const __m256i tens = _mm256_mulhi_epu16(pairs, _mm256_set1_epi16(6554));
    const __m256i ones = _mm256_sub_epi16(pairs, _mm256_mullo_epi16(tens, _mm256_set1_epi16(10)));
    const __m256i digits = _mm256_or_si256(_mm256_or_si256(tens, _mm256_slli_epi16(ones, 8)),
                                           _mm256_set1_epi64x(static_cast<long long>(kZeroPairs)));
    alignas(32) std::uint64_t words[4];
    _mm256_store_si256(reinterpret_cast<__m256i *>(words), digits);
    // Digits that are '0', eight bits a lane: the length without trailing zeros.
    const auto zeros = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(digits, _mm256_set1_epi8('0'))));
    // Decimal exponents: the table's, one more where the value is above.
    const __m128i aboveFour = _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(_mm256_castpd_si256(above), _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
    const __m128i exponentFour =
        _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(exponentLanes.data())), aboveFour);
    alignas(16) int exponents[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(exponents), exponentFour);

    const int slow = uncommon | nearTie;
    const int negative = _mm_movemask_ps(_mm_castsi128_ps(bits));
#pragma GCC unroll 4
    for (int lane = 0; lane < lanes; ++lane) {
        if (slow >> lane & 1) {
            out = formatFloat(out, four[lane]);
            *out++ = ' ';
            continue;
        }
        const int exponent = exponents[lane];
        const std::uint64_t word = words[lane];
        if (static_cast<unsigned>(exponent + 4) < 10 && static_cast<char>(word) <= '9') {
            const int length = 32 - __builtin_clz(~(zeros >> 8 * lane) & 0x3F);
            const int at = kFixedLayouts.at(exponent, length, negative >> lane & 1);
            const __m128i text = _mm_or_si128(
                _mm_shuffle_epi8(_mm_cvtsi64_si128(static_cast<long long>(word)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i *>(kFixedLayouts.pattern[at]))),
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(kFixedLayouts.characters[at])));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), text);
            out += kFixedLayouts.size[at];
            continue;
        }
        out = putLaneDigits(out, word, exponent, negative >> lane & 1);
    }
    return out;
}

__attribute__((target("avx2"))) char *formatFloatRunWide(char *out, const RtFloat *values, size_t count) {
    const RtFloat *const end = values + count;
    for (; end - values >= 4; values += 4) out = formatFourWide(out, values, 4);
    if (values == end) return out;
    // The last one to three, with ones for the lanes not written.
    RtFloat four[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const auto left = static_cast<size_t>(end - values);
    std::memcpy(four, values, left * sizeof *values);
    return formatFourWide(out, four, static_cast<int>(left));
}

// GCC's 512-bit intrinsics start many results from a deliberately undefined
// register, which its uninitialised-value analysis flags once they are
// inlined.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Where the processor has the 512-bit instructions, eight values at a time
// up to their digit characters, and their text laid out in registers four at
// a time: each value gets a 128-bit slot holding its digit characters and
// the characters its text may add, one byte shuffle lays out the text of all
// four slots, and the bytes in use are compressed together for one store.

// The characters a text adds, in bytes 8..15 of every slot; bytes 0..5 hold
// the digits, bytes 6 and 7 zero.
constexpr char kSlotCharacters[8] = {'-', '.', '0', ' '};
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

// fixedText as a byte shuffle of a slot, zero bytes after the text. Entries
// by an index made of shifts alone, (exponent + 4) << 4 | length << 1 |
// negative; those of lengths 0 and 7 are empty texts.
struct SlotLayouts {
    constexpr SlotLayouts() : pattern() {
        for (int exponent = -4; exponent <= 5; ++exponent) {
            for (int length = 0; length <= 7; ++length) {
                for (int negative = 0; negative <= 1; ++negative) {
                    char *entry = pattern[at(exponent, length, negative)];
                    for (int to = 0; to < 16; ++to) entry[to] = static_cast<char>(kNoByte);
                    if (length < 1 || length > 6) continue;
                    const FixedText text = fixedText(exponent, length, negative);
                    for (int to = 0; to < text.size; ++to)
                        entry[to] = static_cast<char>(text.isDigit[to] ? text.byte[to] : slotIndex(text.byte[to]));
                }
            }
        }
    }
    static constexpr int at(int exponent, int length, int negative) { return (exponent + 4) << 4 | length << 1 | negative; }
    alignas(16) char pattern[10 << 4][16];
};
constexpr SlotLayouts kSlotLayouts;

#define QUILL_AVX512_INLINE __attribute__((target(QUILL_AVX512_TARGET), always_inline)) inline

// The text of four values, lanes `First` to `First + 3` of the eight, laid
// out from `out`; only the first `lanes` are written. `layout` holds each
// value's slot layout as a byte offset into the table (0, the empty text, for
// the slow ones), `slow` the values whose text takes the lanes' layout
// (exponent notation, the next power of ten) or formatFloat (`exact`: zeros,
// subnormals, infinities, NaNs and values near a tie).
template <int First>
QUILL_AVX512_INLINE char *layOutFour(char *out, const RtFloat *eight, int lanes, __m512i digits, __m256i exponents,
                                     const std::uint64_t *layout, unsigned slow, unsigned exact) {
    const __m512i source = _mm512_permutex2var_epi64(
        digits, _mm512_setr_epi64(First, 8, First + 1, 8, First + 2, 8, First + 3, 8),
        _mm512_set1_epi64(static_cast<long long>(slotCharacterWord())));
    const char *table = kSlotLayouts.pattern[0];
    const auto patternOf = [table, layout](int lane) {
        return _mm_load_si128(reinterpret_cast<const __m128i *>(table + layout[First + lane]));
    };
    __m512i pattern = _mm512_castsi128_si512(patternOf(0));
    pattern = _mm512_inserti32x4(pattern, patternOf(1), 1);
    pattern = _mm512_inserti32x4(pattern, patternOf(2), 2);
    pattern = _mm512_inserti32x4(pattern, patternOf(3), 3);
    const __m512i text = _mm512_shuffle_epi8(source, pattern);
    // Each text is printing characters followed by zero bytes.
    std::uint64_t used = _mm512_test_epi8_mask(text, text);
    if (lanes < 4) used &= (std::uint64_t{1} << 16 * lanes) - 1;
    if (slow == 0) {
        // The compression into a register, then a plain store: the form that
        // stores to memory is slow on some processors. The store reaches at
        // most 64 bytes past `out`, within the kMaxNumberText bytes of room
        // after the longest texts of the values not yet written.
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(used, text));
        return out + __builtin_popcountll(used);
    }
    alignas(64) char slots[4][16];
    alignas(64) std::uint64_t words[8];
    alignas(32) int exponent[8];
    _mm512_store_si512(slots, text);
    _mm512_store_si512(words, digits);
    _mm256_store_si256(reinterpret_cast<__m256i *>(exponent), exponents);
    for (int lane = 0; lane < lanes; ++lane) {
        if ((slow >> lane & 1) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_load_si128(reinterpret_cast<const __m128i *>(slots[lane])));
            out += __builtin_popcountll(used >> 16 * lane & 0xFFFF);
        } else if ((exact >> lane & 1) != 0) {
            out = formatFloat(out, eight[First + lane]);
            *out++ = ' ';
        } else {
            out = putLaneDigits(out, words[First + lane], exponent[First + lane], std::signbit(eight[First + lane]));
        }
    }
    return out;
}

// formatFourWide's steps for eight values (its first `lanes` written), with
// the conversion to a 64-bit integer that AVX2 lacks: the cut toward zero
// whatever the rounding mode, as roundSixDigits's conversion cuts, so its
// bound on the errors and its margin hold as they are.
QUILL_AVX512_INLINE char *formatEightWide(char *out, const RtFloat *eight, int lanes) {
    const Decades<6> &decades = kDecades<6>;
    // Lanes past the run load as ones.
    const __m256i bits = _mm256_mask_loadu_epi32(_mm256_set1_epi32(0x3F800000), static_cast<__mmask8>((1u << lanes) - 1), eight);
    const __m256i biased = _mm256_and_si256(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(0xFF));
    // Biased exponents 0 and 0xFF: one below is 0xFE or more, as unsigned.
    const __mmask8 uncommon =
        _mm256_cmpge_epu32_mask(_mm256_sub_epi32(biased, _mm256_set1_epi32(1)), _mm256_set1_epi32(0xFE));
    const __m256i index = _mm256_min_epi32(_mm256_add_epi32(biased, _mm256_set1_epi32(-127 - Decades<6>::kLowest)),
                                           _mm256_set1_epi32(Decades<6>::kCount - 1));
    // Table entries by plain loads: with gather instructions the runs took
    // about 40 % longer.
    alignas(32) int indices[8];
    _mm256_store_si256(reinterpret_cast<__m256i *>(indices), index);
    alignas(64) double scales[8], scalesAbove[8];
    alignas(32) int exponents[8];
    for (int lane = 0; lane < 8; ++lane) {
        scales[lane] = decades.scale[indices[lane]];
        scalesAbove[lane] = decades.scaleAbove[indices[lane]];
        exponents[lane] = decades.exponent[indices[lane]];
    }
    const __m512d scale = _mm512_load_pd(scales);
    const __m512d scaleAbove = _mm512_load_pd(scalesAbove);
    const __m256i tableExponent = _mm256_load_si256(reinterpret_cast<const __m256i *>(exponents));
    const __m512d magnitude = _mm512_cvtps_pd(_mm256_castsi256_ps(_mm256_and_si256(bits, _mm256_set1_epi32(0x7FFFFFFF))));
    const __m512d scaled = _mm512_mul_pd(magnitude, scale);
    const __m512d scaledAbove = _mm512_mul_pd(magnitude, scaleAbove);
    const __mmask8 above = _mm512_cmp_pd_mask(scaled, _mm512_set1_pd(1e6), _CMP_GE_OQ);
    const __m512d chosen = _mm512_mask_blend_pd(above, scaled, scaledAbove);
    const __m512i fixed = _mm512_cvttpd_epu64(_mm512_mul_pd(_mm512_add_pd(chosen, _mm512_set1_pd(0.5)), _mm512_set1_pd(kToFixed)));

    const __m512i hundred = _mm512_set1_epi64(100);
    const __m512i first = _mm512_srli_epi64(fixed, 32);
    const __m512i secondFraction = _mm512_mul_epu32(fixed, hundred);
    const __m512i thirdFraction = _mm512_mul_epu32(secondFraction, hundred);
    constexpr int kOr = 0xFE;  // the three-way logic of a | b | c
    const __m512i pairs = _mm512_ternarylogic_epi64(first, _mm512_slli_epi64(_mm512_srli_epi64(secondFraction, 32), 16),
                                                    _mm512_slli_epi64(_mm512_srli_epi64(thirdFraction, 32), 32), kOr);
    const __mmask8 nearTie = _mm512_cmplt_epu64_mask(
        _mm512_and_si512(_mm512_add_epi64(thirdFraction, _mm512_set1_epi64(kTieUnits)), _mm512_set1_epi64(0xFFFFFFFF)),
        _mm512_set1_epi64(2 * kTieUnits));
    const __m512i tens = _mm512_mulhi_epu16(pairs, _mm512_set1_epi16(6554));
    const __m512i ones = _mm512_sub_epi16(pairs, _mm512_mullo_epi16(tens, _mm512_set1_epi16(10)));
    const __m512i digits = _mm512_ternarylogic_epi64(tens, _mm512_slli_epi16(ones, 8),
                                                     _mm512_set1_epi64(static_cast<long long>(kZeroPairs)), kOr);
    const __mmask8 nextPower = _mm512_cmpeq_epi64_mask(first, _mm512_set1_epi64(100));
    const __m256i exponent = _mm256_mask_add_epi32(tableExponent, above, tableExponent, _mm256_set1_epi32(1));
    const __m256i exponentFrom = _mm256_add_epi32(exponent, _mm256_set1_epi32(4));  // fixed notation: 0..9
    const __mmask8 fixedNotation = _mm256_cmplt_epu32_mask(exponentFrom, _mm256_set1_epi32(10));
    const __mmask8 exact = uncommon | nearTie;
    const auto slow = static_cast<unsigned>(exact | nextPower | static_cast<__mmask8>(~fixedNotation));

    // Digits before the trailing zeros, whose bytes are zero once '0' is
    // taken off; the first digit of a value not slow is never '0'.
    const __m512i length = _mm512_sub_epi64(
        _mm512_set1_epi64(6),
        _mm512_srli_epi64(_mm512_lzcnt_epi64(_mm512_slli_epi64(_mm512_xor_si512(digits, _mm512_set1_epi64(static_cast<long long>(kZeroPairs))), 16)), 3));
    const __m512i negative = _mm512_srli_epi64(_mm512_cvtepu32_epi64(bits), 31);
    // SlotLayouts::at times 16, the size of an entry.
    const __m512i at = _mm512_ternarylogic_epi64(_mm512_slli_epi64(_mm512_cvtepi32_epi64(exponentFrom), 8),
                                                 _mm512_slli_epi64(length, 5), _mm512_slli_epi64(negative, 4), kOr);
    alignas(64) std::uint64_t layout[8];
    _mm512_store_si512(layout, _mm512_maskz_mov_epi64(static_cast<__mmask8>(~slow), at));

    out = layOutFour<0>(out, eight, lanes < 4 ? lanes : 4, digits, exponent, layout, slow & 0xF, exact & 0xF);
    if (lanes > 4) out = layOutFour<4>(out, eight, lanes - 4, digits, exponent, layout, slow >> 4, exact >> 4);
    return out;
}

__attribute__((target(QUILL_AVX512_TARGET))) char *formatFloatRunEightWide(char *out, const RtFloat *values, size_t count) {
    const RtFloat *const end = values + count;
    for (; end - values >= 8; values += 8) out = formatEightWide(out, values, 8);
    if (values == end) return out;
    return formatEightWide(out, values, static_cast<int>(end - values));
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif

}  // namespace

char *formatFloatRun(char *out, const RtFloat *values, size_t count) {
#if defined(QUILL_VECTOR_TARGETS)
    // Fewer than four cost more in the wide paths' setting up than they gain.
    if (count >= 4 && hasAvx512()) return formatFloatRunEightWide(out, values, count);
    if (count >= 4 && hasAvx2()) return formatFloatRunWide(out, values, count);
#endif
    return formatRunOneByOne<formatFloat>(out, values, count);
}

// Among the decimals that read back as the float, those with the fewest
// digits, and of those the one nearest the float. Scaled to nine digits
// before the point, the float is `scaled`, and the decimals that read back
// are the integers from `lowest` to `highest`, those within half the gap to
// the neighbouring floats. Where the interval holds a multiple of 10^k, the
// multiple nearest the float is one of them, so for each k one candidate is
// tried. The scaled values are trusted where they lie clear of an integer,
// and of a tie between two candidates, by more than the scaling error; the
// rare rest, the powers of two, whose gap below is narrower than the one
// above, and the subnormals take the library's exact path.
char *formatShortest(char *out, RtFloat value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint32_t magnitudeBits = bits & 0x7FFFFFFF;
    if (magnitudeBits >= 0x7F800000) return formatNonFinite(out, value);
    *out = '-';
    out += bits >> 31;
    float narrow;
    std::memcpy(&narrow, &magnitudeBits, sizeof narrow);

    // Whole numbers below 10^6 are exact, and shortest, as integers; this
    // takes in zero.
    if (narrow < 1e6f) {
        const auto whole = static_cast<unsigned>(narrow);
        if (static_cast<float>(whole) == narrow) return putInteger(out, whole);
    }

    const unsigned biased = magnitudeBits >> 23;
    const std::uint32_t fractionBits = magnitudeBits & 0x7FFFFF;
    if (biased == 0 || fractionBits == 0) return putShortestExactly(out, narrow);
    const std::uint64_t significand = fractionBits | 0x800000;

    // The float and half the gap, scaled; a binade that reaches past the next
    // power of ten takes the factor of the next decade there.
    const auto scaleBy = [significand](const ShortestScale &scale) {
        using Wide = unsigned __int128;
        return static_cast<std::uint64_t>(static_cast<Wide>(significand << 39) * scale.factor >> 64);
    };
    ShortestScale scale = kShortestScales.below[biased];
    std::uint64_t scaled = scaleBy(scale);
    const bool isAbove = scaled >> scale.pointBits >= 1000000000;
    if (isAbove) {
        scale = kShortestScales.above[biased];
        scaled = scaleBy(scale);
    }
    const std::uint64_t halfGap = scale.factor >> 26;
    const std::uint64_t low = scaled - halfGap;
    const std::uint64_t high = scaled + halfGap;
    const int fractionShift = 64 - scale.pointBits;
    const std::uint64_t fraction = scaled << fractionShift;
    if (nearInteger(low << fractionShift) || nearInteger(high << fractionShift) || nearInteger(fraction) ||
        nearInteger(fraction - (std::uint64_t{1} << 63)))
        return putShortestExactly(out, narrow);
    const auto floor = static_cast<unsigned>(scaled >> scale.pointBits);
    const auto lowest = static_cast<unsigned>(low >> scale.pointBits) + 1;
    const auto highest = static_cast<unsigned>(high >> scale.pointBits);

    // The nearest multiple of 10^k and whether it reads back, for up to three
    // trailing digits at once; more only where all three go. Each holds
    // where the one before does.
    auto within = [&](unsigned candidate) { return candidate - lowest <= highest - lowest; };
    const unsigned tens = (floor + 5) / 10 * 10;
    const unsigned hundreds = (floor + 50) / 100 * 100;
    const unsigned thousands = (floor + 500) / 1000 * 1000;
    const bool toTens = within(tens), toHundreds = within(hundreds), toThousands = within(thousands);
    int dropped = toTens + toHundreds + toThousands;
    // Selections, not branches: how many digits go is unpredictable.
    unsigned digits = toTens ? tens : floor + static_cast<unsigned>(fraction >> 63);
    digits = toHundreds ? hundreds : digits;
    digits = toThousands ? thousands : digits;
    if (dropped == 3) {
        for (int k = 4; k <= 9; ++k) {
            const unsigned power = kWholePowersOfTen[k];
            const unsigned candidate = (floor + power / 2) / power * power;
            if (!within(candidate)) break;
            digits = candidate;
            dropped = k;
        }
    }

    // Ten digits only for 10^9 itself: the next decade.
    int exponent = kShortestScales.exponent[biased] + isAbove;
    int count = 9 - dropped;
    if (digits >= 1000000000) {
        digits = 100000000;
        count = 1;
        ++exponent;
    }
    return putNineDigits(out, digits, count, exponent, shortestIsFixed(count, exponent));
}

char *formatInteger(char *out, long value) {
    auto magnitude = static_cast<unsigned long>(value);
    if (value < 0) {
        *out++ = '-';
        magnitude = 0 - magnitude;
    }
    if (magnitude < 100000000) return putInteger(out, static_cast<unsigned>(magnitude));
    return std::to_chars(out, out + kMaxNumberText - 1, magnitude).ptr;
}

namespace {

char *formatIntegersOneByOne(char *out, const RtInt *values, size_t count, RtInt &largest) {
    for (const RtInt *end = values + count; values != end; ++values) {
        largest = *values > largest ? *values : largest;
        out = formatInteger(out, *values);
        *out++ = ' ';
    }
    return out;
}

#if defined(QUILL_VECTOR_TARGETS)

__attribute__((target(QUILL_AVX512_TARGET))) inline __m512i lanes(std::uint64_t value) { return _mm512_set1_epi64(static_cast<long long>(value)); }

// Eight values at a time, each in a 64-bit lane: the digits as eightDigits
// makes them, the leading zero digits shifted out, the blank put after the
// last digit, and the lanes' text squeezed together by one byte compress.
// Values from 0 to 10^7 - 1 only, so that every lane has a leading zero for
// the blank's byte; a group with any other value goes one by one. The whole
// 64-byte store stays in the room: kMaxNumberText beyond the longest text of
// the values still to come. (The pragma: as for the float runs above.)
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target(QUILL_AVX512_TARGET))) char *formatIntegerRunWide(char *out, const RtInt *values, size_t count, RtInt &largest) {
    __m256i highest = _mm256_set1_epi32(largest);
    const RtInt *const end = values + count;
    for (; end - values >= 8; values += 8) {
        const __m256i group = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(values));
        highest = _mm256_max_epi32(highest, group);
        // Negative values compare as large unsigned ones.
        if (_mm256_cmplt_epu32_mask(group, _mm256_set1_epi32(10000000)) != 0xFF) {
            RtInt ignored = -1;
            out = formatIntegersOneByOne(out, values, 8, ignored);
            continue;
        }
        __m512i word = _mm512_cvtepu32_epi64(group);
        const __m512i thousands = _mm512_srli_epi64(_mm512_mul_epu32(word, lanes(0xD1B71759)), 45);  // value / 10000
        word = _mm512_or_si512(thousands, _mm512_slli_epi64(_mm512_sub_epi64(word, _mm512_mul_epu32(thousands, lanes(10000))), 32));
        __m512i high = _mm512_and_si512(_mm512_srli_epi64(_mm512_mullo_epi64(word, lanes(10486)), 20), lanes(0x0000007F0000007F));
        word = _mm512_or_si512(high, _mm512_slli_epi64(_mm512_sub_epi64(word, _mm512_mullo_epi64(high, lanes(100))), 16));
        high = _mm512_and_si512(_mm512_srli_epi64(_mm512_mullo_epi64(word, lanes(103)), 10), lanes(0x000F000F000F000F));
        word = _mm512_or_si512(high, _mm512_slli_epi64(_mm512_sub_epi64(word, _mm512_mullo_epi64(high, lanes(10))), 8));
        // Leading zero digits are the zero bytes at the bottom (the last digit
        // always stays): their bit count is that of the lowest set bit.
        const __m512i present = _mm512_or_si512(word, lanes(std::uint64_t{1} << 56));
        const __m512i lowestBit = _mm512_and_si512(present, _mm512_sub_epi64(_mm512_setzero_si512(), present));
        const __m512i leadingBits = _mm512_and_si512(_mm512_sub_epi64(lanes(63), _mm512_lzcnt_epi64(lowestBit)), lanes(~std::uint64_t{7}));
        const __m512i digits = _mm512_srlv_epi64(_mm512_or_si512(word, lanes(kZeroDigits)), leadingBits);
        const __m512i blank = _mm512_sllv_epi64(lanes(' '), _mm512_sub_epi64(lanes(64), leadingBits));
        const __m512i text = _mm512_or_si512(digits, blank);
        // Digits and blank are the lanes' only bytes that are not zero.
        const __mmask64 used = _mm512_test_epi8_mask(text, text);
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(used, text));
        out += __builtin_popcountll(used);
    }
    alignas(32) RtInt lanesHighest[8];
    _mm256_store_si256(reinterpret_cast<__m256i *>(lanesHighest), highest);
    for (RtInt value : lanesHighest) largest = value > largest ? value : largest;
    return formatIntegersOneByOne(out, values, static_cast<size_t>(end - values), largest);
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif

}  // namespace

char *formatIntegerRun(char *out, const RtInt *values, size_t count, RtInt &largest) {
#if defined(QUILL_VECTOR_TARGETS)
    if (count >= 8 && hasAvx512()) return formatIntegerRunWide(out, values, count, largest);
#endif
    return formatIntegersOneByOne(out, values, count, largest);
}

char *formatFixed(char *out, RtFloat value) {
    const double wide = value;
    if (!std::isfinite(wide)) return formatNonFinite(out, wide);
    return std::to_chars(out, out + kMaxNumberText, wide, std::chars_format::fixed, 6).ptr;
}

// Precision 6 writes "%f" where the stream format asks for it, as it always
// has; the others write every float alike.
const FloatText &floatText(int precision) {
    static constexpr FloatText kTexts[kMaxPrecision + 1] = {
        {formatShortest, formatShortest, formatRunOneByOne<formatShortest>, kMaxAnyFloatText},
        {formatPrecise<1>, formatPrecise<1>, formatRunOneByOne<formatPrecise<1>>, 7},
        {formatPrecise<2>, formatPrecise<2>, formatRunOneByOne<formatPrecise<2>>, 8},
        {formatPrecise<3>, formatPrecise<3>, formatRunOneByOne<formatPrecise<3>>, 9},
        {formatPrecise<4>, formatPrecise<4>, formatRunOneByOne<formatPrecise<4>>, 10},
        {formatPrecise<5>, formatPrecise<5>, formatRunOneByOne<formatPrecise<5>>, 11},
        {formatFloat, formatFixed, formatFloatRun, kMaxFloatText},
        {formatPrecise<7>, formatPrecise<7>, formatRunOneByOne<formatPrecise<7>>, 13},
        {formatPrecise<8>, formatPrecise<8>, formatRunOneByOne<formatPrecise<8>>, 14},
        {formatPrecise<9>, formatPrecise<9>, formatRunOneByOne<formatPrecise<9>>, 15},
    };
    return kTexts[precision];
}

}  // namespace quill
