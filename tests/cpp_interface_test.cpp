// The C++ interface beyond what the golden replay shows: value lists of the
// wrong length or kind, requests whose own arrays disagree, the forms a
// value may take, and streams that own their settings and their context.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cpp_replay.h"
#include "quill/ri.hpp"
#include "quill/riblayouts.h"
#include "ribwriter/counts.h"
#include "test_support.h"

namespace {

using quilltest::CapturedReports;
using quilltest::kHeader;
using quilltest::readFile;
using quilltest::TempPath;

// What `calls` write between the header and the last line feed of a stream
// of `settings`.
std::string written(const std::function<void(quill::Stream &)> &calls, quill::Settings settings = {}) {
    TempPath path;
    {
        quill::Stream rib(path.c_str(), settings);
        calls(rib);
    }
    const std::string rib = readFile(path.str());
    const std::string header = kHeader;
    if (rib.compare(0, header.size(), header) != 0 || rib.empty() || rib.back() != '\n') return "<malformed: " + rib + ">";
    return rib.substr(header.size(), rib.size() - header.size() - 1);
}

// Heap arrays of exactly their length, so that a read past one is caught by
// the address sanitizer.
const std::vector<float> nine(9, 0.5f), twelve(12, 0.25f), one{0.5f}, two{0.5f, 0.6f}, none;
const std::vector<float> square{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
const std::vector<int> quadSize{4}, quad{0, 1, 2, 3}, pastTheEnd{0, 1, 2, 4}, twoQuads{4, 4};

struct LengthCase {
    const char *name;
    std::function<void(quill::Stream &)> calls;
    std::string rib;
    std::string report;  // "" for none
};

void PrintTo(const LengthCase &c, std::ostream *out) { *out << c.name; }

class WrongLengths : public testing::TestWithParam<LengthCase> {};

TEST_P(WrongLengths, AreReportedAndLeftOut) {
    CapturedReports reports;
    EXPECT_EQ(written(GetParam().calls), GetParam().rib);
    if (GetParam().report.empty())
        EXPECT_EQ(reports.text(), "");
    else
        EXPECT_NE(reports.text().find(GetParam().report), std::string::npos) << reports.text();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ValueLists, WrongLengths,
    testing::Values(
        LengthCase{"TooShortForTheVertices",
                   [](quill::Stream &rib) { rib.Polygon({{"P", square}, {"Cs", nine}}); },
                   "Polygon \"P\" [0 0 0 1 0 0 1 1 0 0 1 0]\n",
                   "parameter \"Cs\" has 9 values where this request takes 12; left out"},
        LengthCase{"TooLongForOneValue",
                   [](quill::Stream &rib) { rib.Surface("plastic", {{"Kd", two}, {"Ks", 0.25f}}); },
                   "Surface \"plastic\" \"Ks\" [0.25]\n",
                   "parameter \"Kd\" has 2 values where this request takes 1; left out"},
        LengthCase{"ClassCountOfAQuadric",
                   [](quill::Stream &rib) { rib.Sphere(1, -1, 1, 360, {{"varying float v", two}, {"uniform float u", one}}); },
                   "Sphere 1 -1 1 360 \"uniform float u\" [0.5]\n",
                   "parameter \"varying float v\" has 2 values where this request takes 4; left out"},
        LengthCase{"UniformCountsFaces",
                   [](quill::Stream &rib) { rib.PointsPolygons(twoQuads, std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3}, {{"P", square}, {"uniform float id", one}}); },
                   "PointsPolygons[4 4 ] [0 1 2 3 0 1 2 3 ]  \"P\" [0 0 0 1 0 0 1 1 0 0 1 0]\n",
                   "parameter \"uniform float id\" has 1 value where this request takes 2; left out"},
        LengthCase{"Empty",
                   [](quill::Stream &rib) { rib.Surface("plastic", {{"Kd", none}}); },
                   "Surface \"plastic\"\n",
                   "parameter \"Kd\" has 0 values where this request takes 1; left out"},
        LengthCase{"StringsForFloats",
                   [](quill::Stream &rib) { rib.Surface("plastic", {{"Kd", "half"}}); },
                   "Surface \"plastic\"\n",
                   "quill: parameter \"Kd\" takes floats, given strings; left out"},
        LengthCase{"NumbersForAString",
                   [](quill::Stream &rib) { rib.Surface("paint", {{"string texturename", 1}}); },
                   "Surface \"paint\"\n",
                   "quill: parameter \"string texturename\" takes strings, given integers; left out"},
        LengthCase{"FractionForAnInteger",
                   [](quill::Stream &rib) { rib.Option("limits", {{"integer[2] bucketsize", {16.5, 16.0}}}); },
                   "Option \"limits\"\n",
                   "quill: parameter \"integer[2] bucketsize\" takes integers, given 16.5; left out"},
        LengthCase{"WholeNumbersConvert",
                   [](quill::Stream &rib) { rib.Option("limits", {{"integer[2] bucketsize", {16.0, 32.0}}}); rib.LightSource("spotlight", {{"from", {0, 0, 1}}}); },
                   "Option \"limits\" \"integer[2] bucketsize\" [16 32 ]\nLightSource \"spotlight\" 1 \"from\" [0 0 1]\n",
                   ""}),
    [](const testing::TestParamInfo<LengthCase> &info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    RequestArrays, WrongLengths,
    testing::Values(
        LengthCase{"IndexPastThePoints",
                   [](quill::Stream &rib) { rib.PointsPolygons(quadSize, pastTheEnd, {{"P", square}}); },
                   "",
                   "quill: PointsPolygons: index 4 is past the 4 points given; request left out"},
        LengthCase{"VertexCountsPastTheIndices",
                   [](quill::Stream &rib) { rib.PointsPolygons(twoQuads, quad, {{"P", square}}); },
                   "",
                   "quill: PointsPolygons: nvertices adds up to 8, not the 4 entries of vertices; request left out"},
        LengthCase{"LoopCountsPastTheLoops",
                   [](quill::Stream &rib) { rib.PointsGeneralPolygons(std::vector<int>{2}, quadSize, quad, {{"P", square}}); },
                   "",
                   "quill: PointsGeneralPolygons: nloops adds up to 2, not the 1 entries of nvertices; request left out"},
        LengthCase{"TagArgumentsMiscounted",
                   [](quill::Stream &rib) { rib.SubdivisionMesh("catmull-clark", quadSize, quad, {"crease"}, std::vector<int>{2, 1}, std::vector<int>{0}, one, {{"P", square}}); },
                   "",
                   "quill: SubdivisionMesh: nargs does not count the integer and float arguments given; request left out"},
        LengthCase{"KnotsShort",
                   [](quill::Stream &rib) { rib.NuPatch(2, 2, std::vector<float>{0, 0, 1}, 0, 1, 2, 2, std::vector<float>{0, 0, 1, 1}, 0, 1, {{"P", square}}); },
                   "",
                   "quill: NuPatch: the knot vectors take nu + uorder and nv + vorder knots; request left out"},
        LengthCase{"ColorSamplesUneven",
                   [](quill::Stream &rib) { rib.ColorSamples(nine, twelve); },
                   "",
                   "quill: ColorSamples: nRGB and RGBn hold three floats per sample each; request left out"},
        LengthCase{"TrimCurveOrdersShort",
                   [](quill::Stream &rib) { rib.TrimCurve(std::vector<int>{1}, std::vector<int>{}, {}, {}, {}, {}, {}, {}, {}); },
                   "",
                   "quill: TrimCurve: order, min, max and n take one entry for each curve; request left out"},
        LengthCase{"ProceduralDataShort",
                   [](quill::Stream &rib) { rib.Procedural({"prog"}, {0, 1, 0, 1, 0, 1}, RiProcRunProgram); },
                   "",
                   "quill: Procedural: the procedural takes one string of data for DelayedReadArchive, two for the others; request left out"},
        LengthCase{"EmptyArchiveHandle",
                   [](quill::Stream &rib) { rib.ReadArchive(quill::ArchiveHandle{}); },
                   "",
                   "quill: ReadArchive: the archive handle is empty; request left out"}),
    [](const testing::TestParamInfo<LengthCase> &info) { return info.param.name; });
// clang-format on

// Every request of the table reaches each surface made from it but the
// library's own (which would not compile): the reader's layouts and the C++
// replay of the goldens. quill-cat and the Python module check theirs in
// their own tests, the C procedures the list of procedures_test.
TEST(GeneratedSurfaces, HoldEveryRequestOfTheTable) {
    std::vector<std::string> missing;
    const auto check = [&](const char *name, const char *tools) {
        if (std::string(tools) == "none") return;
        if (quill::findRibRequestLayout(name) == nullptr) missing.push_back(std::string(name) + ": no layout in the reader");
        if (!quilltest::replaysThroughCpp(name)) missing.push_back(std::string(name) + ": no row in the C++ replay");
    };
#define RI_REQUEST(Name, Block, Tools, Arguments) check(#Name, #Tools);
#define RI_PARAM_REQUEST RI_REQUEST
#define RI_VECTOR_REQUEST RI_REQUEST
#define RI_CUSTOM_REQUEST(Result, Name, Block, Tools, Arguments) check(#Name, #Tools);
#define RI_CUSTOM_PARAM_REQUEST RI_CUSTOM_REQUEST
#include "context/requests.def"
    EXPECT_EQ(missing, std::vector<std::string>{});
    EXPECT_FALSE(quilltest::replaysThroughCpp("Sparkle"));
}

// Sizes past what an RtInt counts are reported and the request left out,
// never cut to fit: no more than one value of each array stands behind them,
// and none is read.
const float aFloat = 0.5f;
const int anInt = 4;
constexpr std::size_t kPastRtInt = (std::size_t{1} << 32) + 2;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    CountsPastAnRtInt, WrongLengths,
    testing::Values(
        LengthCase{"MotionTimes",
                   [](quill::Stream &rib) { rib.MotionBegin(quill::Span<float>(&aFloat, kPastRtInt)); },
                   "",
                   "quill: MotionBegin: times holds 4294967298 values, more than an RtInt counts; request left out"},
        LengthCase{"Faces",
                   [](quill::Stream &rib) { rib.PointsPolygons(quill::Span<int>(&anInt, kPastRtInt), quad, {{"P", square}}); },
                   "",
                   "quill: PointsPolygons: nvertices holds 4294967298 values, more than an RtInt counts; request left out"},
        LengthCase{"PolygonVertices",
                   [](quill::Stream &rib) { rib.Polygon({{"P", quill::Values(&aFloat, 3 * kPastRtInt)}}); },
                   "",
                   "quill: Polygon: the parameters give 4294967298 vertices, more than an RtInt counts; request left out"},
        LengthCase{"PairValues",
                   [](quill::Stream &rib) { rib.Surface("plastic", {{"Kd", quill::Values(&aFloat, kPastRtInt)}}); },
                   "Surface \"plastic\"\n",
                   "parameter \"Kd\" has 4294967298 values where this request takes 1; left out"},
        LengthCase{"TransformedPoints",
                   [](quill::Stream &rib) { RtPoint point{}; EXPECT_EQ(rib.TransformPoints("object", "world", &point, kPastRtInt), nullptr); },
                   "",
                   "quill: TransformPoints: more points than an RtInt counts; request left out"}),
    [](const testing::TestParamInfo<LengthCase> &info) { return info.param.name; });
// clang-format on

// A call that only checks writes nothing, changes nothing of the stream,
// reports nothing, and keeps the first report the call would make.
TEST(CheckingACall, WritesNothingAndKeepsTheFirstReport) {
    TempPath path;
    CapturedReports reports;
    RiBegin(path.c_str());
    quill::Verdict verdict;
    quill::Lengths check;
    check.check = &verdict;
    RtFloat points[12] = {};
    RtToken tokens[1] = {const_cast<RtToken>("P")};
    RtPointer values[1] = {points};
    const quill::GivenValues twelve[1] = {{12, quill::GivenValues::Floats}};
    const long long sphere[4] = {-1, -1, -1, -1};
    check.arguments = sphere;
    QuillSphereV(1, -1, 1, 360, 1, tokens, values, &check);
    QuillSurfaceV(const_cast<RtToken>("plastic"), 0, nullptr, nullptr, &check);
    EXPECT_EQ(QuillLightSourceV(const_cast<RtToken>("spotlight"), 0, nullptr, nullptr, &check), nullptr);
    RtToken binary[1] = {const_cast<RtToken>("binary")};
    RtInt on = 1;
    RtPointer onValue[1] = {&on};
    QuillOptionV(const_cast<RtToken>("rib"), 1, binary, onValue, &check);
    EXPECT_FALSE(verdict);
    RtInt nvertices[2] = {4, 4}, vertices[4] = {0, 1, 2, 3};
    const long long mesh[3] = {-1, 2, 4};
    check.arguments = mesh;
    check.pairs = twelve;
    QuillPointsPolygonsV(0, nvertices, vertices, 1, tokens, values, &check);
    QuillPointsPolygonsV(0, nvertices, nullptr, 1, tokens, values, &check);  // a second mistake: the first stays
    EXPECT_EQ(verdict.text, "quill: PointsPolygons: nvertices adds up to 8, not the 4 entries of vertices; request left out");
    EXPECT_EQ(verdict.reason, "nvertices adds up to 8, not the 4 entries of vertices");
    EXPECT_EQ(std::make_pair(verdict.code, verdict.severity), std::make_pair(RIE_CONSISTENCY, RIE_ERROR));
    EXPECT_TRUE(verdict.leftOut);
    EXPECT_EQ(reports.text(), "");
    // The stream goes on as if nothing had been asked: text floats, light 1.
    RiTranslate(1, 2, 3);
    RiLightSource("spotlight", RI_NULL);
    RiEnd();
    EXPECT_EQ(readFile(path.str()), std::string(kHeader) + "Translate 1 2 3 \nLightSource \"spotlight\" 1\n\n");
}

// A caller that gives the vertex count of Polygon or Points itself (its
// length entry 0 or more, as the Python module passes a count given first)
// has the request written with it, and the pairs checked against it; without
// it the pairs give the count.
TEST(CallersOwnCount, IsWrittenWithAndTheParametersCheckedAgainstIt) {
    struct Case {
        bool points;
        long long entry;
        RtInt count;
        const char *text, *reports;
    } cases[] = {
        {false, 4, 4, "Polygon \"P\" [0 0 0 1 0 0 1 1 0 0 1 0]\n", ""},
        {true, 0, 4, "Points  \"P\" [0 0 0 1 0 0 1 1 0 0 1 0]\n", ""},
        {false, -1, 9, "Polygon \"P\" [0 0 0 1 0 0 1 1 0 0 1 0]\n", ""},
        {false, 3, 3, "", "quill: Polygon: nvertices is 3, but the parameters give 4; request left out\n"},
        {true, 0, 5, "", "quill: Points: npoints is 5, but the parameters give 4; request left out\n"},
        {false, 0, -4, "", "quill: Polygon: negative nvertices -4 taken as 0\nquill: Polygon: nvertices is 0, but the parameters give 4; request left out\n"},
    };
    RtFloat square[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    RtToken tokens[1] = {const_cast<RtToken>("P")};
    RtPointer values[1] = {square};
    const quill::GivenValues twelve[1] = {{12, quill::GivenValues::Floats}};
    for (const Case &c : cases) {
        TempPath path;
        CapturedReports reports;
        quill::Lengths lengths;
        const long long entries[1] = {c.entry};
        lengths.arguments = entries;
        lengths.pairs = twelve;
        RiBegin(path.c_str());
        (c.points ? QuillPointsV : QuillPolygonV)(c.count, 1, tokens, values, &lengths);
        RiEnd();
        EXPECT_EQ(readFile(path.str()), std::string(kHeader) + c.text + "\n") << c.count;
        EXPECT_EQ(reports.text(), c.reports) << c.count;
    }
}

// Every form a value list may take writes the same values.
TEST(CppValues, EveryFormWritesTheSameValues) {
    const float cArray[3] = {0, 0.5f, 1};
    const std::array<float, 3> array{0, 0.5f, 1};
    const std::vector<double> doubles{0, 0.5, 1};
    const std::vector<std::string> names{"a", "b"};
    const char *cNames[2] = {"a", "b"};
    const std::vector<std::function<void(quill::Stream &)>> forms = {
        [&](quill::Stream &rib) { rib.Surface("s", {{"color c", {0.f, 0.5f, 1.f}}, {"string[2] n", {"a", "b"}}}); },
        [&](quill::Stream &rib) { rib.Surface("s", {{"color c", cArray}, {"string[2] n", names}}); },
        [&](quill::Stream &rib) { rib.Surface("s", {{"color c", array}, {"string[2] n", cNames}}); },
        [&](quill::Stream &rib) { rib.Surface("s", {{"color c", doubles}, {"string[2] n", quill::Values(cNames, 2)}}); },
        [&](quill::Stream &rib) { rib.Surface("s", {{std::string("color c"), quill::Values(array.data(), 3)}, {"string[2] n", {"a", "b"}}}); },
    };
    for (const auto &form : forms) EXPECT_EQ(written(form), "Surface \"s\" \"color c\" [0 0.5 1] \"string[2] n\" [\"a\" \"b\"]\n");
    // Single values, and pairs past those kept on the stack.
    std::vector<quill::Param> many;
    for (int k = 0; k < 20; ++k) many.emplace_back("Kd", k);
    const std::string one = written([&](quill::Stream &rib) { rib.Surface("s", {{"Kd", 1}, {"Kd", 0.5}, {"Kd", 0.25f}, {"string texturename", std::string("t")}}); });
    EXPECT_EQ(one, "Surface \"s\" \"Kd\" [1] \"Kd\" [0.5] \"Kd\" [0.25] \"string texturename\" [\"t\"]\n");
    std::string expected = "Surface \"s\"";
    for (int k = 0; k < 20; ++k) expected += " \"Kd\" [" + std::to_string(k) + "]";
    EXPECT_EQ(written([&](quill::Stream &rib) { rib.Surface("s", many); }), expected + "\n");
}

// The handles of archive blocks and of lights come back to the requests that
// take them, and file lists are containers.
TEST(CppHandles, ComeBackToTheRequestsThatTakeThem) {
    const std::vector<std::string> clouds{"a.ptc", "b.ptc"};
    const std::string rib = written([&](quill::Stream &rib) {
        quill::ArchiveHandle tree;
        {
            const std::string name = "tree";
            tree = rib.ArchiveBegin(name.c_str());
        }  // the handle is the stream's own copy of the name
        rib.Cylinder(0.1f, 0, 1, 360);
        rib.ArchiveEnd();
        const quill::LightHandle key = rib.Light("spherelight", "key", {{"float intensity", 2.0f}});
        const quill::LightHandle spot = rib.LightSource("spotlight");
        rib.ReadArchive(tree);
        rib.Illuminate(key, false);
        rib.Illuminate(spot, false);
        rib.MakeBrickMap(clouds, "m.bkm");
        rib.MakeOcclusion({"a.sm"}, "o.sm", {{"float bias", 0.1f}});
        rib.Procedural2(RiProc2DelayedReadArchive, RiSimpleBound, {{"string filename", "x.rib"}});
    });
    EXPECT_EQ(rib,
              "ArchiveBegin \"tree\"\n"
              "Cylinder 0.1 0 1 360\n"
              "ArchiveEnd\n"
              "Light \"spherelight\" \"key\" \"float intensity\" [2]\n"
              "LightSource \"spotlight\" 1\n"
              "ReadArchive \"tree\"\n"
              "Illuminate \"key\" 0\n"
              "Illuminate 1 0\n"
              "MakeBrickMap [\"a.ptc\" \"b.ptc\"] \"m.bkm\"\n"
              "MakeOcclusion [\"a.sm\"] \"o.sm\" \"float bias\" [0.1]\n"
              "Procedural2 \"DelayedReadArchive2\" \"SimpleBound\" \"string filename\" [\"x.rib\"]\n");
}

// Streams keep their own settings and context, side by side and in threads,
// and leave the process's "rib" option and the C binding's context alone.
TEST(CppStreams, KeepTheirOwnSettingsAndContext) {
    TempPath first, second, cStream;
    quill::Settings indented;
    indented.asciiStyle = quill::Settings::AsciiStyle::Indented;
    {
        quill::Stream a(first.c_str(), indented);
        quill::Stream b(second.c_str());
        a.WorldBegin();
        b.WorldBegin();
        RiBegin(cStream.c_str());
        const RtContextHandle c = RiGetContext();
        a.Sphere(1, -1, 1, 360);
        RiContext(c);  // a C caller selects its context again after a stream's call
        RiWorldBegin();
        std::thread([&] { b.Sphere(2, -2, 2, 360); }).join();
        a.WorldEnd();
        b.WorldEnd();
        RiContext(c);
        RiWorldEnd();
        RiEnd();
    }
    const std::string header = kHeader;
    EXPECT_EQ(readFile(first.str()), header + "WorldBegin\n    Sphere 1 -1 1 360\nWorldEnd\n\n");
    EXPECT_EQ(readFile(second.str()), header + "WorldBegin\nSphere 2 -2 2 360\nWorldEnd\n\n");
    EXPECT_EQ(readFile(cStream.str()), header + "WorldBegin\nWorldEnd\n\n");
}

// A stream abandoned by an exception, or moved, is still ended exactly once.
TEST(CppStreams, EndWithTheirOwnerAndMove) {
    TempPath path;
    try {
        quill::Stream rib(path.c_str());
        rib.WorldBegin();
        throw std::runtime_error("abandoned");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(readFile(path.str()), std::string(kHeader) + "WorldBegin\n\n");

    TempPath moved;
    {
        quill::Stream a(moved.c_str());
        quill::Stream b(std::move(a));
        b.WorldBegin();
        CapturedReports reports;
        a.WorldEnd();  // moved from: written nowhere, not even to b's stream
        a.Sphere(1, -1, 1, 360, {{"Kd", 1}});
        EXPECT_EQ(reports.text(),
                  "quill: the stream has ended; request left out\n"
                  "quill: the stream has ended; request left out\n");
        EXPECT_FALSE(a);
        b.end();
        b.end();
        EXPECT_FALSE(b);
    }
    EXPECT_EQ(readFile(moved.str()), std::string(kHeader) + "WorldBegin\n\n");
}

}  // namespace
