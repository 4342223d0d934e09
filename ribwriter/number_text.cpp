#include "number_text.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace quill {

namespace {

// printf writes infinities and NaNs as "inf" and "nan" with their sign.
char *formatNonFinite(char *out, double value) {
    if (std::signbit(value)) *out++ = '-';
    const char *word = std::isnan(value) ? "nan" : "inf";
    std::memcpy(out, word, 3);
    return out + 3;
}

constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline void putPair(char *out, unsigned value) { std::memcpy(out, kDigitPairs + 2 * value, 2); }

// Powers of ten as the nearest doubles, 10^kLowestPower .. 10^kHighestPower:
// enough to bring any float's leading six digits in front of the point.
constexpr int kLowestPower = -34;
constexpr int kHighestPower = 50;
constexpr double kPowersOfTen[kHighestPower - kLowestPower + 1] = {
    1e-34, 1e-33, 1e-32, 1e-31, 1e-30, 1e-29, 1e-28, 1e-27, 1e-26, 1e-25, 1e-24, 1e-23,
    1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11,
    1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,
    1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,
    1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22,  1e23,  1e24,  1e25,
    1e26,  1e27,  1e28,  1e29,  1e30,  1e31,  1e32,  1e33,  1e34,  1e35,  1e36,  1e37,
    1e38,  1e39,  1e40,  1e41,  1e42,  1e43,  1e44,  1e45,  1e46,  1e47,  1e48,  1e49,
    1e50};

inline double powerOfTen(int exponent) { return kPowersOfTen[exponent - kLowestPower]; }

// A float scaled by a table power of ten carries two roundings of a double,
// a relative error below 2.3e-16: under 2.3e-10 on a value below 10^6. Any
// fraction farther than this from one half therefore rounds the same way as
// the exact value would.
constexpr double kTieMargin = 1e-8;

// The six digits of `value` (below 10^6) in text[0..6), '0' padded to 16
// bytes so that the writers below may copy fixed-size blocks.
struct SixDigits {
    explicit SixDigits(unsigned value) {
        std::memcpy(text + 8, "00000000", 8);
        putPair(text, value / 10000);
        putPair(text + 2, value / 100 % 100);
        putPair(text + 4, value % 100);
        std::memcpy(text + 6, "00", 2);
    }
    char text[16];
};

// Up to six digits of an integer below 10^6. Every store below is of a fixed
// size (cheap, unlike copies of a computed length); they may reach 16 bytes
// past `out`, within the room the caller gives.
char *putSmallInteger(char *out, unsigned value) {
    const SixDigits digits(value);
    const int length = value >= 100000 ? 6 : value >= 10000 ? 5 : value >= 1000 ? 4
                     : value >= 100 ? 3 : value >= 10 ? 2 : 1;
    std::memcpy(out, digits.text + 6 - length, 8);
    return out + length;
}

// "%g" text of the six-digit significand `value` (10^5 <= value < 10^6)
// times 10^(exponent - 5): fixed notation for exponents -4..5, otherwise
// d.ddddde±XX; trailing zeros and a bare point dropped.
char *putSignificand(char *out, unsigned value, int exponent) {
    const SixDigits digits(value);
    const char *text = digits.text;
    int length = 6;
    while (text[length - 1] == '0') --length;  // text[0] is not '0'
    if (exponent >= 0 && exponent < 6) {
        const int whole = exponent + 1;
        std::memcpy(out, text, 8);
        if (length <= whole) return out + whole;
        out[whole] = '.';
        std::memcpy(out + whole + 1, text + whole, 8);
        return out + length + 1;
    }
    if (exponent < 0 && exponent >= -4) {
        std::memcpy(out, "0.000000", 8);
        out += 1 - exponent;
        std::memcpy(out, text, 8);
        return out + length;
    }
    out[0] = text[0];
    out[1] = '.';
    std::memcpy(out + 2, text + 1, 8);
    out += length > 1 ? length + 1 : 1;
    out[0] = 'e';
    out[1] = exponent < 0 ? '-' : '+';
    putPair(out + 2, static_cast<unsigned>(exponent < 0 ? -exponent : exponent));  // |exponent| <= 45
    return out + 4;
}

}  // namespace

char *formatFloat(char *out, RtFloat value) {
    const double wide = value;
    if (!std::isfinite(wide)) return formatNonFinite(out, wide);
    if (std::signbit(wide)) *out++ = '-';
    const double magnitude = std::fabs(wide);

    // Whole numbers below 10^6 print as integers; this takes in zero.
    if (magnitude < 1e6) {
        const auto whole = static_cast<unsigned>(magnitude);
        if (whole == magnitude) return putSmallInteger(out, whole);
    }

    // The decimal exponent from the binary one: floor(e * log10(2)) is exact
    // for these exponents and is at most one below floor(log10(magnitude)).
    std::uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int binaryExponent = static_cast<int>(bits >> 52) - 1023;
    int exponent = (binaryExponent * 78913) >> 18;

    // magnitude / 10^exponent lies in [1, 20): scaled, [10^5, 2*10^6).
    double scaled = magnitude * powerOfTen(5 - exponent);
    if (scaled >= 1e6) {
        ++exponent;
        scaled = magnitude * powerOfTen(5 - exponent);
    }
    auto digits = static_cast<unsigned>(scaled);
    const double fraction = scaled - digits;
    if (std::fabs(fraction - 0.5) < kTieMargin) {
        // Too close to a tie to trust the scaled value: round the exact value.
        return std::to_chars(out, out + kMaxNumberText - 1, magnitude,
                             std::chars_format::general, 6).ptr;
    }
    if (fraction > 0.5) ++digits;
    if (digits >= 1000000) {  // rounded up to the next power of ten
        digits = 100000;
        ++exponent;
    }
    return putSignificand(out, digits, exponent);
}

char *formatFixed(char *out, RtFloat value) {
    const double wide = value;
    if (!std::isfinite(wide)) return formatNonFinite(out, wide);
    return std::to_chars(out, out + kMaxNumberText, wide, std::chars_format::fixed, 6).ptr;
}

}  // namespace quill
