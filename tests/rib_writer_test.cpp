// Whole streams of the writer: destinations, header and teardown, blocks,
// value and parameter-list encoding (text and binary), records, declarations.

#include "ribwriter/rib_writer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "declarations/context_declarations.h"
#include "golden.h"
#include "output_settings.h"
#include "ri/ri.h"
#include "test_support.h"

using namespace std::string_literals;
using quilltest::requestsOf;
using quilltest::runInChild;

namespace {

using quilltest::Golden;
using quilltest::goldenName;

QUILL_GOLDEN_SUITE(WriterGolden)

RtFloat square[12] = {0.5f, 0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
RtFloat red[3] = {1, 0, 0};

// An entry holds a name, a lambda of Ri calls and the exact text those calls must write. Spacing
// is part of the contract: Translate ends in a space before its line feed, integer arrays keep a
// space before the closing bracket, and PointsPolygons has none before its first one. A change of
// layout in the writer therefore has to change these literals too.
INSTANTIATE_TEST_SUITE_P(
    Requests, WriterGolden,
    testing::Values(
        Golden{"Nothing", [] {}, ""},
        Golden{"Blocks", [] { RiFrameBegin(1); RiWorldBegin(); RiWorldEnd(); RiFrameEnd(); },
               "FrameBegin 1\nWorldBegin\nWorldEnd\nFrameEnd\n"},
        Golden{"DemoScene",
               [] {
                   // RI_NULL ends the variable argument list, so a call without parameters still
                   // needs it. The light's number, 1, comes from the writer and not from the
                   // caller.
                   RiLightSource("distantlight", RI_NULL);
                   RiWorldBegin();
                   RiSurface("constant", RI_NULL);
                   RiPolygon(4, RI_P, square, RI_NULL);
                   RiWorldEnd();
               },
               "LightSource \"distantlight\" 1\nWorldBegin\nSurface \"constant\"\n"
               "Polygon \"P\" [0.5 0.5 0.5 -0.5 0.5 0.5 -0.5 -0.5 0.5 0.5 -0.5 0.5]\nWorldEnd\n"},
        Golden{"FloatsAsPercentG",
               [] {
                   // Floats carry six significant digits with trailing zeros dropped, as printf's
                   // %g does: 1.0f / 3 becomes 0.333333, while 1 and 0.5 stay short.
                   RiTranslate(1, 0.5f, 1.0f / 3);
                   // Negative zero keeps its sign, and the exponent form sets in at both ends of
                   // the range: 1e6f needs seven digits and becomes 1e+06, 1e-5f becomes 1e-05.
                   RiTranslate(1e6f, -0.0f, 1e-5f);
                   // Rounding to six digits turns 123456.7 into 123457 with no decimal point. The
                   // other two values sit near the ends of the float range, the last being the
                   // smallest normal float.
                   RiTranslate(123456.7f, 3e38f, 1.17549435e-38f);
               },
               "Translate 1 0.5 0.333333 \nTranslate 1e+06 -0 1e-05 \n"
               "Translate 123457 3e+38 1.17549e-38 \n"},
        Golden{"ArraysOfOneValue",
               [] {
                   // Single values are passed by address like longer arrays, and the declared type
                   // decides how the pointer is read: Kd as a float, count as an integer,
                   // texturename as a string. They still get brackets, and the integer array alone
                   // keeps a space before its closing one.
                   RtFloat one = 2;
                   RtInt three = 3;
                   RtString name = "a.tx";
                   RiSurface("s", "Kd", &one, "uniform integer count", &three, "texturename", &name,
                             RI_NULL);
               },
               "Surface \"s\" \"Kd\" [2] \"uniform integer count\" [3 ] \"texturename\" [\"a.tx\"]\n"},
        Golden{"NamedListTakesOneElementPerToken",
               [] {
                   // Option and Attribute have no geometry to take a count from, so a token gets
                   // one element of its declared size: float[3] takes 1 2 3 and leaves 4 5 6
                   // unread. The spare values would show up in the output if the count were too
                   // large.
                   RtFloat values[6] = {1, 2, 3, 4, 5, 6};
                   RtInt bucket[2] = {16, 16};
                   RtString names[2] = {"a", "b"};
                   RiOption("limits", "bucketsize", bucket, RI_NULL);
                   RiAttribute("user", "uniform float[3] v", values, "uniform string[2] tags", names,
                               RI_NULL);
               },
               "Option \"limits\" \"bucketsize\" [16 16 ]\n"
               "Attribute \"user\" \"uniform float[3] v\" [1 2 3] \"uniform string[2] tags\" [\"a\" \"b\"]\n"},
        Golden{"CountedListFollowsStorageClass",
               [] {
                   // On a polygon of four vertices a varying float[2] needs 4 x 2 = 8 floats,
                   // whereas constantwidth and Kd take one value for the whole polygon. Both of
                   // those point at a single float, so a larger count would read past it.
                   RtFloat st[8] = {0, 0, 1, 0, 1, 1, 0, 1};
                   RtFloat width = 0.25f;
                   RtFloat kd = 0.5f;
                   RiPolygon(4, "varying float[2] uv", st, "constantwidth", &width, "Kd", &kd, RI_NULL);
               },
               "Polygon \"varying float[2] uv\" [0 0 1 0 1 1 0 1] \"constantwidth\" [0.25] \"Kd\" [0.5]\n"},
        Golden{"ColorAndMatrixTokens",
               [] {
                   // The type fixes the number of floats per element: 3 for a color, 4 for an
                   // hpoint, 16 for a matrix. A matrix is written as one flat array, row after
                   // row.
                   RtFloat identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
                   RtFloat hp[4] = {1, 2, 3, 1};
                   RiLightSource("pointlight", "lightcolor", red, "uniform hpoint h", hp, RI_NULL);
                   RiAttribute("a", "transform", identity, RI_NULL);
               },
               "LightSource \"pointlight\" 1 \"lightcolor\" [1 0 0] \"uniform hpoint h\" [1 2 3 1]\n"
               "Attribute \"a\" \"transform\" [1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1]\n"},
        Golden{"LightsCountFromOne",
               [] {
                   // Light sources and area lights draw on the same counter, so the third call
                   // gets 3 even though an area light came between. The returned handle must lead
                   // back to that number when it is passed to RiIlluminate.
                   RiLightSource("a", RI_NULL);
                   RiAreaLightSource("b", RI_NULL);
                   RtLightHandle third = RiLightSource("c", RI_NULL);
                   RiIlluminate(third, 0);
               },
               "LightSource \"a\" 1\nAreaLightSource \"b\" 2\nLightSource \"c\" 3\nIlluminate 3 0\n"},
        Golden{"ArchiveRecords",
               [] {
                   // Records are formatted like printf. A comment gets "# " and a structure record
                   // "##" without a space, and both end in a line feed. A verbatim record gets
                   // neither prefix nor line feed, which is why WorldBegin follows "Raw" on the
                   // same line. A record of an unknown type writes nothing.
                   RiArchiveRecord(RI_COMMENT, "frame %d", 3);
                   RiArchiveRecord(RI_STRUCTURE, "Scene %s", "one");
                   RiArchiveRecord(RI_VERBATIM, "Raw");
                   RiArchiveRecord("other", "dropped");
                   RiWorldBegin();
               },
               "# frame 3\n##Scene one\nRawWorldBegin\n", quilltest::RoundTrip::CheckOnly, quilltest::FullBinaryRequests::Skip},
        Golden{"CommentLinesEachCarryTheirPrefix",
               [] {
                   // Without a prefix on its second line, this comment would put a live Sphere
                   // request into the stream. The prefix is therefore repeated after a line feed
                   // inside the text.
                   RiArchiveRecord(RI_COMMENT, "one\nSphere 1 -1 1 360");
                   RiArchiveRecord(RI_STRUCTURE, "a\nb");
               },
               "# one\n# Sphere 1 -1 1 360\n##a\n##b\n"},
        Golden{"ReadArchiveAndErrorHandlers",
               [] {
                   // The three standard handlers are recognized by their function pointers and
                   // written by name. The lambda at the end has no name a stream could carry, so
                   // its call leaves no line.
                   RiReadArchive("part.rib", nullptr, RI_NULL);
                   RiErrorHandler(RiErrorIgnore);
                   RiErrorHandler(RiErrorPrint);
                   RiErrorHandler(RiErrorAbort);
                   RiErrorHandler([](RtInt, RtInt, RtString) {});
               },
               "ReadArchive \"part.rib\"\nErrorHandler \"ignore\"\nErrorHandler \"print\"\n"
               "ErrorHandler \"abort\"\n"},
        Golden{"DeclareEchoesAndDeclares",
               [] {
                   // A null declaration is written as an empty one. Declaring myKd also changes
                   // how the writer counts it: a varying color on a polygon of one vertex is 1 x 3
                   // = 3 floats.
                   RtFloat kd[3] = {1, 2, 3};
                   RiDeclare("myKd", "varying color");
                   RiDeclare("plain", "");
                   RiDeclare("missing", nullptr);
                   RiPolygon(1, "myKd", kd, RI_NULL);
               },
               "Declare \"myKd\" \"varying color\"\nDeclare \"plain\" \"\"\nDeclare \"missing\" \"\"\n"
               "Polygon \"myKd\" [1 2 3]\n"},
        Golden{"DeclaredFaceCornerClasses",
               [] {
                   // Two triangles have 3 + 3 = 6 face corners but share 4 vertices, the highest
                   // index being 3. So P takes 4 x 3 = 12 floats, facevarying float[2] takes 6 x 2
                   // = 12, and facevertex float takes 6. Counting the corner data by vertex would
                   // cut uv to 8 and cornerid to 4.
                   RtInt nverts[2] = {3, 3}, verts[6] = {0, 1, 2, 2, 1, 3};
                   RtFloat P[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
                   RtFloat uv[12] = {0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1};
                   RtFloat id[6] = {1, 2, 3, 4, 5, 6};
                   RiDeclare("uv", "facevarying float[2]");
                   RiDeclare("cornerid", "facevertex float");
                   RiPointsPolygons(2, nverts, verts, RI_P, P, "uv", uv, "cornerid", id, RI_NULL);
               },
               "Declare \"uv\" \"facevarying float[2]\"\nDeclare \"cornerid\" \"facevertex float\"\n"
               "PointsPolygons[3 3 ] [0 1 2 2 1 3 ]  \"P\" [0 0 0 1 0 0 0 1 0 1 1 0] \"uv\" [0 0 1 0 0 1 0 1 1 0 1 1] "
               "\"cornerid\" [1 2 3 4 5 6]\n"},
        // Connections to other shaders' outputs: one string per element,
        // the class counting as for any other token.
        Golden{"ReferencesNameOutputs",
               [] {
                   // A reference carries strings whatever type it names, so the size of a color
                   // does not multiply: "reference color" takes one string, "reference float[2]"
                   // takes two, and "reference struct" takes one.
                   RtString color[1] = {"tex1:resultRGB"}, uv[2] = {"m1:s", "m1:t"}, manifold[1] = {"m1:result"},
                            rough[1] = {"tex2:resultR"}, weights[4] = {"w:a", "w:b", "w:c", "w:d"};
                   // With the reference declared beforehand, the plain name roughnessIn is enough
                   // in the parameter list, next to tokens that are declared inline.
                   RiDeclare("roughnessIn", "reference float");
                   RiSurface("layered", "reference color baseColor", color, "reference float[2] uv", uv,
                             "reference struct manifold", manifold, "roughnessIn", rough, RI_NULL);
                   RiSurface("layered", "reference color baseColor", color, RI_NULL);
                   // The storage class still sets the number of elements, so a varying reference
                   // on four vertices takes four strings.
                   RiPolygon(4, RI_P, square, "varying reference float weight", weights, RI_NULL);
               },
               "Declare \"roughnessIn\" \"reference float\"\n"
               "Surface \"layered\" \"reference color baseColor\" [\"tex1:resultRGB\"] \"reference float[2] uv\" "
               "[\"m1:s\" \"m1:t\"] \"reference struct manifold\" [\"m1:result\"] \"roughnessIn\" [\"tex2:resultR\"]\n"
               "Surface \"layered\" \"reference color baseColor\" [\"tex1:resultRGB\"]\n"
               "Polygon \"P\" [0.5 0.5 0.5 -0.5 0.5 0.5 -0.5 -0.5 0.5 0.5 -0.5 0.5] \"varying reference float weight\" "
               "[\"w:a\" \"w:b\" \"w:c\" \"w:d\"]\n"},
        Golden{"StringsCannotLeaveTheirQuotes",
               [] {
                   // Unescaped, the quote after the a would end the shader name, and the rest
                   // would read as a Procedural request that runs a program. A backslash before
                   // each inner quote keeps the whole text inside one string.
                   RiSurface("a\"] Procedural \"RunProgram\" [\"rm", RI_NULL);
                   // Backslash, tab, line feed and carriage return have short escapes. The control
                   // byte 1 has none and becomes a three-digit octal escape, \001.
                   RiShadingInterpolation("back\\slash\ttab\nline\r\x01");
               },
               "Surface \"a\\\"] Procedural \\\"RunProgram\\\" [\\\"rm\"\n"
               "ShadingInterpolation \"back\\\\slash\\ttab\\nline\\r\\001\"\n"}),
    goldenName);

TEST(Writer, DeclareReturnsTheInternedName) {
    // The name is a local array that is gone once the lambda returns, so the token must not point
    // into it. Declaring the same name again with another type must give the same pointer, which
    // lets callers go on using the first token.
    requestsOf([] {
        char name[] = "Kq";
        RtToken token = RiDeclare(name, "float");
        EXPECT_NE(token, name);
        EXPECT_EQ(token, RiDeclare("Kq", "varying color"));
    });
}

TEST(Writer, ArchiveRecordLongerThanItsBufferIsWrittenWhole) {
    // The text goes in through %s, so its full length is known only after formatting. The result
    // must hold all 25000 characters plus the prefix and the line feed, with nothing cut at a
    // buffer's end.
    const std::string text(25000, 'x');
    EXPECT_EQ(requestsOf([&] { RiArchiveRecord(RI_COMMENT, "%s", text.c_str()); }), "# " + text + "\n");
}

TEST(Writer, NumbersIgnoreTheCallersLocale) {
    // Either locale will do, because both write 0.5 as "0,5" in the printf family. The second call
    // is made only if the first locale is not installed.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    const std::string rib = requestsOf([] {
        RtFloat knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
        RiTranslate(0.5f, 1.5f, 2.25f);
        RiArchiveRecord(RI_COMMENT, "scale %g", 0.5);
        // The parameter limits of NuPatch are written with six fixed decimals, such as 0.500000,
        // while its knots use the short form. Both ways of formatting have to keep the decimal
        // point.
        RiNuPatch(4, 4, knots, 0.5f, 1, 4, 4, knots, 0, 1, RI_NULL);
    });
    // The locale belongs to the whole process, so it is put back before the check; otherwise later
    // tests would run with a decimal comma.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(rib,
              "Translate 0.5 1.5 2.25 \n"
              "# scale 0.5\n"
              "NuPatch 4 4 [0 0 0 0 1 1 1 1] 0.500000 1.000000 4 4 [0 0 0 0 1 1 1 1] 0.000000 1.000000 \n");
}

// ---- Binary floats ---------------------------------------------------------------

std::string binaryRequestsOf(const std::function<void()> &calls) {
    // The format is set through the "rib" option around the stream and outlasts it. Going back to
    // ascii afterwards is what keeps later tests in this process on text output.
    RtString format = "binary";
    RiOption("rib", "format", &format, RI_NULL);
    std::string rib = requestsOf(calls);
    format = "ascii";
    RiOption("rib", "format", &format, RI_NULL);
    return rib;
}

TEST(BinaryFloats, FloatItemsAndArrays) {
    // A lone binary float is the byte A4 followed by its four bytes, high byte first: 1 is 3F 80
    // 00 00 and -1 is BF 80 00 00. The color goes out as one array, C8 with the count 03 and then
    // three floats. Scale stays text even in binary mode. The s suffix matters, since a plain
    // literal would end at its first zero byte.
    EXPECT_EQ(binaryRequestsOf([] {
                  RiTranslate(1, 2, -1);
                  RiColor(red);
                  RiScale(1, 2, 3);
              }),
              "Translate \xA4\x3F\x80\x00\x00\xA4\x40\x00\x00\x00\xA4\xBF\x80\x00\x00\n"
              "Color \xC8\x03\x3F\x80\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\n"
              "Scale 1 2 3\n"s);
}

TEST(BinaryFloats, ArrayHeadersGrowWithTheCount) {
    // The buffer is longer than the largest count tried, 65536, so MotionBegin does not read past
    // its end.
    std::vector<RtFloat> values(70000, 0.0f);
    // The counts lie on both sides of the points where the length field grows: 255 fits one byte,
    // 256 needs two, 65535 still fits two, and 65536 needs three.
    for (RtInt count : {3, 255, 256, 300, 65535, 65536}) {
        const std::string rib = binaryRequestsOf([&] { RiMotionBeginV(count, values.data()); });
        const std::string keyword = "MotionBegin ";
        ASSERT_EQ(rib.substr(0, keyword.size()), keyword) << count;
        // The cast is needed because plain char may be signed, and header bytes from C8 upwards
        // would then come out negative.
        const auto header = static_cast<unsigned char>(rib[keyword.size()]);
        // The header byte itself tells how many count bytes follow: C8 means one, C9 two and CA
        // three, so subtracting C7 gives the number. The two assertions below keep a wrong header
        // from sending the loop beyond the string.
        const int countBytes = header - 0xC7;
        ASSERT_GE(countBytes, 1);
        ASSERT_LE(countBytes, 4);
        EXPECT_EQ(countBytes, count < 256 ? 1 : count < 65536 ? 2
                                                              : 3)
            << count;
        // The count is stored high byte first. For 300 the bytes are 01 and 2C, which gives 1 x
        // 256 + 44 = 300.
        unsigned long written = 0;
        for (int i = 0; i < countBytes; ++i)
            written = written << 8 | static_cast<unsigned char>(rib[keyword.size() + 1 + i]);
        EXPECT_EQ(written, static_cast<unsigned long>(count));
        // The total length rules out missing or extra bytes: keyword, header byte, count bytes,
        // four bytes per float and a line feed. For 65536 values that is 12 + 1 + 3 + 262144 + 1 =
        // 262161.
        EXPECT_EQ(rib.size(), keyword.size() + 1 + countBytes + 4 * count + 1) << count;
    }
}

TEST(BinaryFloats, ParameterValuesAreBinaryTokensStayText) {
    EXPECT_EQ(binaryRequestsOf([] { RiSurface("s", "specularcolor", red, RI_NULL); }),
              "Surface \"s\" \"specularcolor\" \xC8\x03\x3F\x80\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\n"s);
}

TEST(BinaryFloats, SettingsListOfTheWriter) {
    // The settings are kept in a vector because they are applied in order and a later one
    // overrides an earlier one: "format" binary followed by "binary" 0 ends up as text.
    struct Case {
        std::vector<std::pair<RtToken, RtPointer>> settings;
        bool binary;
    };
    RtString binaryText = "binary", asciiText = "ascii";
    RtInt one = 1, zero = 0;
    const std::vector<Case> cases = {
        {{}, false},
        {{{"format", &binaryText}}, true},
        {{{"format", &asciiText}}, false},
        {{{"binary", &one}}, true},
        {{{"format", &binaryText}, {"binary", &zero}}, false},
        {{{"binary", &one}, {"compression", &asciiText}, {"gzip", &one}}, true},
    };
    for (const Case &c : cases) {
        quilltest::TempPath path;
        // Both arrays start out null and have four slots, so a case with fewer settings passes
        // null tokens in the rest. The count given to apply stays 4 throughout.
        RtToken tokens[4] = {};
        RtPointer values[4] = {};
        for (size_t i = 0; i < c.settings.size(); ++i) {
            tokens[i] = c.settings[i].first;
            values[i] = c.settings[i].second;
        }
        quill::StreamSettings settings;
        settings.apply(4, tokens, values);
        // The writer is built directly on a destination, without RiBegin, and so the test has to
        // delete it. That must happen before the file is read, as output may still be buffered
        // until then.
        auto *writer = new quill::RibWriter(quill::openDestination(path.c_str()), settings);
        writer->Translate(1, 1, 1);
        delete writer;
        const std::string rib = quilltest::readFile(path.str());
        // Binary is recognized by the absence of the text form: the exact line "Translate 1 1 1 "
        // can be found only if the three floats were written as text.
        EXPECT_EQ(rib.find("Translate 1 1 1 \n") == std::string::npos, c.binary) << rib;
    }
}

TEST(BinaryFloats, CreatedContextsStayText) {
    quilltest::TempPath path;
    // The option is switched on before RiCreateContext and off again afterwards, so a context that
    // picked up the setting would show binary floats in its file.
    RtInt one = 1;
    RiOption("RIB", "binary", &one, RI_NULL);
    RtContextHandle context = RiCreateContext(path.c_str());
    RtInt zero = 0;
    RiOption("rib", "binary", &zero, RI_NULL);
    // RiEnd ends the context that is selected at that moment. The earlier selection is therefore
    // saved here and brought back after the created context has ended.
    RtContextHandle previous = RiGetContext();
    RiContext(context);
    RiTranslate(1, 2, 3);
    RiEnd();
    RiContext(previous);
    // The second line feed comes from RiEnd, which closes a stream with an empty line.
    EXPECT_EQ(quilltest::readFile(path.str()), std::string(quilltest::kHeader) + "Translate 1 2 3 \n\n");
}

// ---- Destinations ----------------------------------------------------------------

// Whatever the buffering of standard output, and whether a request fits its
// buffer or not.
TEST(Destinations, StandardOutputKeepsItsPlaceAmongTheCallersWrites) {
    // A mode of -1 leaves standard output as the child finds it; the other modes are passed on to
    // setvbuf.
    struct Buffering {
        const char *name;
        int mode;
        size_t size;  // 0 for the C library's own choice
    };
    const Buffering bufferings[] = {{"default", -1, 0}, {"full", _IOFBF, 0}, {"full, 16 bytes", _IOFBF, 16}, {"line", _IOLBF, 0}, {"none", _IONBF, 0}};
    // With its prefix and line feed the comment comes to 43 bytes, more than the 16-byte buffer in
    // the table can hold.
    const std::string comment(40, 'c');
    for (const Buffering &buffering : bufferings) {
        const auto run = runInChild([&] {
            // The buffer is static because stdio goes on using it until the stream is closed at
            // exit, after this lambda has returned. setvbuf also has to come before the first
            // output, which is one reason to give each buffering its own child process.
            static char small[16];
            if (buffering.mode >= 0) setvbuf(stdout, buffering.size > 0 ? small : nullptr, buffering.mode, buffering.size);
            std::printf("before\n");
            RiBegin(RI_NULL);
            RiWorldBegin();
            std::printf("between\n");
            RiArchiveRecord(RI_COMMENT, "%s", comment.c_str());
            std::printf("after the comment\n");
            RiWorldEnd();
            RiEnd();
            std::printf("after\n");
        });
        EXPECT_EQ(run.exitStatus, 0) << buffering.name;
        EXPECT_EQ(run.out, "before\n" + std::string(quilltest::kHeader) + "WorldBegin\nbetween\n# " + comment +
                               "\nafter the comment\nWorldEnd\n\nafter\n")
            << buffering.name;
    }
}

TEST(Destinations, PipeIntoACommandLine) {
    quilltest::TempPath path;
    const std::string command = "|cat > '" + path.str() + "'";
    // A name that starts with "|" is run as a command that receives the stream. The file is read
    // right after RiEnd, so RiEnd must not return before the command has finished writing.
    RiBegin(const_cast<char *>(command.c_str()));
    RiWorldBegin();
    RiEnd();
    EXPECT_EQ(quilltest::readFile(path.str()), std::string(quilltest::kHeader) + "WorldBegin\n\n");
}

TEST(Destinations, FileThatCannotBeMadeEndsTheProgram) {
    // The failure ends the whole process, so it has to happen in a child. Its exit status is 1,
    // unlike the 255 that follows a severe error.
    const auto run = runInChild([] { RiBegin("/nonexistent-dir/x.rib"); });
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "Error making RIB file: bad filename\n");
    EXPECT_EQ(run.out, "");
}

// A file takes nothing until a block of up to 1 MiB is full, or WorldEnd.
TEST(Destinations, FilesAreWrittenInBlocksOf1MiB) {
    quilltest::TempPath path;
    const std::string text(1000, 'x');  // "# ", the text and a line feed: 1003 bytes
    const long record = 1003, header = static_cast<long>(std::strlen(quilltest::kHeader));
    RiBegin(path.c_str());
    long written = header;
    // The loop stops while header and records together still fit in 1 MiB, that is 1048576 bytes.
    // Up to this point the file must be empty.
    while (written + record <= 1024 * 1024) {
        RiArchiveRecord(RI_COMMENT, "%s", text.c_str());
        written += record;
    }
    const long beforeFull = static_cast<long>(quilltest::readFile(path.str()).size());
    // This record no longer fits and forces the first block out. The file then holds more than
    // 1048576 - 1003 = 1047573 bytes and at most 1 MiB, so less than one record's length of the
    // block goes unused.
    RiArchiveRecord(RI_COMMENT, "%s", text.c_str());
    written += record;
    const long firstBlock = static_cast<long>(quilltest::readFile(path.str()).size());
    // WorldEnd pushes out the partly filled block as well. The size is taken before RiEnd, so the
    // closing empty line is not part of the sum.
    RiWorldEnd();
    const long flushed = static_cast<long>(quilltest::readFile(path.str()).size());
    RiEnd();
    EXPECT_EQ(beforeFull, 0);
    EXPECT_GT(firstBlock, 1024 * 1024 - record);
    EXPECT_LE(firstBlock, 1024 * 1024);
    EXPECT_EQ(flushed, written + static_cast<long>(std::strlen("WorldEnd\n")));
}

// Lines of a few floats, each of which the writer puts into room it finds
// once or, where a block lacks that room, piece by piece: a stream of each
// shape of line long enough that lines meet the ends of blocks, every line
// whole.
TEST(Destinations, LinesOfFewFloatsMeetTheEndsOfBlocksWhole) {
    using Values = std::vector<RtFloat>;
    // The expected line is built here with snprintf and %g, apart from the writer's own number
    // formatting, so that an error in the writer cannot hide in the expectation. The open and
    // close strings carry the differences in spacing, such as the space at the end of Translate
    // and Rotate.
    const auto line = [](const char *keyword, const Values &values, const char *open, const char *close) {
        std::string text = keyword;
        text += open;
        for (size_t i = 0; i < values.size(); ++i) {
            char number[32];
            std::snprintf(number, sizeof number, "%s%g", i == 0 ? "" : " ", static_cast<double>(values[i]));
            text += number;
        }
        return text + close;
    };
    // Each shape writes a call of 16 values and returns the line it writes.
    const std::vector<std::pair<const char *, std::function<std::string(Values &)>>> shapes = {
        {"Translate", [&](Values &v) { RiTranslate(v[0], v[1], v[2]); return line("Translate", {v[0], v[1], v[2]}, " ", " \n"); }},
        {"Rotate", [&](Values &v) { RiRotate(v[0], v[1], v[2], v[3]); return line("Rotate", {v[0], v[1], v[2], v[3]}, " ", " \n"); }},
        {"Scale", [&](Values &v) { RiScale(v[0], v[1], v[2]); return line("Scale", {v[0], v[1], v[2]}, " ", "\n"); }},
        {"Color", [&](Values &v) { RiColor(v.data()); return line("Color", {v[0], v[1], v[2]}, " [", "]\n"); }},
        {"Sphere", [&](Values &v) { RiSphere(v[0], v[1], v[2], 360, RI_NULL); return line("Sphere", {v[0], v[1], v[2], 360}, " ", "\n"); }},
        {"Bound", [&](Values &v) { RiBound(v.data()); return line("Bound", {v.begin(), v.begin() + 6}, " [", "]\n"); }},
        {"ConcatTransform", [&](Values &v) { RiConcatTransform(*reinterpret_cast<RtMatrix *>(v.data())); return line("ConcatTransform", v, " [", "]\n"); }},
    };
    // A fixed seed makes the sequence the same on every run, so a mismatch can be reproduced.
    unsigned random = 7;
    Values values(16);
    for (const auto &[name, write] : shapes) {
        quilltest::TempPath path;
        std::string expected = quilltest::kHeader;
        RiBegin(path.c_str());
        // Passing 2 MiB means that the stream crosses at least two block ends, at offsets that
        // depend on the lengths of the lines before them.
        while (expected.size() < 2 * 1024 * 1024 + 4096) {
            for (RtFloat &value : values) {  // of many lengths
                // A linear congruential step; the product is meant to overflow, which is well
                // defined for unsigned arithmetic.
                random = random * 1103515245u + 12345u;
                // Sixteen middle bits give a whole number from -32768 to 32767, and the top four
                // bits an exponent from -16 to -1. The results range from a short -0.5 (-32768
                // with -16) to 1.52588e-05 (1 with -16), so that line lengths keep changing.
                value = std::ldexp(static_cast<RtFloat>(static_cast<int>(random >> 12 & 0xFFFF) - 32768), static_cast<int>(random >> 28) - 16);
            }
            expected += write(values);
        }
        RiEnd();
        expected += "\n";
        const std::string written = quilltest::readFile(path.str());
        EXPECT_EQ(written.size(), expected.size()) << name;
        // Comparing inside EXPECT_TRUE and printing the first difference keeps a failure from
        // dumping two strings of more than 2 MiB each.
        EXPECT_TRUE(written == expected) << name << ": " << quilltest::firstDifference(expected, written);
    }
}

TEST(Destinations, ExitWithoutRiEndStillDeliversTheStream) {
    for (RtInt threads : {1, 4}) {
        quilltest::TempPath path;
        const auto run = runInChild([&] {
            // The options are set inside the child, so the parent process keeps its own settings
            // for the tests that follow.
            RiOption("rib", "threads", &threads, RI_NULL);
            RiBegin(path.c_str());
            RiSphere(1, -1, 1, 360, RI_NULL);
            // std::exit runs the exit handlers, and the buffered stream has to be delivered there.
            // The expected text has no empty last line, because RiEnd was not called.
            std::exit(3);
        });
        EXPECT_EQ(run.exitStatus, 3);
        EXPECT_EQ(quilltest::readFile(path.str()), std::string(quilltest::kHeader) + "Sphere 1 -1 1 360\n") << threads;
    }
}

// A forked child shares the parent's file but not its stream: its exit must
// not write out what the parent has buffered.
// With helper threads, the child has none of them and waits on none.
TEST(Destinations, ForkedChildLeavesTheParentsStreamAlone) {
    for (const char *compression : {"none", "gzip"}) {
        for (RtInt threads : {1, 4}) {
            SCOPED_TRACE(std::string(compression) + ", " + std::to_string(threads) + " threads");
            quilltest::TempPath path;
            const auto run = runInChild([&] {
                RiOption("rib", "threads", &threads, RI_NULL);
                RtString name = const_cast<RtString>(compression);
                RiOption("rib", "compression", &name, RI_NULL);
                RiBegin(path.c_str());
                RiSphere(1, -1, 1, 360, RI_NULL);
                const pid_t child = fork();
                // The forked child leaves through std::exit, so it does run the exit handlers it
                // inherited, with a copy of the parent's buffered stream in memory.
                if (child == 0) std::exit(0);
                int status = 0;
                // Waiting here puts anything the child might write into the file before the parent
                // finishes its stream, so a duplicate would show up in the comparison.
                waitpid(child, &status, 0);
                RiEnd();
            });
            EXPECT_EQ(run.exitStatus, 0);
            const std::string text = std::string(quilltest::kHeader) + "Sphere 1 -1 1 360\n\n";
            const std::string written = quilltest::readFile(path.str());
            // The compressed bytes are not compared directly. The helper takes the file and the
            // expected text and returns an empty string if it finds nothing wrong.
            if (std::string(compression) == "gzip") {
                EXPECT_EQ(quilltest::oneMemberFault(written, text), "");
            } else {
                EXPECT_EQ(written, text);
            }
        }
    }
}

// An exit handler the caller registered before the first RiBegin runs after
// the library's own exit work: contexts must still be usable there.
std::string exitHandlerPaths[2];

// Runs while the process is exiting. It ends the context left open by the test, tries to select it
// again, which is refused with a report, and then writes a complete second stream. atexit takes a
// plain function without captures, so the paths reach it through a global array.
void endAndBeginAtExit() {
    const RtContextHandle open = RiGetContext();
    RiWorldEnd();
    RiEnd();
    RiContext(open);
    RiBegin(const_cast<char *>(exitHandlerPaths[1].c_str()));
    RiSphere(1, -1, 1, 360, RI_NULL);
    RiEnd();
}

TEST(Destinations, ContextsStayUsableInTheCallersExitHandlers) {
    quilltest::TempPath first, second;
    // The paths are stored before the child is started, which inherits a copy of them.
    exitHandlerPaths[0] = first.str();
    exitHandlerPaths[1] = second.str();
    const auto run = runInChild([] {
        // Exit handlers run in reverse order of registration. Registering before RiBegin is what
        // makes this one run after whatever the library registers there.
        std::atexit(endAndBeginAtExit);
        RiBegin(const_cast<char *>(exitHandlerPaths[0].c_str()));
        RiWorldBegin();
    });
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "ERROR: Bad handle\n    --> RiContext: the context of this handle has ended\n");
    EXPECT_EQ(quilltest::readFile(first.str()), std::string(quilltest::kHeader) + "WorldBegin\nWorldEnd\n\n");
    EXPECT_EQ(quilltest::readFile(second.str()), std::string(quilltest::kHeader) + "Sphere 1 -1 1 360\n\n");
}

// ---- Reports ---------------------------------------------------------------------

TEST(Reports, UndeclaredParameterIsLeftOut) {
    quilltest::TempPath path;
    const auto run = runInChild([&] {
        RtFloat kd = 1, ks = 2, x = 3;
        RiBegin(path.c_str());
        // The unknown token sits in the middle on purpose. Its value has to be skipped along with
        // it, or Ks would be paired with the wrong pointer and the rest of the list would shift.
        RiSurface("plastic", "Kd", &kd, "nosuchtoken", &x, "Ks", &ks, RI_NULL);
        RiEnd();
    });
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "quillcore error: undeclared parameter \"nosuchtoken\"\n");
    EXPECT_EQ(quilltest::readFile(path.str()),
              std::string(quilltest::kHeader) + "Surface \"plastic\" \"Kd\" [1] \"Ks\" [2]\n\n");
}

// A reference that names no type, or carries no values, is left out like any
// such token; the rest of its list is written.
TEST(Reports, ReferencesThatCannotBeWrittenAreLeftOut) {
    struct Case {
        std::function<void()> calls;
        std::string requests, reports;
    };
    // A null string inside an array is written as "" without a report, whereas a null array leaves
    // its whole parameter out. The arrays are static so that the lambdas can use them without
    // capturing.
    static RtString output[1] = {"t:out"}, none[1] = {nullptr}, quoted[1] = {"a\"b"};
    const Case cases[] = {
        {[] { RiSurface("s", "reference k", output, "reference color c", output, RI_NULL); },
         "Surface \"s\" \"reference color c\" [\"t:out\"]\n",
         "quill: parameter \"reference k\" has no value type; left out\n"},
        {[] { RiSurface("s", "reference reference color k", output, RI_NULL); }, "Surface \"s\"\n",
         "quill: parameter \"reference reference color k\" has no value type; left out\n"},
        {[] { RiSurface("s", "struct m", output, RI_NULL); }, "Surface \"s\"\n",
         "quillcore error: undeclared parameter \"struct m\"\n"},
        {[] {
             RiDeclare("connectsNothing", "reference");
             RiSurface("s", "connectsNothing", output, RI_NULL);
         },
         "Declare \"connectsNothing\" \"reference\"\nSurface \"s\"\n",
         "quill: parameter \"connectsNothing\" has no value type; left out\n"},
        {[] { RiSurface("s", "reference float[2] uv", nullptr, RI_NULL); }, "Surface \"s\"\n",
         "quill: parameter \"reference float[2] uv\" is null instead of 2 values; left out\n"},
        {[] { RiSurface("s", "reference color c", none, "reference color q", quoted, RI_NULL); },
         "Surface \"s\" \"reference color c\" [\"\"] \"reference color q\" [\"a\\\"b\"]\n", ""},
    };
    for (const Case &c : cases) {
        quill::forgetRememberedDeclarations();  // each stream declares afresh
        quilltest::CapturedReports reports;
        EXPECT_EQ(requestsOf(c.calls), c.requests);
        EXPECT_EQ(reports.text(), c.reports) << c.requests;
    }
}

// A declared length outside 1 to 32767 leaves each pair that uses it out,
// with a report, so that the stream reads back as written.
TEST(Reports, ArrayLengthsOutOfRangeLeaveTheirPairsOut) {
    struct Case {
        std::function<void()> calls;
        std::string requests, reports;
    };
    static RtString output[1] = {"t:out"};
    // Six floats are far fewer than the declared lengths ask for: a varying float[40000] on four
    // vertices would need 160000. The pairs must be dropped without reading their values.
    static RtFloat values[6] = {1, 2, 3, 4, 5, 6}, square[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    // The largest length allowed, 32767, has to be written in full and without a report, so this
    // array really holds that many values.
    static std::vector<RtFloat> longest(32767, 0.5f);
    std::string longestText;
    for (size_t i = 0; i < longest.size(); ++i) longestText += i == 0 ? "0.5" : " 0.5";
    const Case cases[] = {
        {[] { RiSurface("plastic", "reference color[2147483647] t", output, "float[2] ok", values, RI_NULL); },
         "Surface \"plastic\" \"float[2] ok\" [1 2]\n",
         "quill: parameter \"reference color[2147483647] t\" has an array length outside 1 to 32767; left out\n"},
        {[] {
             RiAttribute("user", "float[0] z", values, "float[-1] w", values, "uniform float[99999999999999999999] u", values,
                         "float[] e", values, RI_NULL);
         },
         "Attribute \"user\"\n",
         "quill: parameter \"float[0] z\" has an array length outside 1 to 32767; left out\n"
         "quill: parameter \"float[-1] w\" has an array length outside 1 to 32767; left out\n"
         "quill: parameter \"uniform float[99999999999999999999] u\" has an array length outside 1 to 32767; left out\n"
         "quill: parameter \"float[] e\" has an array length outside 1 to 32767; left out\n"},
        // The declaration itself is written as given; its pairs are not, each reported.
        {[] {
             RiDeclare("big", "varying float[40000]");
             RiPolygon(4, RI_P, square, "big", values, RI_NULL);
             RiPolygon(4, "big", values, RI_P, square, RI_NULL);
         },
         "Declare \"big\" \"varying float[40000]\"\nPolygon \"P\" [0 0 0 1 0 0 1 1 0 0 1 0]\n"
         "Polygon \"P\" [0 0 0 1 0 0 1 1 0 0 1 0]\n",
         "quill: parameter \"big\" has an array length outside 1 to 32767; left out\n"
         "quill: parameter \"big\" has an array length outside 1 to 32767; left out\n"},
        {[] { RiAttribute("user", "float[32767] longest", longest.data(), RI_NULL); },
         "Attribute \"user\" \"float[32767] longest\" [" + longestText + "]\n", ""},
    };
    for (const Case &c : cases) {
        quill::forgetRememberedDeclarations();  // each stream declares afresh
        quilltest::CapturedReports reports;
        EXPECT_EQ(requestsOf(c.calls), c.requests);
        // One case expects a line with 32767 numbers, so the message is cut to its first 200
        // characters.
        EXPECT_EQ(reports.text(), c.reports) << c.requests.substr(0, 200);
    }
}

TEST(Reports, ContextControlMisuseEndsTheProgram) {
    struct Case {
        const char *name;
        std::function<void()> calls;
        std::string err;
    };
    // Outside a context "rib" and "RIB" are accepted as option names, but "Rib" counts as an
    // ordinary option and needs one. Selecting a null context brings no report of its own; the
    // next request then fails as if RiBegin had not been called.
    const std::vector<Case> cases = {
        {"RiEnd twice", [] { RiBegin("/dev/null"); RiEnd(); RiEnd(); },
         "SEVERE ERROR: Nesting error\n    --> RiEnd called at inappropriate level\n"},
        {"RiCone before RiBegin", [] { RiCone(1, 1, 360, RI_NULL); },
         "SEVERE ERROR: RiBegin not called\n    --> RiCone\n"},
        {"RiLightSource before RiBegin", [] { RiLightSource("l", RI_NULL); },
         "SEVERE ERROR: RiBegin not called\n"},
        {"mixed-case rib option", [] { RiOption("Rib", RI_NULL); },
         "SEVERE ERROR: RiBegin not called\n    --> RiOption\n"},
        {"null context selected", [] { RiBegin("/dev/null"); RiContext(nullptr); RiSphereV(1, -1, 1, 360, 0, nullptr, nullptr); },
         "SEVERE ERROR: RiBegin not called\n    --> RiSphereV\n"},
    };
    for (const Case &c : cases) {
        // Each case ends its process with status 255, so each needs a child of its own.
        const auto run = runInChild(c.calls);
        EXPECT_EQ(run.exitStatus, 255) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
    }
}

TEST(Reports, HandleOfAnEndedContextIsRefused) {
    const auto run = runInChild([] {
        RiBegin("/dev/null");
        RtContextHandle ended = RiGetContext();
        RiEnd();
        // The refused handle is only reported and selects nothing. As the earlier context has
        // ended too, the WorldBegin that follows finds no context and ends the program.
        RiContext(ended);
        RiWorldBegin();
    });
    EXPECT_EQ(run.exitStatus, 255);
    EXPECT_EQ(run.err,
              "ERROR: Bad handle\n    --> RiContext: the context of this handle has ended\n"
              "SEVERE ERROR: RiBegin not called\n    --> RiWorldBegin\n");
}

// A later context may be made at the address of an ended one; its handle
// must still differ, so that the old handle cannot select it.
TEST(Reports, HandleOfAnEndedContextNeverSelectsALaterOne) {
    quilltest::TempPath path;
    const auto run = runInChild([&] {
        // The handles stay in the set after their contexts have ended, so a new one is compared
        // with all earlier ones and not just with those still open. Twenty rounds with two
        // contexts each give 40 handles and many chances for an address to be used again.
        std::set<RtContextHandle> handles;
        for (int i = 0; i < 20; ++i) {
            RiBegin("/dev/null");
            // insert reports false for a handle seen before. The codes 7 and 8 tell whether
            // RiBegin or RiCreateContext repeated one, and _Exit leaves at once without running
            // exit handlers.
            if (!handles.insert(RiGetContext()).second) std::_Exit(7);
            RiEnd();
            const RtContextHandle created = RiCreateContext(const_cast<char *>("/dev/null"));
            if (!handles.insert(created).second) std::_Exit(8);
            RiContext(created);
            RiEnd();
        }
        RiBegin("/dev/null");
        const RtContextHandle ended = RiGetContext();
        RiEnd();
        RiBegin(path.c_str());
        const RtContextHandle live = RiGetContext();
        // The old handle is tried while another context is live. WorldBegin must then land in the
        // live context's file, which shows that the old handle led nowhere else.
        RiContext(ended);
        RiContext(live);
        RiWorldBegin();
        RiEnd();
    });
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "ERROR: Bad handle\n    --> RiContext: the context of this handle has ended\n");
    EXPECT_EQ(quilltest::readFile(path.str()), std::string(quilltest::kHeader) + "WorldBegin\n\n");
}

// Text has no number for an infinity or NaN: each request that writes one
// is reported once, whatever the path its floats take, and is written still.
TEST(Reports, InfinitiesAndNaNsAreReportedOncePerRequest) {
    quilltest::TempPath text, binary;
    const auto run = runInChild([&] {
        const RtFloat inf = INFINITY, nan = NAN;
        // The color holds two bad values but may cause only one report, since reports count
        // requests and not numbers.
        RtFloat color[3] = {nan, 0, inf}, points[9] = {inf, 0, 0, 0, 1, 0, 1, 0, 0};
        RtFloat knots[4] = {0, 0, 1, 1};
        RiBegin(text.c_str());
        RiSphere(nan, -1, 1, 360, RI_NULL);
        RiTranslate(inf, 0, -inf);
        RiColor(color);
        RiPolygon(3, RI_P, points, RI_NULL);
        // The second polygon repeats the report before it word for word. It is folded into "last
        // message repeated 1 times", printed ahead of the next different report.
        RiPolygon(3, RI_P, points, RI_NULL);
        RiNuPatch(2, 2, knots, -inf, 1, 2, 2, knots, 0, 1, RI_NULL);
        // A finite request after the bad ones must pass without a report, and so must the verbatim
        // "nan" below, which is text and not a float.
        RiSphere(1, -1, 1, 360, RI_NULL);
        RiArchiveRecord(RI_VERBATIM, "nan\n");
        RiEnd();
        // RiLastError still holds the code of the last report, although a valid Sphere and RiEnd
        // came after it.
        std::printf("%d\n", static_cast<int>(RiLastError));
        // Binary floats carry them as any other bits.
        RtString format = "binary";
        RiOption("rib", "format", &format, RI_NULL);
        RiBegin(binary.c_str());
        RiTranslate(inf, 0, nan);
        RiColor(color);
        RiEnd();
    });
    const std::string report = "ERROR: Parameter out of range\n    --> ";
    const std::string rejected = ": an infinity or NaN is written as inf or nan, which RIB readers reject\n";
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "42\n");
    EXPECT_EQ(run.err, report + "Sphere" + rejected + report + "Translate" + rejected + report + "Color" + rejected +
                           report + "Polygon" + rejected + "    (last message repeated 1 times)\n" + report +
                           "NuPatch" + rejected);
    EXPECT_EQ(quilltest::readFile(text.str()),
              std::string(quilltest::kHeader) +
                  "Sphere nan -1 1 360\nTranslate inf 0 -inf \nColor [nan 0 inf]\n"
                  "Polygon \"P\" [inf 0 0 0 1 0 1 0 0]\nPolygon \"P\" [inf 0 0 0 1 0 1 0 0]\n"
                  "NuPatch 2 2 [0 0 1 1] -inf 1.000000 2 2 [0 0 1 1] 0.000000 1.000000 \n"
                  "Sphere 1 -1 1 360\nnan\n\n");
    // The length 4 is given explicitly, because the values contain zero bytes at which a string
    // built from the literal alone would end.
    const std::string inf("\x7F\x80\0\0", 4), zero(4, '\0'), nan("\x7F\xC0\0\0", 4);
    EXPECT_EQ(quilltest::readFile(binary.str()), std::string(quilltest::kHeader) + "Translate \xA4" + inf + "\xA4" +
                                                     zero + "\xA4" + nan + "\nColor \xC8\x03" + nan + zero + inf + "\n\n");
}

TEST(Reports, RibOptionWithoutContextIsQuiet) {
    // A child process starts here without RiBegin, so both spellings of the option are handled
    // with no context selected, and neither may print anything.
    const auto run = runInChild([] {
        RtInt one = 1;
        RiOption("rib", "binary", &one, RI_NULL);
        RiOption("RIB", "binary", &one, RI_NULL);
    });
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
}

}  // namespace
