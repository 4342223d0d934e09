// Every float bit pattern through one of the float formatters, on two
// threads; the first failures are printed. "general": formatFloat against
// snprintf("%g"). "shortest": formatShortest reads back with strtof as the
// same float, is no longer than "%.9g", and has as few digits as the
// library's shortest form (non-finite values as "%g" writes them). "runs":
// formatFloatRun on the patterns in order, in runs of 1 to 40 values in turn
// (every lane position and every tail of the four-wide path sees every kind
// of value), each value against snprintf("%g"), and its count of infinities
// and NaNs.

#include <locale.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "bench.h"
#include "ribwriter/number_text.h"

namespace quill::bench {

namespace {

struct Tally {
    std::atomic<std::uint64_t> checked{0};
    std::atomic<std::uint64_t> failures{0};
};

// One pattern's check: false where it fails, with our text and the one it
// was held against for the report.
using PatternCheck = bool (*)(float value, char *ours, char *reference);

bool generalMatchesPrintf(float value, char *ours, char *reference) {
    *formatFloat(ours, value) = '\0';
    std::snprintf(reference, kMaxNumberText, "%g", static_cast<double>(value));
    return std::strcmp(ours, reference) == 0;
}

// Significant digits of a number's text, leading and trailing zeros aside.
int significantDigits(const char *text) {
    int count = 0, zerosAtEnd = 0;
    for (const char *p = text; *p != '\0' && *p != 'e'; ++p) {
        if (*p < '0' || *p > '9' || (count == 0 && *p == '0')) continue;
        ++count;
        zerosAtEnd = *p == '0' ? zerosAtEnd + 1 : 0;
    }
    return count - zerosAtEnd;
}

bool shortestReadsBack(float value, char *ours, char *reference) {
    *formatShortest(ours, value) = '\0';
    if (!std::isfinite(value)) {
        std::snprintf(reference, kMaxNumberText, "%g", static_cast<double>(value));
        return std::strcmp(ours, reference) == 0;
    }
    const float back = std::strtof(ours, nullptr);
    // to_chars with a precision writes what printf's "%.<n>g" writes, in a
    // sixth of snprintf's time, which would triple the run.
    *std::to_chars(reference, reference + kMaxNumberText - 1, static_cast<double>(value), std::chars_format::general, 9)
         .ptr = '\0';
    if (std::memcmp(&back, &value, sizeof value) != 0 || std::strlen(ours) > std::strlen(reference)) return false;
    char fewest[kMaxNumberText];
    *std::to_chars(fewest, fewest + sizeof fewest - 1, value, std::chars_format::scientific).ptr = '\0';
    if (significantDigits(ours) == significantDigits(fewest)) return true;
    std::strcpy(reference, fewest);
    return false;
}

struct Mode {
    const char *name;
    const char *description;
    PatternCheck check;
};

constexpr Mode kModes[] = {
    {"general", "formatFloat against snprintf(\"%g\")", generalMatchesPrintf},
    {"shortest", "formatShortest: reads back, no longer than \"%.9g\", fewest digits", shortestReadsBack},
    {"runs", "formatFloatRun in runs of 1 to 40 against snprintf(\"%g \")", nullptr},
};

constexpr std::uint64_t kBatch = 1 << 20;

// The "runs" mode on one batch of patterns.
std::uint64_t checkRuns(std::uint64_t batch, std::uint64_t end, std::vector<float> &values, std::vector<char> &text,
                        std::uint64_t failuresBefore) {
    const size_t count = static_cast<size_t>(end - batch);
    unsigned long nonFinite = 0;
    for (size_t i = 0; i < count; ++i) {
        const auto bits = static_cast<std::uint32_t>(batch + i);
        std::memcpy(&values[i], &bits, sizeof bits);
        nonFinite += !std::isfinite(values[i]);
    }
    const unsigned long countedBefore = nonFiniteFormatted;
    char *out = text.data();
    for (size_t start = 0, length = 1; start < count; start += length, length = length % 40 + 1)
        out = formatFloatRun(out, values.data() + start, std::min(length, count - start));
    std::uint64_t failures = 0;
    if (nonFiniteFormatted - countedBefore != nonFinite) {
        std::printf("  counts %lu infinities and NaNs from 0x%08" PRIx64 ", against %lu\n", nonFiniteFormatted - countedBefore,
                    batch, nonFinite);
        ++failures;
    }
    const char *p = text.data();
    for (size_t i = 0; i < count; ++i) {
        char reference[kMaxNumberText];
        const int length = std::snprintf(reference, sizeof reference, "%g ", static_cast<double>(values[i]));
        const char *next = static_cast<const char *>(std::memchr(p, ' ', static_cast<size_t>(out - p)));
        next = next == nullptr ? out : next + 1;
        if (next - p == length && std::memcmp(p, reference, static_cast<size_t>(length)) == 0) {
            p = next;
            continue;
        }
        if (failuresBefore + failures < 20)
            std::printf("  fails at 0x%08" PRIx64 ": \"%.*s\", against \"%s\"\n", batch + i, static_cast<int>(next - p), p, reference);
        ++failures;
        p = next;
    }
    return failures;
}

void checkRange(PatternCheck check, std::uint64_t first, std::uint64_t last, Tally &tally) {
    // snprintf and strtof follow the thread's locale; the comparison is with the C one.
    const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const locale_t previous = uselocale(cLocale);
    std::vector<float> values(check == nullptr ? kBatch : 0);
    std::vector<char> text(check == nullptr ? kBatch * (kMaxFloatText + 1) + kMaxNumberText : 0);
    for (std::uint64_t batch = first; batch < last; batch += kBatch) {
        const std::uint64_t end = batch + kBatch < last ? batch + kBatch : last;
        if (check == nullptr) {
            tally.failures += checkRuns(batch, end, values, text, tally.failures.load());
            tally.checked += end - batch;
            continue;
        }
        std::uint64_t failures = 0;
        for (std::uint64_t pattern = batch; pattern < end; ++pattern) {
            const auto bits = static_cast<std::uint32_t>(pattern);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            char ours[kMaxNumberText + 1];
            char reference[kMaxNumberText];
            if (check(value, ours, reference)) continue;
            if (tally.failures.load() + failures < 20)
                std::printf("  fails at 0x%08" PRIx32 ": \"%s\", against \"%s\"\n", bits, ours, reference);
            ++failures;
        }
        tally.failures += failures;
        tally.checked += end - batch;
    }
    uselocale(previous);
    freelocale(cLocale);
}

}  // namespace

int checkAllFloats(const char *modeName) {
    const Mode *mode = nullptr;
    for (const Mode &m : kModes)
        if (std::strcmp(m.name, modeName) == 0) mode = &m;
    if (mode == nullptr) {
        std::fprintf(stderr, "quill-bench: unknown all-floats mode \"%s\" (general, shortest or runs)\n", modeName);
        return 2;
    }
    constexpr std::uint64_t kAll = std::uint64_t{1} << 32;
    const auto start = std::chrono::steady_clock::now();
    Tally tally;
    std::vector<std::thread> threads;
    constexpr int kThreads = 2;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(checkRange, mode->check, kAll / kThreads * i, kAll / kThreads * (i + 1),
                             std::ref(tally));
    std::printf("%s on all 2^32 float bit patterns, %d threads\n", mode->description, kThreads);
    for (;;) {
        const std::uint64_t checked = tally.checked.load();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("  %5.1f%% checked, %" PRIu64 " failures, %.0f s\n",
                    100.0 * static_cast<double>(checked) / static_cast<double>(kAll),
                    tally.failures.load(), seconds);
        std::fflush(stdout);
        if (checked == kAll) break;
        std::this_thread::sleep_for(std::chrono::seconds(30));
    }
    for (std::thread &thread : threads) thread.join();
    const std::uint64_t failures = tally.failures.load();
    std::printf("%s: %" PRIu64 " of %" PRIu64 " patterns fail\n", failures == 0 ? "PASS" : "FAIL", failures, kAll);
    return failures == 0 ? 0 : 1;
}

}  // namespace quill::bench
