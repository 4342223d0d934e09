// The AVX2 code of the vector table: float text four values at a time and
// integer text eight at a time, their digits in the lanes of 256-bit
// registers; binary floats sixteen at a time and fully binary integers four
// at a time, each value's bytes placed by byte shuffles.

#include "ribwriter/processor.h"

#if defined(QUILL_X86_VECTOR_CODE)

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "ribwriter/binary_parts.h"
#include "ribwriter/number_parts.h"
#include "ribwriter/vector_code.h"

#define QUILL_AVX2 __attribute__((target(QUILL_AVX2_TARGET)))
#define QUILL_AVX2_INLINE __attribute__((target(QUILL_AVX2_TARGET), always_inline)) inline
#define QUILL_AVX2_INLINE_LAMBDA __attribute__((target(QUILL_AVX2_TARGET), always_inline))

namespace quill {

namespace {

using namespace text;

// Fewer values cost more in the wide path's setting up than they gain.
constexpr size_t kFewestWide = 3;

// Table entries of four lanes by plain loads (four loads took half the time
// of a gather instruction), their indices and the entries moved between
// registers: a vector stored and read back a lane at a time waits for the
// store to complete.
struct Indices {
    int lane[4];
};
QUILL_AVX2_INLINE Indices indicesOf(__m128i index) {
    return {{_mm_cvtsi128_si32(index), _mm_extract_epi32(index, 1), _mm_extract_epi32(index, 2), _mm_extract_epi32(index, 3)}};
}
QUILL_AVX2_INLINE __m256d lanesOf(const double *table, const Indices &at) {
    return _mm256_setr_pd(table[at.lane[0]], table[at.lane[1]], table[at.lane[2]], table[at.lane[3]]);
}
QUILL_AVX2_INLINE __m128i lanesOf(const int *table, const Indices &at) {
    return _mm_setr_epi32(table[at.lane[0]], table[at.lane[1]], table[at.lane[2]], table[at.lane[3]]);
}

// The bits of the first `lanes` of four values of an array, zeros past them
// (which take no lane work).
QUILL_AVX2_INLINE __m128i groupBits(const RtFloat *four, int lanes) {
    return lanes == 4 ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(four))
                      : _mm_maskload_epi32(reinterpret_cast<const int *>(four), _mm_cmpgt_epi32(_mm_set1_epi32(lanes), _mm_setr_epi32(0, 1, 2, 3)));
}

// The same for a run of at most four, most often a request's own arguments,
// which its caller has just stored one by one: a load each, since one wide
// load of values stored one by one waits until the stores complete.
QUILL_AVX2_INLINE int bitsOf(const RtFloat *values, size_t count, size_t lane) {
    int bits = 0;
    if (lane < count) std::memcpy(&bits, values + lane, sizeof bits);
    return bits;
}
QUILL_AVX2_INLINE __m128i fewBits(const RtFloat *values, size_t count) {
    return _mm_setr_epi32(bitsOf(values, count, 0), bitsOf(values, count, 1), bitsOf(values, count, 2), bitsOf(values, count, 3));
}

// A decade table indexed by biased exponents: from binary exponent -149
// (biased -22) to 128 (biased 255), so that every biased exponent is inside.
template <typename Entry>
QUILL_AVX2_INLINE const Entry *byBiased(const Entry *table) {
    return table + (-127 - Decades<6>::kLowest);
}
static_assert(255 - 127 - Decades<6>::kLowest == Decades<6>::kCount - 1);

// Per biased exponent, the decade table's exponent plus 4 (fixed notation
// where that is 0..9); for zeros, subnormals, infinities and NaNs (biased 0
// and 255) a number past those, so that their lanes go one by one.
struct ExponentsFrom {
    static constexpr int kUncommon = 100;
    constexpr ExponentsFrom() : of() {
        for (int biased = 0; biased < 256; ++biased)
            of[biased] = biased == 0 || biased == 255 ? kUncommon : kDecades<6>.exponent[biased - 127 - Decades<6>::kLowest] + 4;
    }
    int of[256];
};
constexpr ExponentsFrom kExponentsFrom;

inline bool isUncommon(RtFloat value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const unsigned biased = bits >> 23 & 0xFF;
    return biased == 0 || biased == 0xFF;
}

// The biased exponents of four values' magnitudes.
QUILL_AVX2_INLINE __m128i biasedOf(__m128i magnitudeBits) { return _mm_srli_epi32(magnitudeBits, 23); }
QUILL_AVX2_INLINE __m128i magnitudeBitsOf(__m128i bits) { return _mm_and_si128(bits, _mm_set1_epi32(0x7FFFFFFF)); }

// The biased exponents of a short run's values from their bits in general
// registers, so that the table loads need not wait for moves out of a
// vector register.
QUILL_AVX2_INLINE Indices fewIndices(const RtFloat *values, size_t count) {
    const auto biasedOfLane = [values, count](size_t lane) QUILL_AVX2_INLINE_LAMBDA {
        return static_cast<int>(static_cast<unsigned>(bitsOf(values, count, lane)) >> 23 & 0xFF);
    };
    return {{biasedOfLane(0), biasedOfLane(1), biasedOfLane(2), biasedOfLane(3)}};
}

// The text of the first `lanes` of four values from their 16-byte slots
// (`even`: lanes 0 and 2, `odd`: 1 and 3), each by the byte shuffle of
// `layouts` at its entry `entryOf(lane)`, every value taken from its
// register; a lane in `oneByOne` by `slowLane(out, lane)`, the lane a
// constant.
template <int Lane, typename Layouts, typename EntryOf, typename SlowLane>
QUILL_AVX2_INLINE char *layOutLane(char *out, __m256i even, __m256i odd, EntryOf &entryOf, const Layouts &layouts, int oneByOne, SlowLane &slowLane) {
    if (oneByOne >> Lane & 1) return slowLane(out, std::integral_constant<int, Lane>{});
    const auto entry = static_cast<std::uint64_t>(entryOf(std::integral_constant<int, Lane>{}));
    const __m256i pair = Lane % 2 == 0 ? even : odd;
    const __m128i slot = Lane < 2 ? _mm256_castsi256_si128(pair) : _mm256_extracti128_si256(pair, 1);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_shuffle_epi8(slot, _mm_load_si128(reinterpret_cast<const __m128i *>(layouts.pattern[entry]))));
    return out + layouts.size[entry];
}

template <typename Layouts, typename EntryOf, typename SlowLane>
QUILL_AVX2_INLINE char *layOutLanes(char *out, int lanes, __m256i even, __m256i odd, EntryOf entryOf, const Layouts &layouts, int oneByOne,
                                    SlowLane slowLane) {
    out = layOutLane<0>(out, even, odd, entryOf, layouts, oneByOne, slowLane);
    if (lanes > 1) out = layOutLane<1>(out, even, odd, entryOf, layouts, oneByOne, slowLane);
    if (lanes > 2) out = layOutLane<2>(out, even, odd, entryOf, layouts, oneByOne, slowLane);
    if (lanes > 3) out = layOutLane<3>(out, even, odd, entryOf, layouts, oneByOne, slowLane);
    return out;
}

// The entries of four lanes held in a 256-bit register.
QUILL_AVX2_INLINE auto entriesIn(__m256i at) {
    return [at](auto laneConstant) QUILL_AVX2_INLINE_LAMBDA { return _mm256_extract_epi64(at, decltype(laneConstant)::value); };
}

// formatFloat of four values at once (their `bits`, zeros past the first
// `lanes`, and their magnitudes' biased exponents), up to their digit characters, in the four lanes of 256-bit
// registers; the text of the first `lanes` is then laid out one by one, in
// fixed notation by one byte shuffle each. The steps are roundSixDigits's,
// with one difference: there is no conversion of a double to a 64-bit
// integer, so the fixed-point number is taken from the low bits of its sum
// with 2^52, which rounds to the nearest whole unit rather than cutting.
// That errs by at most half a unit where the cut errs by up to one, so the
// errors stay below the same bound and the same margin holds. Zeros,
// subnormals, infinities, NaNs and values near a tie go to formatFloat.
template <bool kOnlyWithoutOneByOne = false>
QUILL_AVX2_INLINE char *formatFourWide(char *out, const RtFloat *four, int lanes, __m128i bits, const Indices &biasedLanes) {
    const Decades<6> &decades = kDecades<6>;
    const __m128i magnitudeBits = magnitudeBitsOf(bits);
    const __m256d scale = lanesOf(byBiased(decades.scale), biasedLanes);
    const __m256d scaleAbove = lanesOf(byBiased(decades.scaleAbove), biasedLanes);
    const __m256d magnitude = _mm256_cvtps_pd(_mm_castsi128_ps(magnitudeBits));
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
    const __m256i digitValues = _mm256_or_si256(tens, _mm256_slli_epi16(ones, 8));
    const __m256i digits = _mm256_or_si256(digitValues, _mm256_set1_epi64x(static_cast<long long>(kZeroPairs)));
    // Decimal exponents: the table's, one more where the value is above.
    const __m128i aboveFour = _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(_mm256_castpd_si256(above), _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
    const __m128i exponentFrom = _mm_sub_epi32(lanesOf(kExponentsFrom.of, biasedLanes), aboveFour);  // fixed notation: 0..9

    // Lanes laid out one by one: formatFloat's (zeros, subnormals,
    // infinities and NaNs among those in exponent notation), those in
    // exponent notation (an exponent from, as unsigned, 10 or more) and the
    // next power of ten.
    const int slow = nearTie;
    const int oneByOne = slow | _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_max_epu32(exponentFrom, _mm_set1_epi32(10)), exponentFrom))) |
                         _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(first, _mm256_set1_epi64x(100))));
    if (kOnlyWithoutOneByOne && oneByOne != 0) return nullptr;
    // SlotLayouts::at in general registers, the last step shortest: the
    // exponent and sign parts of each lane in a byte of `signedExponents`,
    // ready long before the digits; then the digits before the trailing
    // zeros, from a bit a digit that is not '0' (the bits of a lane's sixth
    // and seventh bytes, never digits, are clear, and its first digit is
    // never '0' where the entry is used): with the lane's bits at the top of
    // the word, the length is 8 less the leading zeros, the highest bit's
    // place less 23.
    const int negative = _mm_movemask_ps(_mm_castsi128_ps(bits));
    const auto signedExponents = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi8(
        _mm_or_si128(_mm_slli_epi32(exponentFrom, 4), _mm_srli_epi32(bits, 31)), _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1))));
    const auto nonzeroDigits = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(digitValues, _mm256_setzero_si256())));
    const auto entryOf = [signedExponents, nonzeroDigits](auto laneConstant) QUILL_AVX2_INLINE_LAMBDA {
        constexpr int kLane = decltype(laneConstant)::value;
        const auto highestBit = static_cast<std::uint32_t>(31 ^ __builtin_clz(nonzeroDigits << (24 - 8 * kLane)));
        return (signedExponents >> 8 * kLane & 0xFF) + 2 * highestBit - 46;
    };
    // Each value's slot: its digits, then the characters its text may add.
    const __m256i characters = _mm256_set1_epi64x(static_cast<long long>(slotCharacterWord()));
    const __m256i even = _mm256_unpacklo_epi64(digits, characters), odd = _mm256_unpackhi_epi64(digits, characters);
    return layOutLanes(out, lanes, even, odd, entryOf, kSlotLayouts, oneByOne, [&](char *to, auto laneConstant) QUILL_AVX2_INLINE_LAMBDA {
        constexpr int kLane = decltype(laneConstant)::value;
        if ((slow >> kLane & 1) != 0 || isUncommon(four[kLane])) {
            to = formatFloat(to, four[kLane]);
            *to = ' ';
            return to + 1;
        }
        return putLaneDigits(to, static_cast<std::uint64_t>(_mm256_extract_epi64(digits, kLane)), _mm_extract_epi32(exponentFrom, kLane) - 4,
                             negative >> kLane & 1);
    });
}

// A long run's groups of four from `from` on, until the first with a lane
// laid out one by one or fewer than four left (where `from` is left): a
// function with no call in it, so that its constants stay in registers.
__attribute__((target(QUILL_AVX2_TARGET), noinline)) char *groupsWithoutOneByOne(char *out, const RtFloat *&from, const RtFloat *end) {
    const RtFloat *values = from;
    for (; end - values >= 4; values += 4) {
        const __m128i bits = groupBits(values, 4);
        char *const next = formatFourWide<true>(out, values, 4, bits, indicesOf(biasedOf(magnitudeBitsOf(bits))));
        if (next == nullptr) break;
        out = next;
    }
    from = values;
    return out;
}

__attribute__((target(QUILL_AVX2_TARGET), noinline)) char *formatFloatsFourWide(char *out, const RtFloat *values, size_t count) {
    // Each short run's count a constant, its lanes' tests folded.
    if (count == 3) return formatFourWide(out, values, 3, fewBits(values, 3), fewIndices(values, 3));
    if (count == 4) return formatFourWide(out, values, 4, fewBits(values, 4), fewIndices(values, 4));
    const auto group = [](char *to, const RtFloat *four, int lanes) QUILL_AVX2_INLINE_LAMBDA {
        const __m128i bits = groupBits(four, lanes);
        return formatFourWide(to, four, lanes, bits, indicesOf(biasedOf(magnitudeBitsOf(bits))));
    };
    const RtFloat *const end = values + count;
    while (end - values >= 4) {
        out = groupsWithoutOneByOne(out, values, end);
        if (end - values < 4) break;
        out = group(out, values, 4);
        values += 4;
    }
    if (values == end) return out;
    return group(out, values, static_cast<int>(end - values));
}

// The check comes before the wide path sets up its frame.
char *formatFloatRunWide(char *out, const RtFloat *values, size_t count) {
    if (count < kFewestWide) return formatRunOneByOne<formatFloat>(out, values, count);
    return formatFloatsFourWide(out, values, count);
}

// Sixteen floats a step, each one's bytes reversed by one byte shuffle.
QUILL_AVX2 char *bigEndianFloats(char *out, const RtFloat *values, size_t count) {
    const __m256i reverse = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,
                                             3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    const RtFloat *const end = values + count;
    for (; end - values >= 16; values += 16, out += 64) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(values));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(values + 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), _mm256_shuffle_epi8(first, reverse));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 32), _mm256_shuffle_epi8(second, reverse));
    }
    for (; values != end; ++values) out = binary::putBigEndian(out, *values);
    return out;
}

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
                codes[needs][at] = static_cast<char>(binary::kInteger + bytes - 1);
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

QUILL_AVX2 char *putIntegersPacked(char *out, const RtInt *values, size_t count, RtInt &largest) {
    const RtInt *const end = values + count;
    const __m128i small = _mm_set1_epi32(0x7F), medium = _mm_set1_epi32(0x7FFF), large = _mm_set1_epi32(0x7FFFFF);
    __m128i largestFour = _mm_set1_epi32(largest);
    for (; end - values >= 4; values += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i *>(values));
        largestFour = _mm_max_epi32(largestFour, four);
        // Negative (the sign bit) or 2^23 and above: one at a time.
        if (_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(four, _mm_cmpgt_epi32(four, large)))) != 0) {
            for (int i = 0; i < 4; ++i) out = binary::putInteger(out, values[i]);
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
    return binary::putIntegersOneByOne(out, values, static_cast<size_t>(end - values), largest);
}

// The digits of four values below 10^7 as eightDigits makes them (less the
// characters' '0'), each in a 64-bit lane: the quotient and remainder by
// 10^4 in the lane's two halves, then pairs of digits in its four 16-bit
// parts, then single digits in its bytes.
QUILL_AVX2_INLINE __m256i digitsOfFour(__m128i four) {
    const __m256i value = _mm256_cvtepu32_epi64(four);
    const __m256i thousands = _mm256_srli_epi64(_mm256_mul_epu32(value, _mm256_set1_epi64x(0xD1B71759)), 45);  // value / 10000
    __m256i word = _mm256_or_si256(thousands, _mm256_slli_epi64(_mm256_sub_epi64(value, _mm256_mul_epu32(thousands, _mm256_set1_epi64x(10000))), 32));
    // Each step's quotient q of a part x, with x - q * d shifted above it,
    // is (x << s) + q * (1 - (d << s)), wrapping in the part's width: one
    // multiplication in place of a multiplication, a subtraction and an or.
    __m256i high = _mm256_srli_epi32(_mm256_mullo_epi32(word, _mm256_set1_epi32(10486)), 20);  // half / 100
    word = _mm256_add_epi32(_mm256_slli_epi32(word, 16), _mm256_mullo_epi32(high, _mm256_set1_epi32(1 - (100 << 16))));
    high = _mm256_srli_epi16(_mm256_mullo_epi16(word, _mm256_set1_epi16(103)), 10);  // pair / 10
    return _mm256_add_epi16(_mm256_slli_epi16(word, 8), _mm256_mullo_epi16(high, _mm256_set1_epi16(static_cast<short>(1 - (10 << 8)))));
}

// The text of two values below 10^7 in the halves of a 128-bit lane, by
// their counts of leading zero digits (1..7): each value's digits without
// those zeros, then its blank, from a lane whose first byte, always a
// leading zero, has been made the blank.
struct PairLayouts {
    constexpr PairLayouts() : pattern(), size() {
        for (int first = 0; first < 8; ++first) {
            for (int second = 0; second < 8; ++second) {
                char *entry = pattern[first * 8 + second];
                int to = 0;
                for (int from = first; from < 8; ++from) entry[to++] = static_cast<char>(from);
                entry[to++] = 0;
                for (int from = 8 + second; from < 16; ++from) entry[to++] = static_cast<char>(from);
                entry[to++] = 8;
                size[first * 8 + second] = static_cast<unsigned char>(to);
                for (; to < 16; ++to) entry[to] = static_cast<char>(kNoByte);
            }
        }
    }
    // With no leading zero an entry would need 18 bytes; those are not used.
    char pattern[64][18];
    unsigned char size[64];
};
constexpr PairLayouts kPairLayouts;

// The highest of `largest` and the lanes of `highest`.
QUILL_AVX2_INLINE RtInt highestOf(__m256i highest, RtInt largest) {
    alignas(32) RtInt lanesHighest[8];
    _mm256_store_si256(reinterpret_cast<__m256i *>(lanesHighest), highest);
    for (RtInt value : lanesHighest) largest = value > largest ? value : largest;
    return largest;
}

// Values from 0 to 10^7 - 1: every lane then has a leading zero for the
// blank's byte. Negative values are large unsigned ones.
QUILL_AVX2_INLINE bool inWideRange(__m256i group) {
    const __m256i limit = _mm256_set1_epi32(9999999);
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(group, limit), limit)) == -1;
}

// The groups of eight values in range from `from` on, until the first group
// with a value out of range or fewer than eight left (where `from` is left).
// A function with no call in it, so that its constants stay in registers.
__attribute__((target(QUILL_AVX2_TARGET), noinline)) char *eightWideInRange(char *out, const RtInt *&from, const RtInt *end, RtInt &largest) {
    __m256i highest = _mm256_set1_epi32(largest);
    // '0' for every digit, and the blank in the place of the first.
    const __m256i characters = _mm256_set1_epi64x(static_cast<long long>((kZeroDigits & ~std::uint64_t{0xFF}) | ' '));
    const RtInt *values = from;
    for (; end - values >= 8; values += 8) {
        const __m256i group = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(values));
        if (!inWideRange(group)) break;
        highest = _mm256_max_epi32(highest, group);
        for (const __m256i digits : {digitsOfFour(_mm256_castsi256_si128(group)), digitsOfFour(_mm256_extracti128_si256(group, 1))}) {
            // Leading zero digits, a bit a byte; the last digit always stays.
            const auto zeros = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(digits, _mm256_setzero_si256()))) & 0x7F7F7F7Fu;
            const auto leading = [zeros](int lane) { return __builtin_ctz(~(zeros >> 8 * lane)); };
            const int low = leading(0) * 8 + leading(1), high = leading(2) * 8 + leading(3);
            const __m256i pattern = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(kPairLayouts.pattern[low]))),
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(kPairLayouts.pattern[high])), 1);
            const __m256i text = _mm256_shuffle_epi8(_mm256_or_si256(digits, characters), pattern);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_castsi256_si128(text));
            out += kPairLayouts.size[low];
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_extracti128_si256(text, 1));
            out += kPairLayouts.size[high];
        }
    }
    from = values;
    largest = highestOf(highest, largest);
    return out;
}

// Integer text eight values at a time: their digits in the lanes of two
// registers, then the text of each pair of values by one byte shuffle.
// Values from 0 to 10^7 - 1 only, so that every lane has a leading zero for
// the blank's byte; a group with any other value goes one by one. Each
// 16-byte store stays in the room: kMaxNumberText beyond the longest text of
// the values still to come.
__attribute__((target(QUILL_AVX2_TARGET), noinline)) char *formatIntegersEightWide(char *out, const RtInt *values, size_t count, RtInt &largest) {
    const RtInt *const end = values + count;
    while (end - values >= 8) {
        const __m256i group = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(values));
        if (!inWideRange(group)) {
            largest = highestOf(group, largest);
            RtInt ignored = -1;
            out = formatIntegersOneByOne(out, values, 8, ignored);
            values += 8;
            continue;
        }
        out = eightWideInRange(out, values, end, largest);
    }
    return formatIntegersOneByOne(out, values, static_cast<size_t>(end - values), largest);
}

// The check comes before the wide path sets up its frame.
char *formatIntegerRunWide(char *out, const RtInt *values, size_t count, RtInt &largest) {
    if (count < 8) return formatIntegersOneByOne(out, values, count, largest);
    return formatIntegersEightWide(out, values, count, largest);
}

// ---- The shortest text ------------------------------------------------------

// A lane below 2^30 divided by `by`.
QUILL_AVX2_INLINE __m256i dividedBy(__m256i value, LaneDivisor by) {
    return _mm256_srli_epi64(_mm256_mul_epu32(value, _mm256_set1_epi64x(by.factor)), by.shift);
}

constexpr long long kSignBit = std::numeric_limits<long long>::min();

// Each lane's distance to the nearest whole number.
QUILL_AVX2_INLINE __m256d wholeDistance(__m256d value) {
    return _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(value, _mm256_round_pd(value, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC)));
}

// Whether lowest <= candidate <= lowest + span for lanes below 2^31: the
// difference compared as unsigned, by the flipped sign bits of both sides
// (`spanFlipped`).
QUILL_AVX2_INLINE __m256i within(__m256i candidate, __m256i lowest, __m256i spanFlipped) {
    const __m256i sign = _mm256_set1_epi64x(kSignBit);
    return _mm256_xor_si256(_mm256_cmpgt_epi64(_mm256_xor_si256(_mm256_sub_epi64(candidate, lowest), sign), spanFlipped), _mm256_set1_epi64x(-1));
}

// formatShortest of four values at once (their `bits`, zeros past the first
// `lanes`, which alone are written): the eight-wide path's steps
// (vector_avx512.cpp) in the lanes of 256-bit registers, and each text laid
// out by one byte shuffle of its slot. The same values go one by one.
QUILL_AVX2_INLINE char *shortestFourWide(char *out, const RtFloat *four, int lanes, __m128i bits) {
    const __m128i magnitudeBits = _mm_and_si128(bits, _mm_set1_epi32(0x7FFFFFFF));
    const __m128i biased = _mm_srli_epi32(magnitudeBits, 23);
    // Zeros, subnormals, infinities, NaNs and powers of two.
    int slow = _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi32(biased, _mm_setzero_si128()), _mm_cmpeq_epi32(biased, _mm_set1_epi32(0xFF))),
        _mm_cmpeq_epi32(_mm_and_si128(magnitudeBits, _mm_set1_epi32(0x7FFFFF)), _mm_setzero_si128()))));
    // The index of a slow lane kept inside the table.
    const __m128i index = _mm_min_epi32(_mm_max_epi32(biased, _mm_set1_epi32(1)), _mm_set1_epi32(0xFE));
    const __m256d magnitude = _mm256_cvtps_pd(_mm_castsi128_ps(magnitudeBits));
    const __m256d scale = lanesOf(kShortestLanes.scale, indicesOf(index));
    const __m256d below = _mm256_mul_pd(magnitude, scale);
    const __m256d above = _mm256_cmp_pd(below, _mm256_set1_pd(1e9), _CMP_GE_OQ);
    const __m256d chosenScale = _mm256_blendv_pd(scale, _mm256_mul_pd(scale, _mm256_set1_pd(0.1)), above);
    const __m256d scaled = _mm256_blendv_pd(below, _mm256_mul_pd(below, _mm256_set1_pd(0.1)), above);
    // The scale times 2^(e - 1), half the gap, by the bits of the power of two.
    const __m256d halfGap = _mm256_mul_pd(chosenScale, _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_add_epi64(_mm256_cvtepu32_epi64(index), _mm256_set1_epi64x(kHalfGapBias)), 52)));
    const __m256d low = _mm256_sub_pd(scaled, halfGap);
    const __m256d high = _mm256_add_pd(scaled, halfGap);
    const __m256d nearest = _mm256_min_pd(_mm256_min_pd(wholeDistance(low), wholeDistance(high)),
                                          _mm256_min_pd(wholeDistance(scaled), wholeDistance(_mm256_add_pd(scaled, _mm256_set1_pd(0.5)))));
    slow |= _mm256_movemask_pd(_mm256_cmp_pd(nearest, _mm256_set1_pd(kNearMargin), _CMP_LT_OQ));

    const __m256d floorValue = _mm256_floor_pd(scaled);
    const __m256i floor = _mm256_cvtepu32_epi64(_mm256_cvttpd_epi32(floorValue));
    const __m256i lowest = _mm256_add_epi64(_mm256_cvtepu32_epi64(_mm256_cvttpd_epi32(low)), _mm256_set1_epi64x(1));
    const __m256i span = _mm256_xor_si256(_mm256_sub_epi64(_mm256_cvtepu32_epi64(_mm256_cvttpd_epi32(high)), lowest),
                                          _mm256_set1_epi64x(kSignBit));
    const auto multiple = [&floor](long long power, LaneDivisor by) QUILL_AVX2_INLINE_LAMBDA {
        return _mm256_mul_epu32(dividedBy(_mm256_add_epi64(floor, _mm256_set1_epi64x(power / 2)), by), _mm256_set1_epi64x(power));
    };
    const __m256i tens = multiple(10, kByTen), hundreds = multiple(100, kByHundred), thousands = multiple(1000, kByThousand);
    const __m256i toTens = within(tens, lowest, span), toHundreds = within(hundreds, lowest, span);
    const __m256i toThousands = within(thousands, lowest, span);
    slow |= _mm256_movemask_pd(_mm256_castsi256_pd(within(multiple(10000, kByTenThousand), lowest, span)));
    const __m256i roundsUp = _mm256_castpd_si256(_mm256_cmp_pd(_mm256_sub_pd(scaled, floorValue), _mm256_set1_pd(0.5), _CMP_GE_OQ));
    __m256i digits = _mm256_sub_epi64(floor, roundsUp);  // a true lane is -1
    digits = _mm256_blendv_epi8(digits, tens, toTens);
    digits = _mm256_blendv_epi8(digits, hundreds, toHundreds);
    digits = _mm256_blendv_epi8(digits, thousands, toThousands);
    slow |= _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(digits, _mm256_set1_epi64x(999999999))));
    const __m256i count = _mm256_add_epi64(_mm256_add_epi64(_mm256_add_epi64(_mm256_set1_epi64x(9), toTens), toHundreds), toThousands);
    // The decade, one more where the value is above (a true lane is -1).
    const __m128i aboveFour = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(above), _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
    const __m128i decade = _mm_srai_epi32(_mm_mullo_epi32(_mm_sub_epi32(index, _mm_set1_epi32(127)), _mm_set1_epi32(kDecadeFactor)), kDecadeShift);
    const __m128i exponentFrom = _mm_add_epi32(_mm_sub_epi32(decade, aboveFour), _mm_set1_epi32(4));
    // Exponent notation, or 6..8: unsigned, 10 and above.
    slow |= _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_max_epu32(exponentFrom, _mm_set1_epi32(10)), exponentFrom)));

    const __m256i first = dividedBy(digits, kByHundredMillion);
    const __m256i rest = _mm256_or_si256(digitsOfFour(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
                                             _mm256_sub_epi64(digits, _mm256_mul_epu32(first, _mm256_set1_epi64x(100000000))), _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)))),
                                         _mm256_set1_epi64x(static_cast<long long>(kZeroDigits)));
    std::uint64_t characters = 0;
    for (int i = 3; i >= 0; --i) characters = characters << 8 | static_cast<unsigned char>(kShortestSlotCharacters[i]);
    const __m256i lowHalf = _mm256_or_si256(_mm256_add_epi64(first, _mm256_set1_epi64x('0')), _mm256_slli_epi64(rest, 8));
    const std::uint64_t charactersAfterDigit = characters << 8;
    const __m256i highHalf = _mm256_or_si256(_mm256_srli_epi64(rest, 56), _mm256_set1_epi64x(static_cast<long long>(charactersAfterDigit)));
    // ShortestSlots::at.
    const __m256i at = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi64(_mm256_cvtepi32_epi64(exponentFrom), 5), _mm256_slli_epi64(count, 1)),
                                       _mm256_srli_epi64(_mm256_cvtepu32_epi64(bits), 31));
    const __m256i even = _mm256_unpacklo_epi64(lowHalf, highHalf), odd = _mm256_unpackhi_epi64(lowHalf, highHalf);
    return layOutLanes(out, lanes, even, odd, entriesIn(at), kShortestSlots, slow, [four](char *to, auto laneConstant) {
        to = formatShortest(to, four[decltype(laneConstant)::value]);
        *to = ' ';
        return to + 1;
    });
}

__attribute__((target(QUILL_AVX2_TARGET), noinline)) char *shortestRunFourWide(char *out, const RtFloat *values, size_t count) {
    // Each short run's count a constant, its lanes' tests folded.
    if (count == 3) return shortestFourWide(out, values, 3, fewBits(values, 3));
    if (count == 4) return shortestFourWide(out, values, 4, fewBits(values, 4));
    const RtFloat *const end = values + count;
    for (; end - values >= 4; values += 4) out = shortestFourWide(out, values, 4, groupBits(values, 4));
    if (values == end) return out;
    const int lanes = static_cast<int>(end - values);
    return shortestFourWide(out, values, lanes, groupBits(values, lanes));
}

// The check comes before the wide path sets up its frame.
char *formatShortestRunWide(char *out, const RtFloat *values, size_t count) {
    if (count < kFewestWide) return formatRunOneByOne<formatShortest>(out, values, count);
    return shortestRunFourWide(out, values, count);
}

}  // namespace

extern const VectorCode kAvx2Code = {
    VectorTarget::avx2,
    "avx2",
    formatFloatRunWide,
    formatShortestRunWide,
    formatIntegerRunWide,
    bigEndianFloats,
    putIntegersPacked,
};

}  // namespace quill

#endif
