// The writer's number text against printf in the C locale: "%g" on tens of
// millions of float bit patterns and on the values where a formatter goes
// wrong (exponent switches, carries into the next decade, exact ties,
// non-finite values); "%f" on random samples; "%ld" on every length.

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ribwriter/number_text.h"
#include "test_support.h"

namespace quill {
namespace {

float fromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Random bit patterns to check; QUILL_FLOAT_SAMPLES overrides the default
// (sanitizer builds run fewer).
std::uint64_t sampleCount() {
    const char *text = std::getenv("QUILL_FLOAT_SAMPLES");
    if (text != nullptr && *text != '\0') return std::strtoull(text, nullptr, 10);
    return 20000000;
}

// Compares one formatter with one printf conversion over many values and
// keeps the first few differences for the failure message.
class Comparison {
public:
    Comparison(char *(*format)(char *, RtFloat), const char *conversion)
        : format_(format), conversion_(conversion) {}

    void check(float value) {
        char ours[kMaxNumberText + 1];
        char *end = format_(ours, value);
        ASSERT_LT(end - ours, kMaxNumberText);
        *end = '\0';
        char theirs[kMaxNumberText];
        std::snprintf(theirs, sizeof theirs, conversion_, static_cast<double>(value));
        ++checked_;
        if (std::strcmp(ours, theirs) == 0) return;
        if (++mismatches_ <= 10) {
            char line[160];
            std::snprintf(line, sizeof line, "  0x%08x: \"%s\", printf \"%s\"\n",
                          static_cast<unsigned>(bitsOf(value)), ours, theirs);
            examples_ += line;
        }
    }
    // Every float from `low` up to `high` (same sign), both included.
    void checkRun(float low, float high) {
        for (std::uint32_t bits = bitsOf(low); bits <= bitsOf(high); ++bits) check(fromBits(bits));
    }
    // `value` and `radius` floats on either side of it.
    void checkAround(float value, std::uint32_t radius) {
        const std::uint32_t bits = bitsOf(value);
        for (std::uint32_t b = bits - radius; b <= bits + radius; ++b) check(fromBits(b));
    }

    void expectNoMismatch() const {
        EXPECT_GT(checked_, 0u);
        EXPECT_EQ(mismatches_, 0u) << mismatches_ << " of " << checked_ << " values differ from "
                                   << conversion_ << ":\n"
                                   << examples_;
    }

private:
    char *(*format_)(char *, RtFloat);
    const char *conversion_;
    std::uint64_t checked_ = 0;
    std::uint64_t mismatches_ = 0;
    std::string examples_;
};

TEST(FloatText, EdgeCasesMatchPrintf) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float cases[] = {
        0.0f,
        -0.0f,
        kInf,
        -kInf,
        std::numeric_limits<float>::quiet_NaN(),
        -std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::signaling_NaN(),
        fromBits(0x7fc12345),
        fromBits(0xffc00001),
        fromBits(0x7f800001),
        fromBits(0xff800001),
        std::numeric_limits<float>::denorm_min(),
        -std::numeric_limits<float>::denorm_min(),
        fromBits(0x007fffff),
        std::numeric_limits<float>::min(),
        std::numeric_limits<float>::max(),
        -std::numeric_limits<float>::max(),
        std::numeric_limits<float>::epsilon(),
        1.0f,
        -1.0f,
        0.5f,
        1.0f / 3.0f,
        2.0f / 3.0f,
        0.1f,
        0.2f,
        0.3f,
        1e-4f,
        9.99999e-5f,
        9.999995e-5f,
        1e-5f,
        123456.5f,
        123457.5f,
        999999.0f,
        999999.5f,
        999999.4f,
        1e6f,
        1e6f + 1,
        -1e6f,
        1234565.0f,
        1234575.0f,
        9999995.0f,
        16777215.0f,
        16777216.0f,
        3.0e38f,
        1e38f,
        10000.25f,
        10000.75f,
        4294967296.0f,
        -123.456f,
        65504.0f,
        1.17549e-38f,
    };
    Comparison comparison(formatFloat, "%g");
    for (float value : cases) comparison.check(value);
    comparison.expectNoMismatch();
}

TEST(FloatText, RandomBitPatternsMatchPrintf) {
    std::mt19937 random(20240604);
    Comparison comparison(formatFloat, "%g");
    const std::uint64_t samples = sampleCount();
    for (std::uint64_t i = 0; i < samples; ++i) comparison.check(fromBits(random()));
    comparison.expectNoMismatch();
}

// Where the decade changes: the floats nearest each power of ten, and those
// that round up to one at six digits (9.999995 * 10^k), with their neighbours.
TEST(FloatText, DecadeBoundariesMatchPrintf) {
    Comparison comparison(formatFloat, "%g");
    for (int exponent = -45; exponent <= 38; ++exponent) {
        for (double boundary : {std::pow(10.0, exponent), 9.999995 * std::pow(10.0, exponent - 1)}) {
            const auto value = static_cast<float>(boundary);
            if (value <= 0.0f || std::isinf(value) || bitsOf(value) < 4096) continue;
            comparison.checkAround(value, 4096);
            comparison.checkAround(-value, 64);
        }
    }
    comparison.expectNoMismatch();
}

// Whole numbers (written as integers below 10^6) with the floats next to them,
// and every float around the switch to exponent form at 10^6.
TEST(FloatText, IntegersAndTheirNeighboursMatchPrintf) {
    Comparison comparison(formatFloat, "%g");
    for (std::uint32_t n = 1; n <= (1u << 20); ++n) comparison.checkAround(static_cast<float>(n), 1);
    comparison.checkRun(999000.0f, 1001000.0f);
    comparison.checkRun(16777200.0f, 16777300.0f);
    comparison.expectNoMismatch();
}

// Floats exactly halfway between two six-digit decimals, which printf rounds
// to even, with the floats on either side. For a tie at 10^(5-k) <= f <
// 10^(6-k), 2 * f * 10^k is odd: f = m / 2^(k+1) with m odd (k >= 0), or an
// odd multiple of 5 * 10^(-k-1) (k < 0).
TEST(FloatText, ExactTiesMatchPrintf) {
    Comparison comparison(formatFloat, "%g");
    std::uint64_t ties = 0;
    for (int k = -3; k <= 12; ++k) {
        const double low = std::pow(10.0, 5 - k);
        const double high = std::pow(10.0, 6 - k);
        if (k >= 0) {
            const double step = std::ldexp(1.0, -(k + 1));
            for (double m = std::ceil(low / step); m * step < high; ++m) {
                if (std::fmod(m, 2.0) == 0.0) continue;
                const double tie = m * step;
                if (static_cast<double>(static_cast<float>(tie)) != tie) continue;
                comparison.checkAround(static_cast<float>(tie), 1);
                ++ties;
            }
        } else {
            const double unit = 5.0 * std::pow(10.0, -k - 1);
            for (double m = std::ceil(low / unit); m * unit < high; ++m) {
                if (std::fmod(m, 2.0) == 0.0) continue;
                const double tie = m * unit;
                if (static_cast<double>(static_cast<float>(tie)) != tie) continue;
                comparison.checkAround(static_cast<float>(tie), 1);
                ++ties;
            }
        }
    }
    EXPECT_GT(ties, 2000000u);
    comparison.expectNoMismatch();
}

TEST(FloatText, FixedMatchesPrintfOnRandomSamples) {
    std::mt19937 random(7);
    Comparison comparison(formatFixed, "%f");
    const std::uint64_t samples = sampleCount() / 20;
    for (std::uint64_t i = 0; i < samples; ++i) comparison.check(fromBits(random()));
    for (float value : {0.0f, -0.0f, 0.5f, -1e-7f, 5e-7f, 2.5e-7f, std::numeric_limits<float>::max(),
                        std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::quiet_NaN()})
        comparison.check(value);
    comparison.expectNoMismatch();
}

// Integers take the eight-digit path below 10^8 and the general one above.
TEST(IntegerText, MatchesPrintf) {
    std::vector<long> values = {0, 1, -1, 9, 10, 99, 100, 999999, 1000000, 99999999, 100000000,
                                -99999999, -100000000, INT_MAX, INT_MIN, LONG_MAX, LONG_MIN};
    for (long n = -1100; n <= 1100; ++n) values.push_back(n);
    for (long power = 10; power <= 1000000000000L; power *= 10)
        for (long n : {power - 1, power, power + 1}) values.insert(values.end(), {n, -n});
    std::mt19937_64 random(11);
    for (int i = 0; i < 1000000; ++i) {
        const std::uint64_t bits = random();
        values.push_back(static_cast<long>(bits >> (bits % 64)));  // every length
        values.push_back(static_cast<RtInt>(bits));
    }
    std::uint64_t mismatches = 0;
    std::string examples;
    for (long value : values) {
        char ours[kMaxNumberText + 1];
        *formatInteger(ours, value) = '\0';
        char theirs[kMaxNumberText];
        std::snprintf(theirs, sizeof theirs, "%ld", value);
        if (std::strcmp(ours, theirs) != 0 && ++mismatches <= 10)
            examples += std::string("  \"") + ours + "\", printf \"" + theirs + "\"\n";
    }
    EXPECT_EQ(mismatches, 0u) << examples;
}

// The decimal point stays "." whatever locale the program has chosen.
TEST(FloatText, IgnoresTheProcessLocale) {
    const quilltest::DecimalCommaLocale locale;
    if (!locale.chosen()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    char text[kMaxNumberText];
    const std::string half(text, formatFloat(text, 0.5f));
    const std::string large(text, formatFloat(text, 1234567.0f));
    const std::string fixed(text, formatFixed(text, 0.25f));
    EXPECT_EQ(half, "0.5");
    EXPECT_EQ(large, "1.23457e+06");
    EXPECT_EQ(fixed, "0.250000");
}

}  // namespace
}  // namespace quill
