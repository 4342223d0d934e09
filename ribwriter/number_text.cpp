#include "ribwriter/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// The six digits of `value` (below 10^6), leading zeros included, in bytes
// 0..5; bytes 6 and 7 are zero. (Three independent table look-ups beat the
// longer dependency chain of the eight-digit split below.)
inline std::uint64_t sixDigits(unsigned value) {
    return pairWord(value / 10000) | pairWord(value / 100 % 100) << 16 | pairWord(value % 100) << 32;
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
    const int leading = __builtin_ctzll((digits ^ kZeroDigits) | std::uint64_t{1} << 56) / 8;
    storeWord(out, digits >> (8 * leading));
    return out + 8 - leading;
}

// Powers of ten as the nearest doubles, 10^kLowestPower .. 10^kHighestPower:
// the factors that bring the leading six digits of any float in front of the
// point.
constexpr int kLowestPower = -34;
constexpr int kHighestPower = 50;
constexpr double kPowersOfTen[kHighestPower - kLowestPower + 1] = {
    1e-34, 1e-33, 1e-32, 1e-31, 1e-30, 1e-29, 1e-28, 1e-27, 1e-26, 1e-25, 1e-24, 1e-23,
    1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11,
    1e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1,
    1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13,
    1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23, 1e24, 1e25,
    1e26, 1e27, 1e28, 1e29, 1e30, 1e31, 1e32, 1e33, 1e34, 1e35, 1e36, 1e37,
    1e38, 1e39, 1e40, 1e41, 1e42, 1e43, 1e44, 1e45, 1e46, 1e47, 1e48, 1e49,
    1e50};

constexpr double powerOfTen(int exponent) { return kPowersOfTen[exponent - kLowestPower]; }

// Per binary exponent e of a float (as a double, -149..127): the decade
// floor(e * log10(2)), which is floor(log10(x)) or one below it for every x
// in [2^e, 2^(e+1)), and the factors that scale x to six digits before the
// point in either case.
struct Decades {
    static constexpr int kLowest = -149;
    static constexpr int kCount = 127 - kLowest + 1;
    constexpr Decades() : exponent(), scale(), scaleAbove() {
        for (int i = 0; i < kCount; ++i) {
            const int e = i + kLowest;
            exponent[i] = (e * 78913) >> 18;
            scale[i] = powerOfTen(5 - exponent[i]);
            scaleAbove[i] = powerOfTen(4 - exponent[i]);
        }
    }
    int exponent[kCount];
    double scale[kCount];
    double scaleAbove[kCount];
};
constexpr Decades kDecades;

// A float scaled by a table power of ten carries two roundings of a double,
// a relative error below 2.3e-16: under 2.3e-10 on a value below 2 * 10^6.
// Any fraction farther than the margin from one half therefore rounds the
// same way as the exact value would.
constexpr double kTieMargin = 1e-8;

// "%g" text of the six-digit significand `value` (10^5 <= value < 10^6)
// times 10^(exponent - 5): fixed notation for exponents -4..5, otherwise
// d.ddddde±XX; trailing zeros and a bare point dropped. Branches only on the
// notation, which neighbouring values of real data mostly share.
char *putSignificand(char *out, unsigned value, int exponent) {
    const std::uint64_t digits = sixDigits(value);
    // Trailing '0' digits are zero bytes at the top once '0' is taken off
    // (the first digit is not '0', so some byte stays).
    const int length = 6 - __builtin_clzll((digits ^ (kZeroDigits >> 16)) << 16) / 8;
    if (static_cast<unsigned>(exponent + 4) < 10) {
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

}  // namespace

unsigned long nonFiniteFormatted = 0;

char *formatFloat(char *out, RtFloat value) {
    const double wide = value;
    if (!std::isfinite(wide)) return formatNonFinite(out, wide);
    *out = '-';
    out += std::signbit(wide);
    const double magnitude = std::fabs(wide);

    // Whole numbers below 10^6 print as integers; this takes in zero.
    if (magnitude < 1e6) {
        const auto whole = static_cast<unsigned>(magnitude);
        if (whole == magnitude) return putInteger(out, whole);
    }

    // The decade, from the binary exponent. Should rounding put a value next
    // to a power of ten in the wrong decade, its scaled value lands a hair
    // from 10^5 or 10^6 and rounds to the same digits either way.
    std::uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int index = static_cast<int>(bits >> 52) - 1023 - Decades::kLowest;
    const double scaled = magnitude * kDecades.scale[index];
    const double scaledAbove = magnitude * kDecades.scaleAbove[index];
    const bool above = scaled >= 1e6;
    int exponent = kDecades.exponent[index] + above;

    // In [10^5, 10^6] up to the scaling error. Adding one half rounds only
    // where the sum crosses a power of two, and then by under 2^-35.
    const double rounded = (above ? scaledAbove : scaled) + 0.5;
    auto digits = static_cast<unsigned>(rounded);
    if (std::fabs(rounded - digits - 0.5) > 0.5 - kTieMargin) {
        // Too close to a tie to trust the scaled value: round the exact value.
        return std::to_chars(out, out + kMaxNumberText - 1, magnitude,
                             std::chars_format::general, 6)
            .ptr;
    }
    if (digits >= 1000000) {  // rounded up to the next power of ten
        digits = 100000;
        ++exponent;
    }
    return putSignificand(out, digits, exponent);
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

char *formatFixed(char *out, RtFloat value) {
    const double wide = value;
    if (!std::isfinite(wide)) return formatNonFinite(out, wide);
    return std::to_chars(out, out + kMaxNumberText, wide, std::chars_format::fixed, 6).ptr;
}

}  // namespace quill
