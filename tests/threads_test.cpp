// Threads, each with a context of its own, writing at the same time: every
// stream must come out as the same calls write it with no other thread about.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "output_settings.h"
#include "ri/ri.h"
#include "test_support.h"

namespace {

using quilltest::kHeader;
using quilltest::readFile;
using quilltest::TempPath;

constexpr int kWriters = 4;
constexpr int kRounds = 5000;  // each of about ten requests
constexpr int kNames = 40;     // tokens each writer declares

RtFloat square[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};

// A 5 x 5 grid of vertices in 16 quads.
struct Grid {
    RtInt nvertices[16];
    RtInt vertices[64];
    RtFloat P[75];
    Grid() {
        for (int j = 0, face = 0; j < 4; ++j) {
            for (int i = 0; i < 4; ++i, ++face) {
                const RtInt corner = 5 * j + i;
                nvertices[face] = 4;
                const RtInt quad[4] = {corner, corner + 1, corner + 6, corner + 5};
                for (int k = 0; k < 4; ++k) vertices[4 * face + k] = quad[k];
            }
        }
        for (int v = 0; v < 25; ++v) {
            P[3 * v] = static_cast<RtFloat>(v % 5);
            P[3 * v + 1] = 0.125f * static_cast<RtFloat>(v);
            P[3 * v + 2] = static_cast<RtFloat>(v / 5);
        }
    }
};
const Grid grid;

// One stream of `writer`. Stream 0 declares the writer's tokens again and
// again, their class changing; stream 1 only uses them, as the thread left
// them declared.
void writeStream(int writer, int stream, const char *path) {
    RiBegin(const_cast<RtToken>(path));
    for (int i = 0; i < kRounds; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "w%d_%d", writer, i % kNames);
        const bool varying = (i / kNames + writer) % 2 == 1;
        if (stream == 0) RiDeclare(name, const_cast<RtString>(varying ? "varying float" : "uniform float"));
        RtFloat values[4] = {static_cast<RtFloat>(writer), static_cast<RtFloat>(i), static_cast<RtFloat>(stream), 0.5f};
        RtFloat intensity = 1.0f + static_cast<RtFloat>(i), ks = 0.25f * static_cast<RtFloat>(i);
        RtFloat q[2] = {static_cast<RtFloat>(writer), static_cast<RtFloat>(-i)};
        RiAttributeBegin();
        RtLightHandle light = RiLightSource("pointlight", RI_INTENSITY, &intensity, RI_NULL);
        RiIlluminate(light, RI_TRUE);
        RiTranslate(static_cast<RtFloat>(writer), static_cast<RtFloat>(i), static_cast<RtFloat>(stream));
        RiSurface("plastic", "uniform float Ks", &ks, "varying float[2] q", q, RI_NULL);
        RiPolygon(4, RI_P, square, name, values, RI_NULL);
        if (i % 25 == 0)
            RiPointsPolygons(16, const_cast<RtInt *>(grid.nvertices), const_cast<RtInt *>(grid.vertices),
                             RI_P, const_cast<RtFloat *>(grid.P), RI_NULL);
        RiAttributeEnd();
    }
    RiEnd();
}

// Writers that start at once, so that their streams are written side by side.
class StartLine {
public:
    explicit StartLine(int writers) : waiting_(writers) {}
    void arrive() {
        --waiting_;
        while (waiting_ > 0) std::this_thread::yield();
    }

private:
    std::atomic<int> waiting_;
};

void writeStreams(int writer, const std::vector<std::unique_ptr<TempPath>> &paths, StartLine *start) {
    if (start != nullptr) start->arrive();
    writeStream(writer, 0, paths[2 * writer]->c_str());
    writeStream(writer, 1, paths[2 * writer + 1]->c_str());
}

std::vector<std::unique_ptr<TempPath>> twoPathsEach() {
    std::vector<std::unique_ptr<TempPath>> paths;
    for (int i = 0; i < 2 * kWriters; ++i) paths.push_back(std::make_unique<TempPath>());
    return paths;
}

// The "rib" settings of a run.
struct RibSettings {
    const char *format;
    const char *compression;
    RtInt precision;
};
constexpr RibSettings kDefaultSettings = {"ascii", "none", 6};

void setRibOption(const RibSettings &settings) {
    RtString format = const_cast<RtString>(settings.format), compression = const_cast<RtString>(settings.compression);
    RtInt precision = settings.precision;
    RiOption("rib", "format", &format, "compression", &compression, "precision", &precision, RI_NULL);
}

// Every writer's two streams with `settings`, each written by its thread
// alone and then all side by side, must be the same; returns those written
// alone.
std::vector<std::unique_ptr<TempPath>> expectTogetherAsAlone(const RibSettings &settings) {
    quilltest::CapturedReports reports;
    setRibOption(settings);
    auto alone = twoPathsEach();
    for (int writer = 0; writer < kWriters; ++writer)
        std::thread(writeStreams, writer, std::cref(alone), nullptr).join();

    // Meanwhile the "rib" option is set over and over, to what it is.
    const auto together = twoPathsEach();
    std::atomic<bool> writing{true};
    std::thread optionSetter([&] {
        while (writing) setRibOption(settings);
    });
    StartLine start(kWriters);
    std::vector<std::thread> writers;
    for (int writer = 0; writer < kWriters; ++writer)
        writers.emplace_back(writeStreams, writer, std::cref(together), &start);
    for (std::thread &thread : writers) thread.join();
    writing = false;
    optionSetter.join();
    setRibOption(kDefaultSettings);

    const size_t leastSize = std::string(settings.compression) == "none" ? 100000 : 10000;
    for (int i = 0; i < 2 * kWriters; ++i) {
        const std::string expected = readFile(alone[i]->str());
        EXPECT_GT(expected.size(), leastSize) << i;
        EXPECT_TRUE(readFile(together[i]->str()) == expected) << "stream " << i << " differs";
    }
    EXPECT_EQ(reports.text(), "");
    return alone;
}

// The Declare lines the second stream of writer 1 starts with: the last
// declarations of its own thread's tokens, and nobody else's.
std::string inheritedDeclarations() {
    const int lastPass = kRounds / kNames - 1;
    const char *lastClass = (lastPass + 1) % 2 == 1 ? "varying" : "uniform";
    std::string declarations = kHeader;
    for (int n = 0; n < kNames; ++n)
        declarations += "Declare \"w1_" + std::to_string(n) + "\" \"" + lastClass + " float\"\n";
    return declarations;
}

TEST(Threads, EachWritesItsStreamsAsItWouldAlone) {
    const auto alone = expectTogetherAsAlone(kDefaultSettings);
    const std::string declarations = inheritedDeclarations();
    const std::string second = readFile(alone[3]->str());
    EXPECT_EQ(second.substr(0, declarations.size() + 15), declarations + "AttributeBegin\n");
}

// Compressed, fully binary and exact streams alike, their inherited Declare
// lines encoded like the rest.
TEST(Threads, EveryOutputSettingToo) {
    for (const RibSettings &settings : {RibSettings{"fullbinary", "gzip", 6}, RibSettings{"binary", "gzip", 0}}) {
        SCOPED_TRACE(std::string(settings.format) + " " + settings.compression);
        const auto alone = expectTogetherAsAlone(settings);
        const quilltest::Inflated second = quilltest::gunzip(readFile(alone[3]->str()));
        EXPECT_TRUE(second.complete());
        const std::string declarations = quilltest::decodedAsText(inheritedDeclarations());
        EXPECT_EQ(quilltest::decodedAsText(second.bytes).substr(0, declarations.size() + 15),
                  declarations + "AttributeBegin\n");
    }
}

TEST(Threads, ANewThreadUsesTheLatestChoiceUntilItMakesItsOwn) {
    TempPath pathA, pathB;
    RiBegin(pathA.c_str());
    std::thread([&] {
        RiSphere(1, -1, 1, 360, RI_NULL);
        RiBegin(pathB.c_str());
        RiCone(1, 1, 360, RI_NULL);
        RiEnd();
    }).join();
    RiCylinder(1, 0, 1, 360, RI_NULL);  // this thread's own choice stands
    RiEnd();
    EXPECT_EQ(readFile(pathA.str()), std::string(kHeader) + "Sphere 1 -1 1 360\nCylinder 1 0 1 360\n\n");
    EXPECT_EQ(readFile(pathB.str()), std::string(kHeader) + "Cone 1 1 360\n\n");
}

// An infinity written in one thread's stream is reported there alone, and a
// context handed to another thread reports only what it writes itself.
TEST(Threads, NonFiniteValuesAreReportedInTheirOwnStreamOnly) {
    const quilltest::CapturedReports reports;
    TempPath pathA, pathB;
    RiBegin(pathA.c_str());
    RtContextHandle a = RiGetContext();
    RiTranslate(1, 2, 3);
    std::thread([&] {
        RiBegin(pathB.c_str());
        RiTranslate(HUGE_VALF, 0, 0);
        RiEnd();
        RiContext(a);
        RiScale(2, 2, 2);
    }).join();
    RiContext(a);
    RiRotate(90, 0, 0, 1);
    RiEnd();
    EXPECT_EQ(reports.text(),
              "ERROR: Parameter out of range\n"
              "    --> Translate: an infinity or NaN is written as inf or nan, which RIB readers reject\n");
    EXPECT_EQ(readFile(pathA.str()), std::string(kHeader) + "Translate 1 2 3 \nScale 2 2 2\nRotate 90 0 0 1 \n\n");
}

TEST(Threads, AContextEndedByAnotherThreadIsCurrentNoMore) {
    const auto run = quilltest::runInChild([] {
        RiBegin("/dev/null");
        RtContextHandle mine = RiGetContext();
        std::thread([mine] {
            RiContext(mine);
            RiEnd();
        }).join();
        RiSphere(1, -1, 1, 360, RI_NULL);
    });
    EXPECT_EQ(run.exitStatus, 255);
    EXPECT_EQ(run.err, "SEVERE ERROR: RiBegin not called\n    --> RiSphere\n");
}

TEST(Threads, EachHasItsOwnLastErrorAndRepeatCount) {
    quilltest::CapturedReports reports;
    RiLastError = RIE_NOERROR;
    RiErrorPrint(RIE_BADHANDLE, RIE_ERROR, "from two threads");
    std::thread([] {
        EXPECT_EQ(RiLastError, RIE_NOERROR);
        RiErrorPrint(RIE_BADHANDLE, RIE_ERROR, "from two threads");  // not this thread's repeat
        RiErrorPrint(RIE_BADHANDLE, RIE_ERROR, "from two threads");
        EXPECT_EQ(RiLastError, RIE_BADHANDLE);
        RiLastError = RIE_NOMEM;
    }).join();
    EXPECT_EQ(RiLastError, RIE_BADHANDLE);
    RiErrorPrint(RIE_BADHANDLE, RIE_ERROR, "from two threads");
    RiErrorPrint(RIE_MATH, RIE_WARNING, "then another");
    EXPECT_EQ(reports.text(),
              "ERROR: Bad handle\n    --> from two threads\n"
              "ERROR: Bad handle\n    --> from two threads\n"
              "    (last message repeated 1 times)\n"
              "WARNING: Math error\n    --> then another\n");
}

}  // namespace
