// The AVX-512 code of the vector table: float and integer text eight values
// at a time, laid out in registers and compressed together for one store.

#include "ribwriter/processor.h"

#if defined(QUILL_X86_VECTOR_CODE)

#include <cmath>
#include <cstdint>
#include <cstring>

#include "ribwriter/binary_parts.h"
#include "ribwriter/number_parts.h"
#include "ribwriter/vector_code.h"

#define QUILL_AVX512 __attribute__((target(QUILL_AVX512_TARGET)))
#define QUILL_AVX512_INLINE __attribute__((target(QUILL_AVX512_TARGET), always_inline)) inline
#define QUILL_AVX512_INLINE_LAMBDA __attribute__((target(QUILL_AVX512_TARGET), always_inline))

namespace quill {

extern const VectorCode kAvx2Code;

namespace {

using namespace text;

// Fewer values cost more in the eight-wide path's setting up than they gain.
constexpr size_t kFewestEightWide = 8;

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
// the characters its text may add (SlotLayouts), one byte shuffle lays out
// the text of all four slots, and the bytes in use are compressed together
// for one store.

// The texts of four 16-byte slots of `source` (lanes `First` to `First + 3`),
// each laid out by the shuffle in `table` at its byte offset in `layout` (0,
// an empty text, for the slow ones); only the first `lanes` are written.
// Where none is slow, compressed together for one store; otherwise slot by
// slot, a slow lane by `slowLane(out, lane)`.
template <int First, typename SlowLane>
QUILL_AVX512_INLINE char *layOutSlots(char *out, int lanes, __m512i source, const char *table, const std::uint64_t *layout,
                                      unsigned slow, SlowLane slowLane) {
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
    _mm512_store_si512(slots, text);
    for (int lane = 0; lane < lanes; ++lane) {
        if ((slow >> lane & 1) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_load_si128(reinterpret_cast<const __m128i *>(slots[lane])));
            out += __builtin_popcountll(used >> 16 * lane & 0xFFFF);
        } else {
            out = slowLane(out, First + lane);
        }
    }
    return out;
}

// The "%g" text of four values, lanes `First` to `First + 3` of the eight,
// from their slots (SlotLayouts); `slow` holds the values whose text takes
// the lanes' layout (exponent notation, the next power of ten) or
// formatFloat (`exact`: zeros, subnormals, infinities, NaNs and values near
// a tie).
template <int First>
QUILL_AVX512_INLINE char *layOutFour(char *out, const RtFloat *eight, int lanes, __m512i digits, __m256i exponents,
                                     const std::uint64_t *layout, unsigned slow, unsigned exact) {
    const __m512i source = _mm512_permutex2var_epi64(
        digits, _mm512_setr_epi64(First, 8, First + 1, 8, First + 2, 8, First + 3, 8),
        _mm512_set1_epi64(static_cast<long long>(slotCharacterWord())));
    return layOutSlots<First>(out, lanes, source, kSlotLayouts.pattern[0], layout, slow, [&](char *to, int lane) QUILL_AVX512_INLINE_LAMBDA {
        if ((exact >> (lane - First) & 1) != 0) {
            to = formatFloat(to, eight[lane]);
            *to = ' ';
            return to + 1;
        }
        alignas(64) std::uint64_t words[8];
        alignas(32) int exponent[8];
        _mm512_store_si512(words, digits);
        _mm256_store_si256(reinterpret_cast<__m256i *>(exponent), exponents);
        return putLaneDigits(to, words[lane], exponent[lane], std::signbit(eight[lane]));
    });
}

// Eight table entries, each loaded into its lane: entries stored one by one
// and loaded back whole would wait until the stores complete.
QUILL_AVX512_INLINE __m512d eightEntries(const double *table, const int *at) {
    const auto pair = [table, at](int lane) QUILL_AVX512_INLINE_LAMBDA { return _mm_loadh_pd(_mm_load_sd(table + at[lane]), table + at[lane + 1]); };
    const __m256d low = _mm256_insertf128_pd(_mm256_castpd128_pd256(pair(0)), pair(2), 1);
    const __m256d high = _mm256_insertf128_pd(_mm256_castpd128_pd256(pair(4)), pair(6), 1);
    return _mm512_insertf64x4(_mm512_castpd256_pd512(low), high, 1);
}

// formatFourWide's steps for eight values (its first `lanes` written), with
// the conversion to a 64-bit integer that AVX2 lacks: the cut toward zero
// whatever the rounding mode, as roundSixDigits's conversion cuts, so its
// bound on the errors and its margin hold as they are.
template <bool kOnlyWithoutOneByOne = false>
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
    const __m512d scale = eightEntries(decades.scale, indices);
    const __m512d scaleAbove = eightEntries(decades.scaleAbove, indices);
    const __m256i tableExponent = _mm256_setr_epi32(decades.exponent[indices[0]], decades.exponent[indices[1]], decades.exponent[indices[2]],
                                                    decades.exponent[indices[3]], decades.exponent[indices[4]], decades.exponent[indices[5]],
                                                    decades.exponent[indices[6]], decades.exponent[indices[7]]);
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
    if (kOnlyWithoutOneByOne && slow != 0) return nullptr;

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

// A long run's groups of eight from `from` on, until the first with a lane
// laid out one by one or fewer than eight left (where `from` is left): a
// function with no call in it, so that its constants stay in registers.
__attribute__((target(QUILL_AVX512_TARGET), noinline)) char *groupsWithoutOneByOne(char *out, const RtFloat *&from, const RtFloat *end) {
    const RtFloat *values = from;
    for (; end - values >= 8; values += 8) {
        char *const next = formatEightWide<true>(out, values, 8);
        if (next == nullptr) break;
        out = next;
    }
    from = values;
    return out;
}

__attribute__((target(QUILL_AVX512_TARGET), noinline)) char *formatFloatsEightWide(char *out, const RtFloat *values, size_t count) {
    const RtFloat *const end = values + count;
    while (end - values >= 8) {
        out = groupsWithoutOneByOne(out, values, end);
        if (end - values < 8) break;
        out = formatEightWide(out, values, 8);
        values += 8;
    }
    if (values == end) return out;
    return formatEightWide(out, values, static_cast<int>(end - values));
}

// Short runs (the floats of most small requests) by the four-wide path:
// the check comes before the eight-wide path sets up its frame.
char *formatFloatRunEightWide(char *out, const RtFloat *values, size_t count) {
    if (count < kFewestEightWide) return kAvx2Code.generalRun(out, values, count);
    return formatFloatsEightWide(out, values, count);
}

QUILL_AVX512_INLINE __m512i lanes(std::uint64_t value) { return _mm512_set1_epi64(static_cast<long long>(value)); }

// Eight values at a time, each in a 64-bit lane: the digits as eightDigits
// makes them, the leading zero digits shifted out, the blank put after the
// last digit, and the lanes' text squeezed together by one byte compress.
// Values from 0 to 10^7 - 1 only, so that every lane has a leading zero for
// the blank's byte; a group with any other value goes one by one. The whole
// 64-byte store stays in the room: kMaxNumberText beyond the longest text of
// the values still to come.
QUILL_AVX512 char *formatIntegerRunWide(char *out, const RtInt *values, size_t count, RtInt &largest) {
    if (count < 8) return formatIntegersOneByOne(out, values, count, largest);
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

// ---- The shortest text ------------------------------------------------------

// A lane below 2^30 divided by `by`.
QUILL_AVX512_INLINE __m512i dividedBy(__m512i value, LaneDivisor by) {
    return _mm512_srli_epi64(_mm512_mul_epu32(value, lanes(by.factor)), by.shift);
}

// The eight digit characters of lanes below 10^8, the first in the lowest
// byte, as eightDigits makes them.
QUILL_AVX512_INLINE __m512i eightDigitsOf(__m512i value) {
    const __m512i thousands = dividedBy(value, {0xD1B71759u, 45});  // value / 10000
    __m512i word = _mm512_or_si512(thousands, _mm512_slli_epi64(_mm512_sub_epi64(value, _mm512_mul_epu32(thousands, lanes(10000))), 32));
    __m512i high = _mm512_srli_epi32(_mm512_mullo_epi32(word, _mm512_set1_epi32(10486)), 20);  // half / 100
    word = _mm512_or_si512(high, _mm512_slli_epi32(_mm512_sub_epi32(word, _mm512_mullo_epi32(high, _mm512_set1_epi32(100))), 16));
    high = _mm512_srli_epi16(_mm512_mullo_epi16(word, _mm512_set1_epi16(103)), 10);  // pair / 10
    word = _mm512_or_si512(high, _mm512_slli_epi16(_mm512_sub_epi16(word, _mm512_mullo_epi16(high, _mm512_set1_epi16(10))), 8));
    return _mm512_or_si512(word, lanes(kZeroDigits));
}

// Whether each lane's fraction lies within the margin of a whole number.
QUILL_AVX512_INLINE __mmask8 nearWhole(__m512d value) {
    const __m512d fraction = _mm512_sub_pd(value, _mm512_roundscale_pd(value, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    return _mm512_cmp_pd_mask(fraction, _mm512_set1_pd(kNearMargin), _CMP_LT_OQ) |
           _mm512_cmp_pd_mask(fraction, _mm512_set1_pd(1 - kNearMargin), _CMP_GT_OQ);
}

// The shortest text of four values (lanes `First` to `First + 3`) from their
// slots (ShortestSlots), a slow value by formatShortest.
template <int First>
QUILL_AVX512_INLINE char *layOutShortestFour(char *out, const RtFloat *eight, int lanes, __m512i low, __m512i high,
                                             const std::uint64_t *layout, unsigned slow) {
    const __m512i source = _mm512_permutex2var_epi64(low, _mm512_setr_epi64(First, 8 + First, First + 1, 9 + First, First + 2, 10 + First, First + 3, 11 + First), high);
    return layOutSlots<First>(out, lanes, source, kShortestSlots.pattern[0], layout, slow, [eight](char *to, int lane) {
        to = formatShortest(to, eight[lane]);
        *to = ' ';
        return to + 1;
    });
}

// formatShortest of eight values at once (the first `lanes` written), its
// steps in the lanes of 512-bit registers with doubles in place of its
// fixed-point numbers (see ShortestLanes), and the texts laid out in
// registers. Values formatShortest sends to its exact path, those whose
// candidates would drop four digits or more (the search for longer runs of
// zeros), that round up to the next power of ten or are written in exponent
// notation go one by one.
QUILL_AVX512_INLINE char *shortestEightWide(char *out, const RtFloat *eight, int written) {
    const __mmask8 present = static_cast<__mmask8>((1u << written) - 1);
    const __m256i bits = _mm256_maskz_loadu_epi32(present, eight);
    const __m256i magnitudeBits = _mm256_and_si256(bits, _mm256_set1_epi32(0x7FFFFFFF));
    const __m256i biased = _mm256_srli_epi32(magnitudeBits, 23);
    // Zeros, subnormals, infinities, NaNs and powers of two (whose gap below
    // is narrower than the one above).
    __mmask8 slow = static_cast<__mmask8>(~present) | _mm256_cmpeq_epi32_mask(biased, _mm256_setzero_si256()) |
                    _mm256_cmpeq_epi32_mask(biased, _mm256_set1_epi32(0xFF)) |
                    _mm256_testn_epi32_mask(magnitudeBits, _mm256_set1_epi32(0x7FFFFF));
    // Table entries by plain loads, the index of a slow lane kept inside.
    const __m256i index = _mm256_min_epi32(_mm256_max_epi32(biased, _mm256_set1_epi32(1)), _mm256_set1_epi32(0xFE));
    alignas(32) int indices[8];
    _mm256_store_si256(reinterpret_cast<__m256i *>(indices), index);
    const __m512d magnitude = _mm512_cvtps_pd(_mm256_castsi256_ps(magnitudeBits));
    const __m512d scale = eightEntries(kShortestLanes.scale, indices);
    const __m512d below = _mm512_mul_pd(magnitude, scale);
    const __mmask8 above = _mm512_cmp_pd_mask(below, _mm512_set1_pd(1e9), _CMP_GE_OQ);
    const __m512d tenth = _mm512_set1_pd(0.1);
    const __m512d scaled = _mm512_mask_mul_pd(below, above, below, tenth);
    // The scale times 2^(e - 1), half the gap, by the bits of the power of two.
    const __m512d halfGap = _mm512_mul_pd(_mm512_mask_mul_pd(scale, above, scale, tenth),
                                          _mm512_castsi512_pd(_mm512_slli_epi64(_mm512_add_epi64(_mm512_cvtepu32_epi64(index), lanes(kHalfGapBias)), 52)));
    const __m512d low = _mm512_sub_pd(scaled, halfGap);
    const __m512d high = _mm512_add_pd(scaled, halfGap);
    // Too near a whole unit, or the fraction near one half: the exact path.
    slow |= nearWhole(low) | nearWhole(high) | nearWhole(scaled) | nearWhole(_mm512_add_pd(scaled, _mm512_set1_pd(0.5)));

    const __m512i floor = _mm512_cvttpd_epu64(scaled);
    const __m512i lowest = _mm512_add_epi64(_mm512_cvttpd_epu64(low), lanes(1));
    const __m512i span = _mm512_sub_epi64(_mm512_cvttpd_epu64(high), lowest);
    const auto nearest = [&](std::uint64_t power, LaneDivisor by) QUILL_AVX512_INLINE_LAMBDA {
        return _mm512_mul_epu32(dividedBy(_mm512_add_epi64(floor, lanes(power / 2)), by), lanes(power));
    };
    const auto within = [&](__m512i candidate) QUILL_AVX512_INLINE_LAMBDA { return _mm512_cmple_epu64_mask(_mm512_sub_epi64(candidate, lowest), span); };
    const __m512i tens = nearest(10, kByTen), hundreds = nearest(100, kByHundred), thousands = nearest(1000, kByThousand);
    const __mmask8 toTens = within(tens), toHundreds = within(hundreds), toThousands = within(thousands);
    slow |= within(nearest(10000, kByTenThousand));
    const __mmask8 roundsUp = _mm512_cmp_pd_mask(_mm512_sub_pd(scaled, _mm512_roundscale_pd(scaled, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)), _mm512_set1_pd(0.5), _CMP_GE_OQ);
    __m512i digits = _mm512_mask_add_epi64(floor, roundsUp, floor, lanes(1));
    digits = _mm512_mask_mov_epi64(digits, toTens, tens);
    digits = _mm512_mask_mov_epi64(digits, toHundreds, hundreds);
    digits = _mm512_mask_mov_epi64(digits, toThousands, thousands);
    slow |= _mm512_cmpge_epu64_mask(digits, lanes(1000000000));
    __m512i count = _mm512_mask_sub_epi64(lanes(9), toTens, lanes(9), lanes(1));
    count = _mm512_mask_sub_epi64(count, toHundreds, count, lanes(1));
    count = _mm512_mask_sub_epi64(count, toThousands, count, lanes(1));
    const __m256i decade = _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(index, _mm256_set1_epi32(127)), _mm256_set1_epi32(kDecadeFactor)), kDecadeShift);
    const __m256i exponentFrom = _mm256_add_epi32(_mm256_mask_add_epi32(decade, above, decade, _mm256_set1_epi32(1)), _mm256_set1_epi32(4));
    slow |= _mm256_cmpge_epu32_mask(exponentFrom, _mm256_set1_epi32(10));  // exponent notation, or 6..8

    // The nine digits: the first, and eight more in one word.
    const __m512i first = dividedBy(digits, kByHundredMillion);
    const __m512i rest = eightDigitsOf(_mm512_sub_epi64(digits, _mm512_mul_epu32(first, lanes(100000000))));
    std::uint64_t characters = 0;
    for (int i = 3; i >= 0; --i) characters = characters << 8 | static_cast<unsigned char>(kShortestSlotCharacters[i]);
    const __m512i lowHalf = _mm512_or_si512(_mm512_add_epi64(first, lanes('0')), _mm512_slli_epi64(rest, 8));
    const __m512i highHalf = _mm512_or_si512(_mm512_srli_epi64(rest, 56), lanes(characters << 8));
    const __m512i negative = _mm512_srli_epi64(_mm512_cvtepu32_epi64(bits), 31);
    // ShortestSlots::at times 16, the size of an entry.
    const __m512i at = _mm512_ternarylogic_epi64(_mm512_slli_epi64(_mm512_cvtepi32_epi64(exponentFrom), 9),
                                                 _mm512_slli_epi64(count, 5), _mm512_slli_epi64(negative, 4), 0xFE);
    alignas(64) std::uint64_t layout[8];
    _mm512_store_si512(layout, _mm512_maskz_mov_epi64(static_cast<__mmask8>(~slow), at));
    const unsigned slowLanes = slow;
    out = layOutShortestFour<0>(out, eight, written < 4 ? written : 4, lowHalf, highHalf, layout, slowLanes & 0xF);
    if (written > 4) out = layOutShortestFour<4>(out, eight, written - 4, lowHalf, highHalf, layout, slowLanes >> 4);
    return out;
}

__attribute__((target(QUILL_AVX512_TARGET), noinline)) char *shortestRunEightWide(char *out, const RtFloat *values, size_t count) {
    const RtFloat *const end = values + count;
    for (; end - values >= 8; values += 8) out = shortestEightWide(out, values, 8);
    if (values == end) return out;
    return shortestEightWide(out, values, static_cast<int>(end - values));
}

// Short runs by the four-wide path; the check comes before the wide path
// sets up its frame.
char *formatShortestRunWide(char *out, const RtFloat *values, size_t count) {
    if (count < kFewestEightWide) return kAvx2Code.shortestRun(out, values, count);
    return shortestRunEightWide(out, values, count);
}

// Fully binary integers sixteen at a time: each value's code and its bytes,
// most significant first, in a 64-bit lane, the bytes the value does not
// need left out by the byte compression. A group holding a negative value
// goes one by one.
QUILL_AVX512 char *binaryIntegers(char *out, const RtInt *values, size_t count, RtInt &largest) {
    // Lane bytes 0..4: the code's place, then the value's bytes from the top.
    const __m512i order = _mm512_set_epi8(-1, -1, -1, 8, 9, 10, 11, -1, -1, -1, -1, 0, 1, 2, 3, -1,
                                          -1, -1, -1, 8, 9, 10, 11, -1, -1, -1, -1, 0, 1, 2, 3, -1,
                                          -1, -1, -1, 8, 9, 10, 11, -1, -1, -1, -1, 0, 1, 2, 3, -1,
                                          -1, -1, -1, 8, 9, 10, 11, -1, -1, -1, -1, 0, 1, 2, 3, -1);
    __m256i highest = _mm256_set1_epi32(largest);
    const RtInt *const end = values + count;
    for (; end - values >= 8; values += 8) {
        const __m256i group = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(values));
        highest = _mm256_max_epi32(highest, group);
        if (_mm256_movemask_ps(_mm256_castsi256_ps(group)) != 0) {
            RtInt ignored = -1;
            out = binary::putIntegersOneByOne(out, values, 8, ignored);
            continue;
        }
        const __m512i wide = _mm512_cvtepu32_epi64(group);
        // Bytes after the first, less one: (32 - leading zeros) / 8, which
        // keeps a clear top bit.
        const __m512i more = _mm512_srli_epi64(_mm512_sub_epi64(lanes(64), _mm512_lzcnt_epi64(wide)), 3);
        const __m512i text = _mm512_or_si512(_mm512_shuffle_epi8(wide, order), _mm512_add_epi64(more, lanes(binary::kInteger)));
        // The code's byte and the last `more` + 1 of the value's four.
        const __m512i kept = _mm512_or_si512(lanes(0xFF), _mm512_and_si512(_mm512_sllv_epi64(lanes(0xFFFFFFFF00), _mm512_slli_epi64(_mm512_sub_epi64(lanes(3), more), 3)), lanes(0xFFFFFFFF00)));
        const __mmask64 used = _mm512_test_epi8_mask(kept, kept);
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(used, text));
        out += __builtin_popcountll(used);
    }
    alignas(32) RtInt lanesHighest[8];
    _mm256_store_si256(reinterpret_cast<__m256i *>(lanesHighest), highest);
    for (RtInt value : lanesHighest) largest = value > largest ? value : largest;
    return binary::putIntegersOneByOne(out, values, static_cast<size_t>(end - values), largest);
}

// Sixteen floats a step, each one's bytes reversed by one byte shuffle.
QUILL_AVX512 char *bigEndianFloats(char *out, const RtFloat *values, size_t count) {
    const __m512i reverse = _mm512_set4_epi32(0x0C0D0E0F, 0x08090A0B, 0x04050607, 0x00010203);
    const RtFloat *const end = values + count;
    for (; end - values >= 16; values += 16, out += 64)
        _mm512_storeu_si512(out, _mm512_shuffle_epi8(_mm512_loadu_si512(values), reverse));
    for (; values != end; ++values) out = binary::putBigEndian(out, *values);
    return out;
}

}  // namespace

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

extern const VectorCode kAvx512Code = {
    VectorTarget::avx512,
    "avx512",
    formatFloatRunEightWide,
    formatShortestRunWide,
    formatIntegerRunWide,
    bigEndianFloats,
    binaryIntegers,
};

}  // namespace quill

#endif
