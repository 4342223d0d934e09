// The RIB reader on its own: text items, escapes, comments, binary items,
// the errors with their places, file input, and input cut or scrambled.

#include "quill/ribreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hostile_streams.h"

using namespace std::string_literals;
using quill::RibReader;
using quill::RibRequest;
using quill::RibValue;

namespace {

// Feeds text and binary RIB streams to the reader and checks the requests that come out, and the
// wording and place of the errors. Requests are flattened to strings by dump(), so an expected
// result can be written as plain text; readText() runs a stream in memory through the callback
// interface and collects those strings beside the final error. Two tables drive the parameterised
// suites for good and bad input, while later tests call RibReader directly to look at copies,
// accessors, resuming and custom sources. One long generated stream is shared by the file,
// small-piece and scrambling tests. The same RibRequest is refilled by each next(), so a test that
// needs an earlier request copies or dumps it first.
std::string number(float value) {
    char text[32];
    // %g keeps six significant digits, so 3.4028235e38 prints as 3.40282e+38 and two floats that
    // differ further down look alike in a dump.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// One request as "Keyword@line:offset" and its arguments: integers bare,
// floats with an f, strings quoted, arrays in brackets.
std::string dump(const RibRequest &r) {
    // Line numbers count from 1 and offsets from 0, so a keyword that opens the stream dumps as
    // "@1:0".
    std::string out = r.keyword() + "@" + std::to_string(r.line()) + ":" + std::to_string(r.offset());
    for (size_t i = 0; i < r.argumentCount(); ++i) {
        const RibValue &v = r.arguments()[i];
        out += " ";
        std::string items;
        for (size_t k = 0; k < v.count(); ++k) {
            if (k > 0) items += " ";
            // The order of these tests matters: floats() also serves integer values, so integers
            // must be caught before the last branch or they would be printed with an f.
            if (v.isTextual())
                items += "\"" + std::string(r.string(i, k)) + "\"";
            else if (v.isIntegral())
                items += std::to_string(r.integers(i)[k]);
            else
                items += number(r.floats(i)[k]) + "f";
        }
        // Brackets depend on isArray() and not on the count, which keeps 1 and [1] apart and lets
        // an array without values show as [].
        out += v.isArray() ? "[" + items + "]" : items;
    }
    return out;
}

// Both members can be filled at once: requests delivered before an error stay in the list. An
// empty error means that the stream was read without one.
struct Result {
    std::vector<std::string> requests;
    std::string error;
};

Result readText(const std::string &text) {
    Result result;
    result.error = quill::readRibRequests(text, [&](const RibRequest &r) {
        // The request is turned into text inside the callback, so nothing here depends on how long
        // the reader keeps it unchanged.
        result.requests.push_back(dump(r));
        // Returning true asks for the next request; false would end the reading early without an
        // error.
        return true;
    });
    return result;
}

std::string joined(const std::vector<std::string> &lines) {
    std::string out;
    // Each request gets its own newline, the last one too, so the expected texts end in "\n" and a
    // stream without requests gives "".
    for (const std::string &line : lines) out += line + "\n";
    return out;
}

// Big-endian bytes of a float, as the binary encoding writes them.
std::string floatBytes(float value) {
    uint32_t bits;
    // Copying the bytes reads the float's bit pattern without breaking the aliasing rules.
    std::memcpy(&bits, &value, 4);
    // Shifting from the top makes the order independent of the host: 1.0f is 0x3F800000 and gives
    // 3F 80 00 00. The braces build the string from four characters, so zero bytes are kept where
    // a C string would end.
    return {static_cast<char>(bits >> 24), static_cast<char>(bits >> 16), static_cast<char>(bits >> 8),
            static_cast<char>(bits)};
}

// The inverse of floatBytes(), used to work out what a deliberately odd byte pattern should read
// as.
float floatFromBytesForTest(const char *bytes) {
    // Through plain char, a byte from 0x80 up could be sign-extended and spill ones over the
    // higher bytes.
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    const uint32_t bits = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// ---- Streams that read ------------------------------------------------------------

struct Good {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char *name;
    // A std::string and not a C string, since binary streams contain zero bytes.
    std::string input;
    std::string expected;  // one dumped request per line
};

// googletest finds this overload by its argument type and prints the case name on failure in place
// of the raw bytes of the struct.
void PrintTo(const Good &c, std::ostream *out) { *out << c.name; }

// Empty because it has no set-up of its own; it ties the test body to the table, giving names such
// as Reader/ReadsStream.AsExpected/Empty.
class ReadsStream : public testing::TestWithParam<Good> {};

TEST_P(ReadsStream, AsExpected) {
    const Result result = readText(GetParam().input);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(joined(result.requests), GetParam().expected);
}

// Literals with zero bytes need the s suffix, or the string would end at the first one. A literal
// is split after a hex escape where the next letter would be taken as a further hex digit, as in
// "\x93" "abc". Worked values: 85 01 80 holds 0x0180 = 384 with one fraction byte, so 384 / 256 =
// 1.5; 93 carries its length 3 in the low bits. In the last case the definitions take 3 + 6, 4 and
// 7 bytes and deliver nothing themselves, so Sphere is placed at byte 20, where its code stands.
INSTANTIATE_TEST_SUITE_P(
    Reader, ReadsStream,
    testing::Values(
        Good{"Empty", "", ""},
        Good{"OnlyComments", "##RenderMan RIB-Structure 1.0\n# nothing\n", ""},
        Good{"HeaderAndRequests",
             "##RenderMan RIB-Structure 1.0\nversion 3.03\nWorldBegin\nWorldEnd\n",
             "version@2:30 3.03f\nWorldBegin@3:43\nWorldEnd@4:54\n"},
        Good{"AnyWhitespace", "\tTranslate\t1 \r\n\f\v 2\n\n 3 \nWorldBegin",
             "Translate@1:1 1 2 3\nWorldBegin@5:25\n"},
        Good{"CommentsAnywhere",
             "Color [1 # red\n0 0] # after\n## structure\nSphere 1 -1 1 360 # trailing",
             "Color@1:0 [1 0 0]\nSphere@4:41 1 -1 1 360\n"},
        Good{"HashInsideStringIsNoComment", "Surface \"a#b\" \"Kd\" [1]",
             "Surface@1:0 \"a#b\" \"Kd\" [1]\n"},
        Good{"Numbers", "N +1 -2 3. .5 -.5e-1 1E3 2.5e+2 0 -0 2147483647 -2147483648 2147483648 1e-50",
             "N@1:0 1 -2 3f 0.5f -0.05f 1000f 250f 0 0 2147483647 -2147483648 2.14748e+09f 0f\n"},
        // The shortest and the nine-digit text of FLT_MAX lie above it and
        // round to it.
        Good{"LargestFloat", "N 3.4028235e+38 -3.40282347e38", "N@1:0 3.40282e+38f -3.40282e+38f\n"},
        Good{"Arrays", "A [1 2 3] [0.5 1] [1 2.5] [\"a\" \"b c\"] [] [ ] [\n1\n]",
             "A@1:0 [1 2 3] [0.5f 1f] [1f 2.5f] [\"a\" \"b c\"] [] [] [1]\n"},
        Good{"ItemsWithoutBlanks", "Surface\"plastic\"\"Kd\"[1]Sphere 1[2]\"x\"WorldEnd",
             "Surface@1:0 \"plastic\" \"Kd\" [1]\nSphere@1:23 1 [2] \"x\"\nWorldEnd@1:37\n"},
        Good{"KeywordsWithDigitsAndUnderscores", "Rot_2 1 _x", "Rot_2@1:0 1\n_x@1:8\n"},
        Good{"LineNumbersCountNewlinesInStrings", "A \"one\ntwo\"\nB",
             "A@1:0 \"one\ntwo\"\nB@3:12\n"},
        Good{"BinaryFloats",
             "Translate \xA4"s + floatBytes(1) + "\xA4"s + floatBytes(-2.5f) + " 3\nColor \xC8\x03"s +
                 floatBytes(1) + floatBytes(0) + floatBytes(0.5f) + "\nWorldBegin",
             "Translate@1:0 1f -2.5f 3\nColor@2:23 [1f 0f 0.5f]\nWorldBegin@3:44\n"},
        Good{"BinaryBytesAreNotText",
             // 0x0A, '#', '"' and '[' inside binary values are data.
             "P \xC8\x02"s + "\x0A\x23\x22\x5B" + "\x0A\x0A\x0A\x0A" + " Q",
             "P@1:0 [" + number(floatFromBytesForTest("\x0A\x23\x22\x5B")) + "f " +
                 number(floatFromBytesForTest("\x0A\x0A\x0A\x0A")) + "f]\nQ@1:13\n"},
        Good{"BinaryArrayHeaders",
             "A \xC9\x00\x01"s + floatBytes(7) + " \xCA\x00\x00\x01"s + floatBytes(8) + " \xCB\x00\x00\x00\x01"s +
                 floatBytes(9) + " \xC8\x00"s,
             "A@1:0 [7f] [8f] [9f] []\n"},
        Good{"BinaryFloatsInsideBrackets", "A [\xA4"s + floatBytes(1.5f) + " 2]", "A@1:0 [1.5f 2f]\n"},
        Good{"BinaryIntegersAndFixedPoint",
             // 1 byte -1; 2 bytes 256; 2 bytes with 1 fraction byte 1.5; 4 bytes -70000.
             "I \x80\xFF \x81\x01\x00 \x85\x01\x80 \x83\xFF\xFE\xEE\x90"s,
             "I@1:0 -1 256 1.5f -70000\n"},
        Good{"BinaryDouble", "D \xA5\x3F\xF8\x00\x00\x00\x00\x00\x00"s, "D@1:0 1.5f\n"},
        Good{"BinaryStrings",
             "S \x93"
             "abc \xA0\x02xy \xA1\x00\x01z \x90"s,
             "S@1:0 \"abc\" \"xy\" \"z\" \"\"\n"},
        Good{"DefinedRequestsAndStrings",
             "\xCC\x05\x96Sphere\xCD\x02\x91P\xCE\x01\x00\"st\"\xA6\x05 1 \xCF\x02 [\xD0\x01\x00]"s,
             "Sphere@1:20 1 \"P\" [\"st\"]\n"}),
    [](const testing::TestParamInfo<Good> &info) { return std::string(info.param.name); });

TEST(Reader, StringEscapes) {
    // The raw literal hands the backslashes to the reader untouched. An octal escape takes at most
    // three digits, so \0101 is byte 8 followed by "1"; an unknown escape such as \q gives the
    // letter alone. The second string starts with a backslash before a real newline, and the
    // newline stays.
    const std::string text = R"(S "a\nb\rc\td\be\ff\\g\"h\101\7\0101\q" "\)"
                             "\n"
                             R"(x")";
    RibReader reader(text);
    RibRequest r;
    ASSERT_TRUE(reader.next(r)) << reader.error();
    // The expected text is split before "1q" because \x081 would be read by the compiler as one
    // longer hex escape.
    EXPECT_EQ(r.string(0),
              "a\nb\rc\td\be\ff\\g\"hA\x07\x08"
              "1q");
    EXPECT_EQ(r.string(1), "\nx");
    // False with an empty error is how next() reports the plain end of the stream.
    EXPECT_FALSE(reader.next(r));
    EXPECT_EQ(reader.error(), "");
}

TEST(Reader, RequestsAreDeliveredUntilTheError) {
    const Result result = readText("WorldBegin\nSphere 1 -1 1 360\nSurface \"x\n");
    EXPECT_EQ(joined(result.requests), "WorldBegin@1:0\nSphere@2:11 1 -1 1 360\n");
    // The place is that of the opening quote: 11 bytes for the first line, 18 for the second and 8
    // for "Surface " make 37. The unfinished Surface request is not delivered.
    EXPECT_EQ(result.error, "line 3, byte 37: unterminated string");
}

TEST(Reader, ErrorStopsTheReaderForGood) {
    RibReader reader("A ] B 1");
    RibRequest r;
    // The bracket spoils the request being gathered, so A itself is not delivered either.
    EXPECT_FALSE(reader.next(r));
    EXPECT_TRUE(reader.failed());
    EXPECT_EQ(reader.errorLine(), 1u);
    EXPECT_EQ(reader.errorOffset(), 2u);
    EXPECT_EQ(reader.errorMessage(), "\"]\" without \"[\"");
    // Without a call to resume() the reader stays failed, and the sound request B 1 is not
    // reached.
    EXPECT_FALSE(reader.next(r));
}

TEST(Reader, CopiedRequestKeepsItsValues) {
    RibReader reader("P \"P\" [1 2 3] \"s\" [\"x\"]\nQ 9");
    RibRequest r;
    ASSERT_TRUE(reader.next(r));
    // The next call refills r, so the copy must hold keyword, place, numbers and strings by itself
    // and not point into the reader or into r.
    const RibRequest kept = r;
    ASSERT_TRUE(reader.next(r));
    EXPECT_EQ(dump(kept), "P@1:0 \"P\" [1 2 3] \"s\" [\"x\"]");
    EXPECT_EQ(dump(r), "Q@2:24 9");
}

TEST(Reader, NegativeZeroKeepsItsSignAsAFloat) {
    RibReader reader("T -0 [0 -0 -3] -0.0 [-1 -2 -3]");
    RibRequest r;
    ASSERT_TRUE(reader.next(r));
    EXPECT_EQ(r.integers(0)[0], 0);
    // An int32_t has no negative zero, so the sign survives only in the float view of the same
    // argument.
    EXPECT_TRUE(std::signbit(r.floats(0)[0]));
    ASSERT_EQ(r.integers(1).size(), 3u);
    EXPECT_EQ(r.integers(1)[1], 0);
    // The plain 0 beside it must stay positive: the sign belongs to the single element and not to
    // the array.
    EXPECT_FALSE(std::signbit(r.floats(1)[0]));
    EXPECT_TRUE(std::signbit(r.floats(1)[1]));
    EXPECT_EQ(r.floats(1)[2], -3.0f);
    EXPECT_TRUE(std::signbit(r.floats(2)[0]));
    EXPECT_EQ(dump(r), "T@1:0 0 [0 0 -3] -0f [-1 -2 -3]");
}

// Integer arrays keep their floats apart, made on first use: every span
// handed out stays good while the request is unchanged.
TEST(Reader, FloatsOfIntegerArraysStayPut) {
    std::string text = "T [";
    // The values run from -500 to 499 over and over, small enough for a float to hold exactly, so
    // the comparison below can ask for equality.
    for (int i = 0; i < 100000; ++i) text += std::to_string(i % 1000 - 500) + " ";
    text += "] [1 2.5] [7 8 9] [3 -4]";
    RibReader reader(text);
    RibRequest r;
    ASSERT_TRUE(reader.next(r));
    // The rest proves something only if the argument is stored as integers and its floats have to
    // be made.
    ASSERT_EQ(r.argument(0).kind(), quill::RibValue::Kind::IntegerArray);
    const quill::RibSpan<float> first = r.floats(0);
    // Making the floats of later arrays must not move those of the first, whose span is still held
    // and read below.
    const quill::RibSpan<float> third = r.floats(2), fourth = r.floats(3);
    EXPECT_EQ(r.floats(1)[1], 2.5f);
    // A second call must hand back the floats already made; a fresh set at another address would
    // leave the first span doubtful.
    EXPECT_EQ(r.floats(0).data(), first.data());
    ASSERT_EQ(first.size(), 100000u);
    // ASSERT leaves the test at the first difference, which avoids up to 100000 failure messages.
    for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], static_cast<float>(r.integers(0)[i])) << i;
    EXPECT_EQ(third[2], 9.0f);
    EXPECT_EQ(fourth[1], -4.0f);
    const RibRequest copy = r;
    // The copy is asked for floats after the original has made its own, and must give the same
    // values.
    EXPECT_EQ(copy.floats(0)[99999], first[99999]);
}

TEST(Reader, AccessorsOutsideTheArgumentsAreEmpty) {
    RibReader reader("P \"s\" 2.5");
    RibRequest r;
    ASSERT_TRUE(reader.next(r));
    EXPECT_TRUE(r.floats(0).empty());    // a string has no numbers
    EXPECT_TRUE(r.integers(1).empty());  // 2.5 is not integral
    EXPECT_EQ(r.string(1), "");
    // The second index is past the one value that a single string has.
    EXPECT_EQ(r.string(0, 1), "");
    EXPECT_TRUE(r.floats(7).empty());
    EXPECT_EQ(r.number(1), 2.5f);
    // An argument that does not exist gives the caller's fallback value.
    EXPECT_EQ(r.number(7, -1), -1);
}

// ---- Errors -------------------------------------------------------------------------

struct Bad {
    // Becomes part of the test's name, under the same limits as in Good.
    const char *name;
    std::string input;
    // The complete message, place included, so a change of wording in the reader shows up here.
    std::string error;
};

void PrintTo(const Bad &c, std::ostream *out) { *out << c.name; }

class RejectsStream : public testing::TestWithParam<Bad> {};

// Only the error is compared; requests delivered before it are ignored here.
TEST_P(RejectsStream, WithLineAndByte) { EXPECT_EQ(readText(GetParam().input).error, GetParam().error); }

// The place is where the offending item starts, not where the reader noticed: an unterminated
// array is reported at its "[", even when the input ends lines later. A request inside an array is
// reported at its keyword and names the bracket's line as well. 3.4028236e38 is refused because it
// lies above about 3.40282357e38, halfway from FLT_MAX to 2^128, while 3.4028235e38 in the table
// above lies below it and reads. A binary length of 0xFFFFFFFF with three bytes behind it must end
// as an ordinary "cut short" error.
INSTANTIATE_TEST_SUITE_P(
    Reader, RejectsStream,
    testing::Values(
        Bad{"UnterminatedString", "A\nB \"abc\n\ndef", "line 2, byte 4: unterminated string"},
        Bad{"EscapeAtTheEnd", "A \"abc\\", "line 1, byte 2: unterminated string"},
        Bad{"UnterminatedArray", "A\n  [1 2\n3", "line 2, byte 4: unterminated array"},
        Bad{"RequestInsideArray", "Polygon \"P\" [0 0 0\nWorldEnd",
            "line 2, byte 19: request inside an array: \"]\" missing for the \"[\" on line 1"},
        Bad{"CloseWithoutOpen", "A 1 ]", "line 1, byte 4: \"]\" without \"[\""},
        Bad{"NestedArray", "A [1 [2]]", "line 1, byte 5: \"[\" inside an array"},
        Bad{"MixedArray", "A [1 \"x\"]", "line 1, byte 5: array mixes numbers and strings"},
        Bad{"TwoPoints", "T 1.2.3", "line 1, byte 2: malformed number \"1.2.3\""},
        Bad{"BareSign", "T - 1", "line 1, byte 2: malformed number \"-\""},
        Bad{"BarePoint", "T .", "line 1, byte 2: malformed number \".\""},
        Bad{"ExponentWithoutDigits", "T 1e+", "line 1, byte 2: malformed number \"1e+\""},
        Bad{"LettersAfterDigits", "T 5x", "line 1, byte 2: malformed number \"5x\""},
        Bad{"CommaDecimal", "T 0,5", "line 1, byte 3: unexpected character \",\""},
        Bad{"NegativeNan", "T -nan", "line 1, byte 2: malformed number \"-nan\""},
        Bad{"Infinity", "T 1 inf", "line 1, byte 4: \"inf\" is not a number"},
        Bad{"Nan", "T NaN", "line 1, byte 2: \"NaN\" is not a number"},
        Bad{"TooLargeForAFloat", "T 1e39", "line 1, byte 2: number out of range \"1e39\""},
        Bad{"RoundsToInfinity", "T 3.4028236e38", "line 1, byte 2: number out of range \"3.4028236e38\""},
        Bad{"ValueBeforeAnyRequest", "\n  1 2", "line 2, byte 3: value outside a request"},
        Bad{"StringBeforeAnyRequest", "\"P\"", "line 1, byte 0: value outside a request"},
        Bad{"StrayCharacter", "A {", "line 1, byte 2: unexpected character \"{\""},
        Bad{"ControlByte", "A \x01", "line 1, byte 2: unexpected byte 0x01"},
        Bad{"GzipData", "\x1F\x8B\x08\x00"s, "line 1, byte 0: gzip-compressed data, which is read decompressed (gzip -dc it first)"},
        Bad{"GzipMagicLater", "A \x1F\x8B"s, "line 1, byte 2: unexpected byte 0x1F"},
        Bad{"ReservedByte", "A \xB0", "line 1, byte 2: reserved byte 0xB0"},
        Bad{"ReservedByteInArray", "A [\xFF]", "line 1, byte 3: reserved byte 0xFF"},
        Bad{"BinaryFloatCutShort", "A 1\n\xA4\x3F\x80", "line 2, byte 4: binary float cut short"},
        Bad{"BinaryArrayCutShort", "A \xC8\x03"s + floatBytes(1) + floatBytes(2) + "\x00"s,
            "line 1, byte 2: binary float array cut short"},
        Bad{"BinaryArrayCountCutShort", "A \xCA\x00"s, "line 1, byte 2: binary float array cut short"},
        Bad{"BinaryStringCutShort",
            "A \x95"
            "abc",
            "line 1, byte 2: binary string cut short"},
        Bad{"LongBinaryStringCutShort",
            "A \xA3\xFF\xFF\xFF\xFF"
            "abc",
            "line 1, byte 2: binary string cut short"},
        Bad{"UndefinedRequestCode", "A 1 \xA6\x07", "line 1, byte 4: binary request code 7 was never defined"},
        Bad{"UndefinedString", "A \xCF\x03", "line 1, byte 2: binary string token 3 was never defined"},
        Bad{"RequestDefinitionWithoutName", "\xCC\x01 1", "line 1, byte 0: binary request definition without a name"},
        Bad{"RequestDefinitionOfNoKeyword", "\xCC\x01\"two words\"",
            "line 1, byte 0: binary request definition names no request: \"two words\""}),
    [](const testing::TestParamInfo<Bad> &info) { return std::string(info.param.name); });

// ---- Files ---------------------------------------------------------------------------

// A stream far longer than the reader's file buffer, with binary items
// across every alignment.
std::string longMixedStream() {
    std::string text = "##RenderMan RIB-Structure 1.0\nversion 3.03\n";
    for (int i = 0; i < 6000; ++i) {
        text += "Polygon \"P\" \xC8\x06"s;
        // Eighths of small integers are exact in a float, so no rounding enters the stream.
        for (int k = 0; k < 6; ++k) text += floatBytes(static_cast<float>(i * 6 + k) / 8);
        // Zero to four blanks shift what follows, so binary items fall at changing positions in
        // the buffer.
        text += std::string(static_cast<size_t>(i % 5), ' ') + " \"Cs\" [0.5 1 " + std::to_string(i) + "] # c\n";
        // Adds a binary string of ten bytes (0x90 + 10 = 0x9A) in 858 of the 6000 rounds, i = 0,
        // 7, ... 5999. Its literal is split because the digits would extend the hex escape.
        if (i % 7 == 0) text +=
                        "Surface \"s\" \"name\" \x9A"
                        "0123456789\n"s;
    }
    return text;
}

TEST(Reader, FileGivesTheSameRequestsAsMemory) {
    const std::string text = longMixedStream();
    std::FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
    // C requires a repositioning between writing and reading the same stream; it also takes the
    // reader to the first byte.
    std::rewind(file);
    std::vector<std::string> fromFile;
    const std::string error = quill::readRibRequests(file, [&](const RibRequest &r) {
        fromFile.push_back(dump(r));
        return true;
    });
    std::fclose(file);
    const Result fromMemory = readText(text);
    EXPECT_EQ(error, "");
    EXPECT_EQ(fromMemory.error, "");
    // 6000 Polygon, 858 Surface and one version request. The count guards against both readings
    // losing the same requests, which the comparison below would not notice.
    EXPECT_EQ(fromFile.size(), 6000u + 858u + 1u);
    // Compared as a bool, since EXPECT_EQ would print thousands of requests on a mismatch.
    EXPECT_TRUE(fromFile == fromMemory.requests);
}

TEST(Reader, FileErrorCarriesItsAbsoluteOffset) {
    // The bracket lies at 200000 blanks + 2 newlines + 2 bytes for "A " = 200004. An offset
    // counted from the start of a refilled buffer would come out smaller.
    const std::string text = std::string(200000, ' ') + "\n\nA [1 2";
    std::FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    const std::string error = quill::readRibRequests(file, [](const RibRequest &) { return true; });
    std::fclose(file);
    EXPECT_EQ(error, "line 3, byte 200004: unterminated array");
}

TEST(Reader, CallbackStopsTheReading) {
    int seen = 0;
    // The callback answers true for A and false for B. The reading ends there without an error,
    // and the open quote after C is never reported.
    EXPECT_EQ(quill::readRibRequests("A B C \"", [&](const RibRequest &) { return ++seen < 2; }), "");
    EXPECT_EQ(seen, 2);
}

// Every request and comment of `text`, read with comments kept and resumed
// after each error; errors as "error: ..." lines in their place.
std::string readAllResuming(const std::string &text) {
    RibReader reader(text);
    // Must be set before the first next(), or comments at the head of the stream would already
    // have been skipped.
    reader.keepComments(true);
    RibRequest r;
    std::string out;
    for (;;) {
        while (reader.next(r)) out += dump(r) + "\n";
        // next() returns false both at the end and on an error, so failed() has to tell them apart
        // before a resume is tried.
        if (!reader.failed()) return out;
        out += "error: " + reader.error() + "\n";
        // Some errors cannot be resumed from, such as a failed source; without this exit the loop
        // would report the same error for ever.
        if (!reader.resume()) return out + "stopped\n";
    }
}

TEST(Reader, CommentsKeptInTheirPlace) {
    const std::string text =
        "##RenderMan RIB-Structure 1.0\n# top\nColor [1 # red\n0 0] # after\n## structure\nSphere 1 -1 1 360 # end";
    // A comment comes out as a request with the keyword "#" and its text, less the first "#", as
    // one string. One that stands inside a request follows that request: " red" at byte 45 comes
    // after Color at byte 36, and Color's array is still whole.
    EXPECT_EQ(readAllResuming(text),
              "#@1:0 \"#RenderMan RIB-Structure 1.0\"\n"
              "#@2:30 \" top\"\n"
              "Color@3:36 [1 0 0]\n"
              "#@3:45 \" red\"\n"
              "#@4:56 \" after\"\n"
              "#@5:64 \"# structure\"\n"
              "Sphere@6:77 1 -1 1 360\n"
              "#@6:95 \" end\"\n");
    // Without keepComments the same stream gives the requests alone.
    EXPECT_EQ(joined(readText(text).requests), "Color@3:36 [1 0 0]\nSphere@6:77 1 -1 1 360\n");
}

TEST(Reader, ResumeGoesOnAtTheNextLineThatStartsARequest) {
    const std::string text =
        "Sphere 1 2..5 3 4\n"  // malformed number
        "Color 1 0 0\n"
        "Translate 1 [2\n"  // unterminated array: the request on the next line is inside it
        "Rotate 1 0 0 1\n"
        "WorldBegin ]\n"  // stray bracket; the line after holds only values
        "1 2 3\n"
        "  Scale 2 2 2\n"
        "Surface \"open\n";  // unterminated string runs to the end
    EXPECT_EQ(readAllResuming(text),
              "error: line 1, byte 9: malformed number \"2..5\"\n"
              "Color@2:18 1 0 0\n"
              "error: line 4, byte 45: request inside an array: \"]\" missing for the \"[\" on line 3\n"
              "error: line 5, byte 71: \"]\" without \"[\"\n"
              "Scale@7:81 2 2 2\n"
              "error: line 8, byte 101: unterminated string\n");
}

TEST(Reader, SourceGivesTheSameRequestsInSmallPieces) {
    const std::string text = longMixedStream();
    size_t at = 0;
    // Seven bytes at a time, so that items of every kind straddle the refills.
    RibReader reader([&](unsigned char *buffer, size_t size, std::string &) -> size_t {
        // The smallest of the room offered, seven bytes and what is left; once the text is used up
        // this is 0, which with no error text set means the end of input.
        const size_t count = std::min({size, size_t{7}, text.size() - at});
        std::memcpy(buffer, text.data() + at, count);
        at += count;
        return count;
    });
    RibRequest r;
    std::vector<std::string> requests;
    while (reader.next(r)) requests.push_back(dump(r));
    EXPECT_EQ(reader.error(), "");
    EXPECT_TRUE(requests == readText(text).requests);
}

TEST(Reader, SourceFailureStopsTheReaderForGood) {
    int calls = 0;
    RibReader reader([&](unsigned char *buffer, size_t size, std::string &error) -> size_t {
        if (++calls == 1) {
            const char text[] = "WorldBegin\nSphere 1 ";
            std::memcpy(buffer, text, std::min(size, sizeof text - 1));
            // The terminating NUL of the literal is left out, so 20 bytes are delivered and the
            // failure is placed at byte 20.
            return sizeof text - 1;
        }
        // Returning 0 with a message set marks a failure; 0 alone would be the end of the input.
        error = "the disk is on fire";
        return 0;
    });
    RibRequest r;
    ASSERT_TRUE(reader.next(r));
    // Sphere 1 was still being gathered when the source failed, so it is dropped and not delivered
    // with one argument.
    EXPECT_FALSE(reader.next(r));
    EXPECT_EQ(reader.error(), "line 2, byte 20: the disk is on fire");
    EXPECT_FALSE(reader.resume());
    EXPECT_FALSE(reader.next(r));
    // Neither resume() nor the later next() may ask a failed source again.
    EXPECT_EQ(calls, 2);
}

// A binary string or request name defined once stands for its bytes at each
// two-byte reference: what references stand for is counted against the
// bytes read, and the reader stops, for good, past the cap.
TEST(Reader, ReferencesStandForNoMoreThanTheCapAllows) {
    const struct {
        const char *name;
        std::string rib;
        bool stops;
    } cases[] = {
        {"a short string, often", quilltest::hostile::stringReferences(8, 100000), false},
        {"within 64 times the stream", quilltest::hostile::stringReferences(40, 150000), false},
        {"a long string", quilltest::hostile::stringReferences(1 << 20, 2000), true},
        {"a long request name", quilltest::hostile::requestNameReferences(1 << 16, 20000), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RibReader reader{std::string_view(c.rib)};
        RibRequest r;
        // Adds up the text handed out, strings and keywords alike, because references can stand
        // for either.
        uint64_t delivered = 0;
        while (reader.next(r)) {
            for (size_t i = 0; i < r.argumentCount(); ++i)
                for (size_t k = 0; k < r.argument(i).count(); ++k) delivered += r.string(i, k).size();
            delivered += r.keyword().size();
        }
        // Whatever a reference stood for was counted before it was copied.
        const uint64_t bound = std::max(RibReader::kFreeReferencedBytes, RibReader::kReferenceExpansion * reader.bytesRead());
        EXPECT_LE(reader.referencedBytes(), bound);
        // Delivered text was either written out in the stream or stood for by a reference, so the
        // two counts together must cover it.
        EXPECT_LE(delivered, reader.referencedBytes() + reader.bytesRead());
        EXPECT_EQ(reader.stopped(), c.stops);
        if (!c.stops) {
            EXPECT_EQ(reader.error(), "");
            EXPECT_EQ(reader.bytesRead(), c.rib.size());
            continue;
        }
        // The search starts at the colon after the place, which leaves the exact line and byte
        // open.
        EXPECT_NE(reader.error().find(": binary references expand to more than 64 times the "), std::string::npos)
            << reader.error();
        EXPECT_FALSE(reader.resume());
        EXPECT_FALSE(reader.next(r));
        // Stopping must happen on the way, before the whole stream has been taken in.
        EXPECT_LT(reader.bytesRead(), c.rib.size());
    }
}

TEST(Reader, RequestsBuiltByHandReadLikeReadOnes) {
    RibRequest r;
    // The keyword, its line and its offset; the arguments then take their indexes from the order
    // of the add calls.
    r.setKeyword("Built", 3, 40);
    r.addInteger(7);
    r.addFloat(2.5f);
    r.addString("s");
    const int32_t ints[] = {1, 2};
    const float floats[] = {0.5f, 1};
    const std::string_view strings[] = {"a", "b c"};
    r.addIntegers(ints, 2);
    r.addFloats(floats, 2);
    r.addStrings(strings, 2);
    r.addEmptyArray();
    EXPECT_EQ(dump(r), "Built@3:40 7 2.5f \"s\" [1 2] [0.5f 1f] [\"a\" \"b c\"] []");
    EXPECT_STREQ(r.cString(5, 1), "b c");
    // Argument 0 is an integer. The answer is an empty C string and not a null pointer, so callers
    // can use it unchecked.
    EXPECT_STREQ(r.cString(0), "");
    EXPECT_EQ(r.floats(3).size(), 2u);  // integers serve as floats too
}

TEST(Reader, StringsAreAlsoCStrings) {
    // The doubled backslash leaves \000 for the reader to decode; the string is then 2 + 1 + 2 = 5
    // bytes long.
    RibReader reader("S \"one\" [\"two\" \"\" \"fo\\000ur\"]");
    RibRequest r;
    ASSERT_TRUE(reader.next(r));
    EXPECT_STREQ(r.cString(0), "one");
    EXPECT_STREQ(r.cString(1, 0), "two");
    EXPECT_STREQ(r.cString(1, 1), "");
    EXPECT_STREQ(r.cString(1, 2), "fo");  // the C string ends at the NUL inside
    EXPECT_EQ(r.string(1, 2).size(), 5u);
    // Index 3 is past the three strings of the array and still gives a usable empty string.
    EXPECT_STREQ(r.cString(1, 3), "");
}

// ---- Input cut short or scrambled ----------------------------------------------------

// Every error must name a place inside the input it was given.
void expectSaneEnd(const std::string &input) {
    RibReader reader(input);
    RibRequest r;
    size_t lastOffset = 0;
    while (reader.next(r)) {
        // A delivered request has its keyword or code inside the input, so its offset is strictly
        // below the size.
        ASSERT_LT(r.offset(), input.size());
        // Offsets may not go backwards from one request to the next, which would mean that input
        // was read twice.
        ASSERT_GE(r.offset(), lastOffset);
        lastOffset = r.offset();
    }
    if (reader.failed()) {
        // An error may lie just past the last byte, so the size itself is allowed here.
        ASSERT_LE(reader.errorOffset(), input.size());
        ASSERT_GE(reader.errorLine(), 1u);
        ASSERT_FALSE(reader.errorMessage().empty());
    }
}

TEST(Reader, EveryPrefixOfAStreamEndsCleanly) {
    // Packs many kinds of item into one short stream: escapes, a comment, binary floats and
    // strings, fixed point, a double, and definitions with their references. The s suffix covers
    // the whole run of joined literals, so their zero bytes stay in.
    const std::string text =
        "version 3.03\nDeclare \"a\" \"varying float\"\n"
        "Polygon \"P\" \xC8\x03"s +
        floatBytes(1) + floatBytes(2) + floatBytes(3) +
        " \"a\" [1.5e3 -2]\n# c\nSurface \"x\\\"y\\101\" \xA1\x00\x03"
        "abc\n"
        "\xCC\x01\x94"
        "Cone\xA6\x01 1 \x85\x01\x80 \xA5\x3F\xF8\x00\x00\x00\x00\x00\x00"
        " \xCD\x01\x91P \xCF\x01 \xC9\x00\x01"s +
        floatBytes(4) + "\n";
    // Checked first because an error in the middle would leave the items behind it untested in the
    // loop below.
    ASSERT_EQ(readText(text).error, "");
    // Runs from the empty input up to the complete stream, both included.
    for (size_t length = 0; length <= text.size(); ++length) expectSaneEnd(text.substr(0, length));
}

TEST(Reader, ScrambledStreamsEndCleanly) {
    const std::string seed = longMixedStream().substr(0, 4000);
    // The fixed seed gives the same inputs on each run, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        // Starts at 0 to 1999 and takes 200 to 1699 bytes; the furthest end is 3698, inside the
        // 4000 of the seed, so the piece is never shortened. It may begin in the middle of an
        // item.
        std::string input = seed.substr(random() % 2000, 200 + random() % 1500);
        const int changes = 1 + static_cast<int>(random() % 8);
        // May put any byte value anywhere, so lengths, codes, quotes and brackets are all open to
        // change.
        for (int i = 0; i < changes; ++i) input[random() % input.size()] = static_cast<char>(random());
        expectSaneEnd(input);
        // Resumed after every error, the reader still reaches the end.
        const std::string all = readAllResuming(input);
        // Bounds the output by the input, so a reader that kept delivering the same stretch after
        // resuming would fail here. Newlines inside strings are dumped raw and count beside the
        // line ends.
        ASSERT_LE(static_cast<size_t>(std::count(all.begin(), all.end(), '\n')), 2 * input.size() + 2);
    }
}

}  // namespace
