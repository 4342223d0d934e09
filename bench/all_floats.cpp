// Every float bit pattern through formatFloat and through snprintf("%g"), on
// two threads; the first mismatches are printed.

#include <locale.h>

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "bench.h"
#include "ribwriter/number_text.h"

namespace quill::bench {

namespace {

struct Tally {
    std::atomic<std::uint64_t> checked{0};
    std::atomic<std::uint64_t> mismatches{0};
};

void checkRange(std::uint64_t first, std::uint64_t last, Tally &tally) {
    // snprintf follows the thread's locale; the comparison is with the C one.
    const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const locale_t previous = uselocale(cLocale);
    constexpr std::uint64_t kBatch = 1 << 20;
    for (std::uint64_t batch = first; batch < last; batch += kBatch) {
        const std::uint64_t end = batch + kBatch < last ? batch + kBatch : last;
        std::uint64_t mismatches = 0;
        for (std::uint64_t pattern = batch; pattern < end; ++pattern) {
            const auto bits = static_cast<std::uint32_t>(pattern);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            char ours[kMaxNumberText + 1];
            *formatFloat(ours, value) = '\0';
            char theirs[kMaxNumberText];
            std::snprintf(theirs, sizeof theirs, "%g", static_cast<double>(value));
            if (std::strcmp(ours, theirs) != 0) {
                if (tally.mismatches.load() + mismatches < 20)
                    std::printf("  mismatch at 0x%08" PRIx32 ": \"%s\", snprintf \"%s\"\n", bits,
                                ours, theirs);
                ++mismatches;
            }
        }
        tally.mismatches += mismatches;
        tally.checked += end - batch;
    }
    uselocale(previous);
    freelocale(cLocale);
}

}  // namespace

int checkAllFloats() {
    constexpr std::uint64_t kAll = std::uint64_t{1} << 32;
    const auto start = std::chrono::steady_clock::now();
    Tally tally;
    std::vector<std::thread> threads;
    constexpr int kThreads = 2;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(checkRange, kAll / kThreads * i, kAll / kThreads * (i + 1),
                             std::ref(tally));
    std::printf("formatFloat against snprintf(\"%%g\") on all 2^32 float bit patterns, %d threads\n",
                kThreads);
    for (;;) {
        const std::uint64_t checked = tally.checked.load();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("  %5.1f%% checked, %" PRIu64 " mismatches, %.0f s\n",
                    100.0 * static_cast<double>(checked) / static_cast<double>(kAll),
                    tally.mismatches.load(), seconds);
        std::fflush(stdout);
        if (checked == kAll) break;
        std::this_thread::sleep_for(std::chrono::seconds(30));
    }
    for (std::thread &thread : threads) thread.join();
    const std::uint64_t mismatches = tally.mismatches.load();
    std::printf("%s: %" PRIu64 " of %" PRIu64 " patterns differ\n",
                mismatches == 0 ? "PASS" : "FAIL", mismatches, kAll);
    return mismatches == 0 ? 0 : 1;
}

}  // namespace quill::bench
