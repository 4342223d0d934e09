// Light and object handles: lights the caller names with "__handleid", the
// names and handles Illuminate and ObjectInstance take, and the handles a
// stream refuses (of another stream, made up, or of a stream that has ended).

#include "ribwriter/handles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "golden.h"
#include "quill/ri.hpp"
#include "ri/ri.h"
#include "ribwriter/counts.h"
#include "test_support.h"

using quilltest::Golden;
using quilltest::goldenName;
using quilltest::requestsOf;

namespace {

RtString keyName = "key", fillName = "fill", emptyName = "";
RtFloat two = 2;

// A name where a handle stands, as a C program passes one.
RtPointer name(const char *text) { return const_cast<char *>(text); }

QUILL_GOLDEN_SUITE(HandleGolden)

INSTANTIATE_TEST_SUITE_P(
    Lights, HandleGolden,
    testing::Values(
        // A named light is written with its name as the handle; numbered ones
        // go on counting from 1 around it. Illuminate takes the handle, its
        // name, or the text of a number.
        Golden{"NamedAndNumbered",
               [] {
                   RtLightHandle key = RiLightSource("spotlight", "__handleid", &keyName, "intensity", &two, RI_NULL);
                   RtLightHandle first = RiLightSource("distantlight", RI_NULL);
                   RiAreaLightSource("arealight", "string __handleid", &fillName, RI_NULL);
                   RtLightHandle second = RiAreaLightSource("arealight", RI_NULL);
                   RiIlluminate(key, 0);
                   RiIlluminate(name("key"), 1);
                   RiIlluminate(name("fill"), 0);
                   RiIlluminate(first, 1);
                   RiIlluminate(name("2"), 0);
                   RiIlluminate(second, 1);
               },
               "LightSource \"spotlight\" \"key\" \"intensity\" [2]\n"
               "LightSource \"distantlight\" 1\n"
               "AreaLightSource \"arealight\" \"fill\"\n"
               "AreaLightSource \"arealight\" 2\n"
               "Illuminate \"key\" 0\nIlluminate \"key\" 1\nIlluminate \"fill\" 0\n"
               "Illuminate 1 1\nIlluminate 2 0\nIlluminate 2 1\n"},
        // The name of Light's handle selects it too; a number's text names an object.
        Golden{"LightAndObjectNames",
               [] {
                   RiLight("domelight", "dome", RI_NULL);
                   RiIlluminate(name("dome"), 0);
                   RtObjectHandle object = RiObjectBegin();
                   RiObjectEnd();
                   RiObjectInstance(object);
                   RiObjectInstance(name("1"));
               },
               "Light \"domelight\" \"dome\"\nIlluminate \"dome\" 0\n"
               "ObjectBegin 1\nObjectEnd\nObjectInstance 1\nObjectInstance 1\n"}),
    goldenName);

TEST(Handles, ReadAsTheirRibFormAndStayReadableAfterTheStreamEnds) {
    RtLightHandle key = nullptr, number = nullptr;
    RtObjectHandle object = nullptr;
    requestsOf([&] {
        key = RiLightSource("spotlight", "__handleid", &keyName, RI_NULL);
        number = RiLightSource("spotlight", RI_NULL);
        object = RiObjectBegin();
        RiObjectEnd();
    });
    EXPECT_STREQ(static_cast<const char *>(key), "key");
    EXPECT_STREQ(static_cast<const char *>(number), "1");
    EXPECT_STREQ(static_cast<const char *>(object), "1");
    EXPECT_NE(number, object);
    // What another interface needs to show a handle as the stream writes it.
    EXPECT_TRUE(quill::isHandle(key) && quill::isHandle(number) && quill::isHandle(object));
    EXPECT_TRUE(quill::isStringHandle(static_cast<const char *>(key)));
    EXPECT_FALSE(quill::isStringHandle(static_cast<const char *>(number)));
    EXPECT_FALSE(quill::isHandle(keyName));
}

// What a stream refuses, each in a fresh child so that no report counts as a
// repeat of an earlier one: the request is left out and reported.
TEST(Handles, ThoseTheStreamDidNotGiveAreReportedAndLeftOut) {
    struct Case {
        const char *name;
        void (*calls)();
        std::string report;
    };
    const auto bad = [](const char *request, const char *kind, const char *why) {
        return std::string("ERROR: Bad handle\n    --> ") + request + ": the " + kind + " handle " + why +
               "; request left out\n";
    };
    static RtLightHandle ended = nullptr;
    const Case cases[] = {
        {"null", [] { RiIlluminate(nullptr, 1); }, bad("Illuminate", "light", "is null")},
        {"a made-up number",
         [] {
             RiLightSource("spotlight", RI_NULL);
             RiIlluminate(reinterpret_cast<RtLightHandle>(std::intptr_t{1}), 1);
         },
         bad("Illuminate", "light", "is not a handle this stream gave out, nor a name")},
        {"another stream's",
         [] {
             RiLightSource("spotlight", RI_NULL);
             RtContextHandle mine = RiGetContext();
             quilltest::TempPath other;
             RiBegin(other.c_str());
             RtLightHandle theirs = RiLightSource("spotlight", RI_NULL);
             RiContext(mine);
             RiIlluminate(theirs, 1);
         },
         bad("Illuminate", "light", "belongs to another stream, or to one that has ended")},
        {"an ended stream's",
         [] {
             RtContextHandle mine = RiGetContext();
             quilltest::TempPath other;
             RiBegin(other.c_str());
             ended = RiLightSource("spotlight", RI_NULL);
             RiEnd();
             RiContext(mine);
             RiLightSource("spotlight", RI_NULL);
             RiIlluminate(ended, 1);
         },
         bad("Illuminate", "light", "belongs to another stream, or to one that has ended")},
        {"an unknown name", [] { RiIlluminate(name("rim"), 1); }, bad("Illuminate", "light", "names none of this stream's handles")},
        {"a light's name as an object", [] {
             RiLightSource("spotlight", "__handleid", &keyName, RI_NULL);
             RiObjectInstance(name("key"));
         },
         bad("ObjectInstance", "object", "names none of this stream's handles")},
    };
    for (const Case &c : cases) {
        const quilltest::ChildResult run = quilltest::runInChild([&] {
            const std::string rib = requestsOf(c.calls, quilltest::RoundTrip::Skip);
            std::fputs(rib.c_str(), stdout);
        });
        EXPECT_EQ(run.exitStatus, 0) << c.name;
        EXPECT_EQ(run.err, c.report) << c.name;
        // Only the light requests of the case, never an Illuminate or ObjectInstance line.
        EXPECT_EQ(run.out.find("Illuminate"), std::string::npos) << c.name << ": " << run.out;
        EXPECT_EQ(run.out.find("ObjectInstance"), std::string::npos) << c.name << ": " << run.out;
    }
}

TEST(Handles, ABadHandleIdNumbersTheLight) {
    const quilltest::ChildResult run = quilltest::runInChild([] {
        const std::string rib = requestsOf([] {
            RiLightSource("spotlight", "__handleid", &emptyName, RI_NULL);
            RiLightSourceV("spotlight", 1, std::vector<RtToken>{"__handleid"}.data(), std::vector<RtPointer>{nullptr}.data());
        });
        std::fputs(rib.c_str(), stdout);
    });
    EXPECT_EQ(run.out, "LightSource \"spotlight\" 1\nLightSource \"spotlight\" 2\n");
    const std::string report = "quill: LightSource: \"__handleid\" takes one string, the light's name; the light is numbered\n";
    EXPECT_EQ(run.err, report + report);
}

// The C++ interface gives each pair's kind and length with the call: a
// "__handleid" of numbers, or of more than one string, names no light.
TEST(Handles, AHandleIdTheLengthsGiveAsNoOneStringNumbersTheLight) {
    const quilltest::ChildResult run = quilltest::runInChild([] {
        quilltest::TempPath path;
        {
            quill::Stream rib(path.c_str());
            rib.LightSource("spotlight", {{"__handleid", 7}});
            rib.AreaLightSource("arealight", {{"__handleid", {"a", "b"}}, {"intensity", 2}});
            rib.LightSource("spotlight", {{"__handleid", std::string("key")}});
            rib.Illuminate("key", 1);
        }
        std::fputs(quilltest::readFile(path.str()).c_str(), stdout);
    });
    EXPECT_EQ(run.out, std::string(quilltest::kHeader) +
                           "LightSource \"spotlight\" 1\nAreaLightSource \"arealight\" 2 \"intensity\" [2]\n"
                           "LightSource \"spotlight\" \"key\"\nIlluminate \"key\" 1\n\n");
    EXPECT_EQ(run.err,
              "quill: LightSource: \"__handleid\" takes one string, the light's name; the light is numbered\n"
              "quill: AreaLightSource: \"__handleid\" takes one string, the light's name; the light is numbered\n");
}

// A call that only checks names no light and uses up no number.
TEST(Handles, ACallThatOnlyChecksNamesNoLight) {
    const quilltest::ChildResult run = quilltest::runInChild([] {
        const std::string rib = requestsOf([] {
            quill::Verdict verdict;
            quill::Lengths check;
            check.check = &verdict;
            RtToken tokens[1] = {const_cast<RtToken>("__handleid")};
            RtPointer values[1] = {&keyName};
            const quill::GivenValues one[1] = {{1, quill::GivenValues::Strings}};
            check.pairs = one;
            const bool none = QuillLightSourceV(const_cast<RtToken>("spotlight"), 1, tokens, values, &check) == nullptr &&
                              QuillLightV(const_cast<RtToken>("domelight"), keyName, 0, nullptr, nullptr, &check) == nullptr;
            std::printf("checks give %s\n", none ? "no handle" : "a handle");
            RiIlluminate(name("key"), 1);
            RiLightSource("spotlight", RI_NULL);
        },
                                           quilltest::RoundTrip::Skip);
        std::fputs(rib.c_str(), stdout);
    });
    EXPECT_EQ(run.out, "checks give no handle\nLightSource \"spotlight\" 1\n");
    EXPECT_EQ(run.err, "ERROR: Bad handle\n    --> Illuminate: the light handle names none of this stream's handles; request left out\n");
}

TEST(Handles, TheCppInterfaceNamesLightsAndTakesNames) {
    quilltest::TempPath path;
    {
        quill::Stream rib(path.c_str());
        const quill::LightHandle key = rib.LightSource("spotlight", {{"__handleid", "key"}, {"intensity", 2}});
        const quill::LightHandle first = rib.AreaLightSource("arealight");
        rib.Illuminate(key, 1);
        rib.Illuminate("key", 0);
        rib.Illuminate(first, 1);
        EXPECT_STREQ(key.name(), "key");
        EXPECT_STREQ(first.name(), "1");
        const quill::ObjectHandle object = rib.ObjectBegin();
        rib.ObjectEnd();
        rib.ObjectInstance("1");
        EXPECT_STREQ(object.name(), "1");
    }
    EXPECT_EQ(quilltest::readFile(path.str()),
              std::string(quilltest::kHeader) +
                  "LightSource \"spotlight\" \"key\" \"intensity\" [2]\nAreaLightSource \"arealight\" 1\n"
                  "Illuminate \"key\" 1\nIlluminate \"key\" 0\nIlluminate 1 1\nObjectBegin 1\nObjectEnd\nObjectInstance 1\n\n");
}

}  // namespace
