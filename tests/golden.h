#pragma once
// The golden test the request tests share: a table of named call sequences,
// each with the whole text it must write, and the same content whatever the
// output settings.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "cpp_replay.h"
#include "golden_dump.h"
#include "output_settings.h"
#include "test_support.h"

namespace quilltest {

struct Golden {
    const char *name;
    std::function<void()> calls;
    std::string expected;  // what stands between the header and the last line feed
    // Skip for a stream odd on purpose, which no reader should be asked to judge.
    RoundTrip roundTrip = RoundTrip::Check;
    FullBinaryRequests fullBinary = FullBinaryRequests::Compare;
};

inline void PrintTo(const Golden &golden, std::ostream *out) { *out << golden.name; }

// Names an instantiated case after its golden.
inline std::string goldenName(const testing::TestParamInfo<Golden> &info) { return info.param.name; }

class GoldenTest : public testing::TestWithParam<Golden> {
protected:
    void expectWritten() const {
        EXPECT_EQ(requestsOf(GetParam().calls, GetParam().roundTrip), GetParam().expected);
        dumpGoldenStreams(GetParam().calls, GetParam().roundTrip);
    }
    void expectEveryOutputSettingKeepsTheContent() const {
        quilltest::expectEveryOutputSettingKeepsTheContent(GetParam().calls, GetParam().roundTrip, GetParam().fullBinary);
    }
    void expectCppInterfaceWritesTheSame() const { quilltest::expectCppInterfaceWritesTheSame(GetParam().calls, GetParam().fullBinary); }
};

}  // namespace quilltest

// A suite of goldens: every case of its instantiations writes exactly its
// text, keeps its content through every output setting, and is written the
// same through the C++ interface.
#define QUILL_GOLDEN_SUITE(Suite)                                                                   \
    class Suite : public ::quilltest::GoldenTest {};                                                \
    TEST_P(Suite, WritesExactly) { expectWritten(); }                                               \
    TEST_P(Suite, EveryOutputSettingKeepsTheContent) { expectEveryOutputSettingKeepsTheContent(); } \
    TEST_P(Suite, CppInterfaceWritesTheSame) { expectCppInterfaceWritesTheSame(); }
