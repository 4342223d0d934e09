// The error handlers keep state from call to call and may end the program, so every
// case runs its reports in a child of its own and compares standard error and
// the exit status as a whole.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ri/ri.h"
#include "test_support.h"

namespace {

using quilltest::runInChild;

// Puts RiLastError on standard output, so a case can follow it between reports.
void showLastError() { std::printf("%d\n", static_cast<int>(RiLastError)); }

// Builds the text one report is expected to write. A null message leaves out the arrow line, while
// an empty one keeps it with nothing after the arrow. For example, "WARNING", "Bad handle" and
// "RiIlluminate" give "WARNING: Bad handle\n    --> RiIlluminate\n".
std::string report(const std::string &severity, const std::string &text, const char *message) {
    std::string lines = severity + ": " + text;
    if (message != nullptr) lines += std::string("\n    --> ") + message;
    return lines + "\n";
}

// The count covers the reports held back, not the one that was printed: three matching reports in
// a row give one full report and repeated(2).
std::string repeated(int count) {
    return "    (last message repeated " + std::to_string(count) + " times)\n";
}

// Points into the string's own buffer without a copy, so the string must outlive the call and stay
// unchanged during it.
char *text(std::string &s) { return &s[0]; }

// One row of the table: the calls to make in the child and everything that must come out of it.
// The name becomes part of the test's name, so it has to be unique and made of characters
// GoogleTest accepts there.
struct ErrorCase {
    const char *name;
    std::function<void()> calls;
    std::string err;
    std::string out;
    // 255 where a handler ends the program, 0 where the calls run to their end.
    int exitStatus;
};

// The first two lengths sit on either side of the longest message the handler remembers: 1022
// characters can be matched by a later report, 1023 cannot. The third is far beyond that limit.
std::string x1022(1022, 'x'), x1023(1023, 'x'), x5000(5000, 'y');

// The table is a function static, built on the first call and then shared by reference. Building
// it reads the long strings above, so they must be initialised by then.
const std::vector<ErrorCase> &errorCases() {
    static const std::vector<ErrorCase> cases = {
        {"RepeatIsCountedAndShownBeforeTheNextReport",
         [] {
             showLastError();
             RiErrorPrint(RIE_CONSISTENCY, RIE_WARNING, "RiSphere");
             showLastError();
             RiErrorPrint(RIE_CONSISTENCY, RIE_WARNING, "RiSphere");
             showLastError();
             // A new code ends the run of repeats, so the pending count of one is written before
             // this report.
             RiErrorPrint(RIE_BADHANDLE, RIE_WARNING, "RiIlluminate");
             showLastError();
         },
         report("WARNING", "Parameters inconsistent", "RiSphere") + repeated(1) +
             report("WARNING", "Bad handle", "RiIlluminate"),
         "0\n43\n43\n44\n", 0},
        {"SeverityPlaysNoPartInTheRepeatTest",
         [] {
             // Code and message match in the first three calls while the severity changes, so the
             // second and third are counted and give repeated(2).
             RiErrorPrint(RIE_RANGE, RIE_WARNING, "RiFormat");
             RiErrorPrint(RIE_RANGE, RIE_INFO, "RiFormat");
             RiErrorPrint(RIE_RANGE, RIE_ERROR, "RiFormat");
             // Same code but another message, which is enough to make it a new report.
             RiErrorPrint(RIE_RANGE, RIE_ERROR, "RiClipping");
         },
         report("WARNING", "Parameter out of range", "RiFormat") + repeated(2) +
             report("ERROR", "Parameter out of range", "RiClipping"),
         "", 0},
        {"CountWithoutAFollowingReportIsNeverShown",
         [] {
             // The second call is held back and counted, but a count is written by the next
             // differing report. None follows, and leaving the program does not write it either.
             RiErrorPrint(RIE_RANGE, RIE_WARNING, "RiFormat");
             RiErrorPrint(RIE_RANGE, RIE_WARNING, "RiFormat");
         },
         report("WARNING", "Parameter out of range", "RiFormat"), "", 0},
        {"BadTokenIsPrintedEveryTime",
         [] {
             // This code is exempt from repeat matching: all three are printed in full and nothing
             // is counted, so no count line comes before the range report.
             for (int i = 0; i < 3; ++i) RiErrorPrint(RIE_BADTOKEN, RIE_WARNING, "Kd");
             RiErrorPrint(RIE_RANGE, RIE_WARNING, "Kd");
         },
         report("WARNING", "Invalid token", "Kd") + report("WARNING", "Invalid token", "Kd") +
             report("WARNING", "Invalid token", "Kd") +
             report("WARNING", "Parameter out of range", "Kd"),
         "", 0},
        {"NullMessageIsPrintedEveryTimeAndLeavesNoMessage",
         [] {
             // A null message is never held back, but it leaves an empty message as the remembered
             // one. The third call, with "", matches that and is counted, which is why repeated(1)
             // stands before the memory report.
             RiErrorPrint(RIE_CONSISTENCY, RIE_INFO, nullptr);
             RiErrorPrint(RIE_CONSISTENCY, RIE_INFO, nullptr);
             RiErrorPrint(RIE_CONSISTENCY, RIE_INFO, "");
             RiErrorPrint(RIE_NOMEM, RIE_INFO, nullptr);
         },
         report("INFO", "Parameters inconsistent", nullptr) +
             report("INFO", "Parameters inconsistent", nullptr) + repeated(1) +
             report("INFO", "Memory allocation error", nullptr),
         "", 0},
        {"NullMessageForgetsTheLastMessage",
         [] {
             // The null message in the middle replaces the remembered "a", so the last call is new
             // again and no count appears.
             RiErrorPrint(RIE_CONSISTENCY, RIE_WARNING, "a");
             RiErrorPrint(RIE_CONSISTENCY, RIE_WARNING, nullptr);
             RiErrorPrint(RIE_CONSISTENCY, RIE_WARNING, "a");
         },
         report("WARNING", "Parameters inconsistent", "a") +
             report("WARNING", "Parameters inconsistent", nullptr) +
             report("WARNING", "Parameters inconsistent", "a"),
         "", 0},
        {"NoErrorHasNoTextAndNeverRepeats",
         [] {
             // Equal code and message would normally make the second call a repeat; for this code
             // it is printed in full again.
             RiErrorPrint(RIE_NOERROR, RIE_INFO, "hello");
             RiErrorPrint(RIE_NOERROR, RIE_INFO, "hello");
             showLastError();
         },
         "INFO: \n    --> hello\nINFO: \n    --> hello\n", "0\n", 0},
        {"CodesWithoutTextArePrintedAsNumbers",
         [] {
             // Some named codes, such as 5 and 6 here, have no text of their own and are shown
             // like unknown or negative ones, as "code" and the number.
             RiErrorPrint(RIE_VERSION, RIE_WARNING, "a");
             RiErrorPrint(99, RIE_ERROR, "b");
             RiErrorPrint(-7, RIE_WARNING, "c");
             RiErrorPrint(RIE_DISKFULL, RIE_INFO, nullptr);
         },
         report("WARNING", "code 5", "a") + report("ERROR", "code 99", "b") +
             report("WARNING", "code -7", "c") + report("INFO", "code 6", nullptr),
         "", 0},
        {"SevereReportEndsTheProgram",
         [] {
             // The handler does not return from a new severe report, so standard output stays
             // empty.
             RiErrorPrint(RIE_NOTSTARTED, RIE_SEVERE, "RiCone");
             std::printf("went on\n");
         },
         "SEVERE ERROR: RiBegin not called\n    --> RiCone\n", "", 255},
        {"SevereRepeatIsOnlyCounted",
         [] {
             // The severe second call matches the warning before it, so it is counted and returns,
             // and "went on" is printed. The third has a new message: it writes the count, then
             // its own report, and ends the program before the last printf.
             RiErrorPrint(RIE_NESTING, RIE_WARNING, "RiWorldEnd");
             RiErrorPrint(RIE_NESTING, RIE_SEVERE, "RiWorldEnd");
             std::printf("went on\n");
             RiErrorPrint(RIE_NESTING, RIE_SEVERE, "RiFrameEnd");
             std::printf("went on again\n");
         },
         report("WARNING", "Nesting error", "RiWorldEnd") + repeated(1) +
             report("SEVERE ERROR", "Nesting error", "RiFrameEnd"),
         "went on\n", 255},
        {"FirstReportIsNeverARepeat",
         [] {
             // Ignoring sets the last error to the same code while no message has been printed
             // yet. An empty message must still not be taken for a match with that untouched
             // state, so the report appears.
             RiErrorIgnore(RIE_CONSISTENCY, RIE_WARNING, "");
             RiErrorPrint(RIE_CONSISTENCY, RIE_WARNING, "");
         },
         report("WARNING", "Parameters inconsistent", ""), "", 0},
        {"AbortReturnsBelowError",
         [] {
             RiErrorAbort(RIE_CONSISTENCY, RIE_WARNING, "RiSphere");
             showLastError();
         },
         report("WARNING", "Parameters inconsistent", "RiSphere"), "43\n", 0},
        {"AbortEndsTheProgramAtError",
         [] {
             // RiErrorPrint returns at this severity; RiErrorAbort does not.
             RiErrorAbort(RIE_CONSISTENCY, RIE_ERROR, "RiSphere");
             std::printf("went on\n");
         },
         report("ERROR", "Parameters inconsistent", "RiSphere"), "", 255},
        {"AbortEndsTheProgramOnARepeat",
         [] {
             // The second report is held back as a repeat, so it leaves no line, yet the program
             // still ends. A severe repeat given to RiErrorPrint returns instead.
             RiErrorPrint(RIE_CONSISTENCY, RIE_WARNING, "RiSphere");
             RiErrorAbort(RIE_CONSISTENCY, RIE_ERROR, "RiSphere");
             std::printf("went on\n");
         },
         report("WARNING", "Parameters inconsistent", "RiSphere"), "", 255},
        {"IgnoreOnlySetsTheLastError",
         [] {
             // Even the highest named severity neither prints nor ends the program here.
             RiErrorIgnore(RIE_BADHANDLE, RIE_SEVERE, "RiIlluminate");
             showLastError();
         },
         "", "44\n", 0},
        {"IgnoreBetweenRepeatsKeepsTheCount",
         [] {
             // The ignored call changes the last error to 12, so the third "a" no longer matches
             // and is printed in full. The count of one from the second call survived and is
             // written first. The fourth call is counted again but never shown.
             RiErrorPrint(RIE_CONSISTENCY, RIE_WARNING, "a");
             RiErrorPrint(RIE_CONSISTENCY, RIE_WARNING, "a");
             RiErrorIgnore(RIE_UNIMPLEMENT, RIE_WARNING, nullptr);
             showLastError();
             RiErrorPrint(RIE_CONSISTENCY, RIE_WARNING, "a");
             RiErrorPrint(RIE_CONSISTENCY, RIE_WARNING, "a");
         },
         report("WARNING", "Parameters inconsistent", "a") + repeated(1) +
             report("WARNING", "Parameters inconsistent", "a"),
         "12\n", 0},
        {"LongMessagesArePrintedInFullButNotRemembered",
         [] {
             // The second call matches and is counted. The first 1023-character message writes
             // that count, and its twin is printed in full too because nothing was kept to compare
             // it with.
             RiErrorPrint(RIE_CONSISTENCY, RIE_WARNING, text(x1022));
             RiErrorPrint(RIE_CONSISTENCY, RIE_WARNING, text(x1022));
             RiErrorPrint(RIE_CONSISTENCY, RIE_WARNING, text(x1023));
             RiErrorPrint(RIE_CONSISTENCY, RIE_WARNING, text(x1023));
             RiErrorPrint(RIE_CONSISTENCY, RIE_WARNING, text(x5000));
             // Nothing was remembered, so an empty message matches.
             RiErrorPrint(RIE_CONSISTENCY, RIE_WARNING, "");
             // A different code, needed to bring out the count left by the empty message.
             RiErrorPrint(RIE_RANGE, RIE_WARNING, nullptr);
         },
         report("WARNING", "Parameters inconsistent", x1022.c_str()) + repeated(1) +
             report("WARNING", "Parameters inconsistent", x1023.c_str()) +
             report("WARNING", "Parameters inconsistent", x1023.c_str()) +
             report("WARNING", "Parameters inconsistent", x5000.c_str()) + repeated(1) +
             report("WARNING", "Parameter out of range", nullptr),
         "", 0},
        {"SeveritiesWithoutANameArePrintedAsNumbers",
         [] {
             // An unnamed severity is shown as its number. With -1 the handler returns, with 4 it
             // prints the report and then ends the program, so "went on" is missing from the
             // output.
             RiErrorPrint(RIE_CONSISTENCY, -1, "a");
             RiErrorPrint(RIE_BADHANDLE, 4, "b");
             std::printf("went on\n");
         },
         report("SEVERITY -1", "Parameters inconsistent", "a") +
             report("SEVERITY 4", "Bad handle", "b"),
         "", 255},
    };
    return cases;
}

// Holds no state, because what the handlers remember lives and dies in each case's child.
class ErrorReports : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorReports, WriteTheirLinesAndExitStatus) {
    const ErrorCase &c = GetParam();
    const quilltest::ChildResult result = runInChild(c.calls);
    // Tells a child killed by a signal from one that exited with the wrong status.
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, c.out);
}

INSTANTIATE_TEST_SUITE_P(Handlers, ErrorReports, ::testing::ValuesIn(errorCases()),
                         [](const ::testing::TestParamInfo<ErrorCase> &info) {
                             return std::string(info.param.name);
                         });

// Runs in the test process itself, not in a child, so the captures can be nested and read
// directly. Handler reports, the core's error and the library's own warning must land in one text
// in the order they were raised.
TEST(ReportChannel, EveryRouteReachesTheSinkInOrder) {
    quilltest::CapturedReports outer;
    std::string inner;
    {
        // The inner scope ends this capture before the last report is made; its text is copied out
        // first.
        quilltest::CapturedReports captured;
        RtFloat vertices[3] = {0, 0, 0};
        RiErrorPrint(RIE_RANGE, RIE_WARNING, "first");
        quilltest::requestsOf([&] {
            RiSurface("plastic", "nope", vertices, RI_NULL);
            RiPolygonV(-1, 0, nullptr, nullptr);
        });
        // Matches the first report even though two other lines were written in between, so those
        // routes leave the handler's memory alone. It is counted, and the count comes out after
        // their lines, just before the math report.
        RiErrorPrint(RIE_RANGE, RIE_WARNING, "first");
        RiErrorPrint(RIE_MATH, RIE_INFO, nullptr);
        inner = captured.text();
    }
    EXPECT_EQ(inner, report("WARNING", "Parameter out of range", "first") +
                         "quillcore error: undeclared parameter \"nope\"\n"
                         "quill: Polygon: negative nvertices -1 taken as 0\n" +
                         repeated(1) + report("INFO", "Math error", nullptr));
    // The inner capture put the outer one back.
    RiErrorPrint(RIE_BUG, RIE_WARNING, "after");
    EXPECT_EQ(outer.text(), report("WARNING", "Probable bug in renderer", "after"));
    RiLastError = RIE_NOERROR;  // as the cases run in a child expect to find it
}

// Codes without a text are left out of this list; they are covered by the cases above.
TEST(ErrorTexts, EveryCodeHasItsText) {
    const std::vector<std::pair<RtInt, const char *>> texts = {
        {RIE_NOMEM, "Memory allocation error"},
        {RIE_SYSTEM, "System error"},
        {RIE_NOFILE, "File not found"},
        {RIE_BADFILE, "Bad file"},
        {RIE_INCAPABLE, "Optional RI feature not implemented"},
        {RIE_UNIMPLEMENT, "Unimplemented feature"},
        {RIE_LIMIT, "Program limit"},
        {RIE_BUG, "Probable bug in renderer"},
        {RIE_NOTSTARTED, "RiBegin not called"},
        {RIE_NESTING, "Nesting error"},
        {RIE_NOTOPTIONS, "Invalid state for declaring options"},
        {RIE_NOTATTRIBS, "Invalid state for declaring attributes"},
        {RIE_NOTPRIMS, "Invalid state for declaring primitives"},
        {RIE_ILLSTATE, "Invalid state"},
        {RIE_BADMOTION, "Bad Motion block"},
        {RIE_BADSOLID, "Bad Solid block"},
        {RIE_BADTOKEN, "Invalid token"},
        {RIE_RANGE, "Parameter out of range"},
        {RIE_CONSISTENCY, "Parameters inconsistent"},
        {RIE_BADHANDLE, "Bad handle"},
        {RIE_NOSHADER, "Cannot load requested shader"},
        {RIE_MISSINGDATA, "Required parameters not provided"},
        {RIE_SYNTAX, "Syntax error"},
        {RIE_MATH, "Math error"},
    };
    // Built in the same order as the child's loop, since the whole output is compared as one
    // string.
    std::string expected;
    for (const auto &t : texts) expected += report("ERROR", t.second, nullptr);
    const quilltest::ChildResult result = runInChild([&] {
        // A severe report would end the child at the first code; at this severity RiErrorPrint
        // returns and the loop reaches the last one.
        for (const auto &t : texts) RiErrorPrint(t.first, RIE_ERROR, nullptr);
    });
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, expected);
}

}  // namespace
