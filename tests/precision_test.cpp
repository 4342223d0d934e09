// The "rib" option's "precision": the text of every float a stream writes
// (parameter values, fixed arguments, NuPatch ranges) for the default, for
// printf's precisions and for the shortest exact text; what reads back; when
// the setting takes effect; and values it refuses.

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "output_settings.h"
#include "quill/ribreader.h"
#include "ri/ri.h"
#include "test_support.h"

using quilltest::requestsOf;

namespace {

void setPrecision(RtInt precision) { RiOption("rib", "precision", &precision, RI_NULL); }

// Every test leaves the process-wide setting at its default.
class Precision : public testing::Test {
protected:
    void TearDown() override { setPrecision(6); }
};

// Values that "%g" moves: 1234.567 and 100000.5 lose digits, 16777215 turns
// into an exponent, 0.1 and 1e-7 are not exact in binary, and "%f" writes
// 1e-7 as zero.
void awkwardValues() {
    RtFloat p[6] = {1234.567f, 100000.5f, 16777215, 0.1f, 1e-7f, 0.5f};
    RtFloat knots[4] = {0, 0, 1, 1};
    RiTranslate(1234.567f, 100000.5f, 16777215);
    RiSphere(0.1f, -1e-7f, 1e-7f, 360, RI_NULL);
    RiPoints(2, RI_P, p, RI_NULL);
    RiNuPatch(2, 2, knots, 1e-7f, 0.1f, 2, 2, knots, 100000.5f, 16777215, RI_NULL);
}

struct Golden {
    const char *name;
    RtInt precision;  // -1: never set
    std::string expected;
};

void PrintTo(const Golden &golden, std::ostream *out) { *out << golden.name; }

class PrecisionGolden : public Precision, public testing::WithParamInterface<Golden> {};

TEST_P(PrecisionGolden, WritesExactly) {
    if (GetParam().precision >= 0) setPrecision(GetParam().precision);
    EXPECT_EQ(requestsOf(awkwardValues), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PrecisionGolden,
    testing::Values(
        Golden{"Default", -1,
               "Translate 1234.57 100000 1.67772e+07 \n"
               "Sphere 0.1 -1e-07 1e-07 360\n"
               "Points  \"P\" [1234.57 100000 1.67772e+07 0.1 1e-07 0.5]\n"
               "NuPatch 2 2 [0 0 1 1] 0.000000 0.100000 2 2 [0 0 1 1] 100000.500000 16777215.000000 \n"},
        Golden{"SixIsTheDefault", 6,
               "Translate 1234.57 100000 1.67772e+07 \n"
               "Sphere 0.1 -1e-07 1e-07 360\n"
               "Points  \"P\" [1234.57 100000 1.67772e+07 0.1 1e-07 0.5]\n"
               "NuPatch 2 2 [0 0 1 1] 0.000000 0.100000 2 2 [0 0 1 1] 100000.500000 16777215.000000 \n"},
        Golden{"Shortest", 0,
               "Translate 1234.567 100000.5 16777215 \n"
               "Sphere 0.1 -1e-07 1e-07 360\n"
               "Points  \"P\" [1234.567 100000.5 16777215 0.1 1e-07 0.5]\n"
               "NuPatch 2 2 [0 0 1 1] 1e-07 0.1 2 2 [0 0 1 1] 100000.5 16777215 \n"},
        Golden{"Nine", 9,
               "Translate 1234.56702 100000.5 16777215 \n"
               "Sphere 0.100000001 -1.00000001e-07 1.00000001e-07 360\n"
               "Points  \"P\" [1234.56702 100000.5 16777215 0.100000001 1.00000001e-07 0.5]\n"
               "NuPatch 2 2 [0 0 1 1] 1.00000001e-07 0.100000001 2 2 [0 0 1 1] 100000.5 16777215 \n"},
        Golden{"Three", 3,
               "Translate 1.23e+03 1e+05 1.68e+07 \n"
               "Sphere 0.1 -1e-07 1e-07 360\n"
               "Points  \"P\" [1.23e+03 1e+05 1.68e+07 0.1 1e-07 0.5]\n"
               "NuPatch 2 2 [0 0 1 1] 1e-07 0.1 2 2 [0 0 1 1] 1e+05 1.68e+07 \n"},
        Golden{"One", 1,
               "Translate 1e+03 1e+05 2e+07 \n"
               "Sphere 0.1 -1e-07 1e-07 4e+02\n"
               "Points  \"P\" [1e+03 1e+05 2e+07 0.1 1e-07 0.5]\n"
               "NuPatch 2 2 [0 0 1 1] 1e-07 0.1 2 2 [0 0 1 1] 1e+05 2e+07 \n"}),
    [](const testing::TestParamInfo<Golden> &info) { return std::string(info.param.name); });

// ---- Reading back ---------------------------------------------------------------

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Finite floats of every magnitude: the extremes, subnormals, whole numbers
// around 2^24, and random bit patterns.
std::vector<RtFloat> floatsToWrite() {
    std::vector<RtFloat> values = {FLT_MAX, -FLT_MAX, FLT_MIN, 1e-45f, -0.0f, 16777216, 16777218.0f, 999999.94f,
                                   1e6f, 123456792.0f, 1e-5f, 3.4e-38f, 0.3f, 2.0f / 3, 99999.95f};
    std::mt19937 random(5);
    while (values.size() < 30000) {
        float value;
        const std::uint32_t bits = random();
        std::memcpy(&value, &bits, sizeof value);
        if (value - value == 0) values.push_back(value);
    }
    return values;
}

// How many of `values` come back different after writing them at
// `precision` (all as Points values, the first hundreds also as Sphere
// arguments and NuPatch ranges) and reading the stream with the RIB reader.
int valuesChangedByText(RtInt precision, const std::vector<RtFloat> &values) {
    setPrecision(precision);
    std::vector<RtFloat> written;
    const std::string rib = quilltest::ribOf([&] {
        RiPoints(static_cast<RtInt>(values.size() / 3), RI_P, const_cast<RtFloat *>(values.data()), RI_NULL);
        written.assign(values.begin(), values.begin() + static_cast<long>(values.size() / 3 * 3));
        RtFloat knots[4] = {0, 0, 1, 1};
        for (size_t i = 0; i + 4 <= 400; i += 4) {
            const RtFloat *v = &values[i];
            RiSphere(v[0], v[1], v[2], v[3], RI_NULL);
            RiNuPatch(2, 2, knots, v[0], v[1], 2, 2, knots, v[2], v[3], RI_NULL);
            for (int request = 0; request < 2; ++request) written.insert(written.end(), v, v + 4);
        }
    });
    std::vector<float> read;
    const std::string error = quill::readRibRequests(rib, [&](const quill::RibRequest &r) {
        if (r.keyword() == "Points") {
            for (float value : r.floats(1)) read.push_back(value);
        } else if (r.keyword() == "Sphere") {
            for (size_t i : {0, 1, 2, 3}) read.push_back(r.number(i));
        } else if (r.keyword() == "NuPatch") {
            for (size_t i : {3, 4, 8, 9}) read.push_back(r.number(i));
        }
        return true;
    });
    EXPECT_EQ(error, "");
    EXPECT_EQ(read.size(), written.size());
    int changed = 0;
    for (size_t i = 0; i < read.size() && i < written.size(); ++i) changed += bitsOf(read[i]) != bitsOf(written[i]);
    return changed;
}

TEST_F(Precision, ShortestAndNineDigitsReadBackExactly) {
    const std::vector<RtFloat> values = floatsToWrite();
    EXPECT_EQ(valuesChangedByText(0, values), 0);
    EXPECT_EQ(valuesChangedByText(9, values), 0);
    // The same check finds what six digits lose.
    EXPECT_GT(valuesChangedByText(6, values), 20000);
}

// Every output setting, precisions 0 and 9 among them, keeps values that
// "%g" moves, as parameter values and as fixed arguments. (Not the NuPatch
// ranges: the default "%f" drops digits that binary floats keep.)
TEST_F(Precision, EveryOutputSettingKeepsTheValues) {
    quilltest::expectEveryOutputSettingKeepsTheContent([] {
        RtFloat p[3] = {1234.567f, 100000.5f, 16777215};
        RiTranslate(1234.567f, 100000.5f, 16777215);
        RiSphere(1234.567f, -100000.5f, 16777215, 360, RI_NULL);
        RiPoints(1, RI_P, p, RI_NULL);
    });
}

// ---- When the setting counts ------------------------------------------------------

TEST_F(Precision, AppliesToStreamsOpenedAfterIt) {
    quilltest::TempPath first, second;
    setPrecision(0);
    RiBegin(first.c_str());
    RiTranslate(1234.567f, 0, 0);
    setPrecision(9);  // the open stream keeps the precision it began with
    RiTranslate(1234.567f, 0, 0);
    RiEnd();
    RiBegin(second.c_str());
    RiTranslate(1234.567f, 0, 0);
    RiEnd();
    EXPECT_EQ(quilltest::readFile(first.str()), std::string(quilltest::kHeader) + "Translate 1234.567 0 0 \nTranslate 1234.567 0 0 \n\n");
    EXPECT_EQ(quilltest::readFile(second.str()), std::string(quilltest::kHeader) + "Translate 1234.56702 0 0 \n\n");
}

TEST_F(Precision, CreatedContextsKeepTheDefault) {
    quilltest::TempPath path;
    setPrecision(0);
    RtContextHandle created = RiCreateContext(path.c_str());
    RiContext(created);
    RiTranslate(1234.567f, 0, 0);
    RiEnd();
    EXPECT_EQ(quilltest::readFile(path.str()), std::string(quilltest::kHeader) + "Translate 1234.57 0 0 \n\n");
}

TEST_F(Precision, BinaryFloatsStayExactTextFollowsThePrecision) {
    setPrecision(0);
    RtString binary = "binary", ascii = "ascii";
    RiOption("rib", "format", &binary, RI_NULL);
    const std::string rib = requestsOf([] {
        RtFloat color[1] = {0.1f};
        RiSphere(1234.567f, -1, 1, 360, "Kd", color, RI_NULL);
    });
    RiOption("rib", "format", &ascii, RI_NULL);
    EXPECT_EQ(rib, std::string("Sphere 1234.567 -1 1 360 \"Kd\" \xC8\x01\x3D\xCC\xCC\xCD\n"));
}

TEST_F(Precision, OutOfRangeIsReportedAndIgnored) {
    quilltest::CapturedReports reports;
    setPrecision(3);
    for (RtInt bad : {-1, 10, 17}) setPrecision(bad);
    EXPECT_EQ(reports.text(),
              "quill: \"rib\" \"precision\" -1 is outside 0 to 9; precision stays 3\n"
              "quill: \"rib\" \"precision\" 10 is outside 0 to 9; precision stays 3\n"
              "quill: \"rib\" \"precision\" 17 is outside 0 to 9; precision stays 3\n");
    EXPECT_EQ(requestsOf([] { RiTranslate(1234.567f, 0, 0); }), "Translate 1.23e+03 0 0 \n");
}

}  // namespace
