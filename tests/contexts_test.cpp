// Contexts open side by side in one thread: each keeps its own declarations,
// and a new one starts with what the thread has declared so far.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ri/ri.h"
#include "test_support.h"

namespace {

using quilltest::kHeader;
using quilltest::readFile;
using quilltest::TempPath;

// Opens RIB streams in one thread, side by side or in turn, and compares their text with the
// expected requests. RiDeclare and the requests go to the current context, which RiBegin and
// RiContext change, so the order of these calls decides which stream gets a line. A context opened
// later takes over the thread's earlier declarations as Declare lines. The polygons share these
// four corner points, three floats each.
RtFloat square[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};

TEST(OpenContexts, DeclarationsStayInTheirOwnContext) {
    TempPath pathA, pathB;
    RtFloat kd[4] = {0.1f, 0.2f, 0.3f, 0.4f}, one = 1;
    quilltest::CapturedReports reports;

    RiBegin(pathA.c_str());
    RtContextHandle a = RiGetContext();
    RiDeclare("Kd", "varying float");
    RiBegin(pathB.c_str());  // predeclares Kd again, for B alone
    RtContextHandle b = RiGetContext();
    RiDeclare("onlyInB", "float");
    RiContext(a);
    // B is already open by now, so this declaration does not reach it and B's surface below has to
    // drop the parameter.
    RiDeclare("lateInA", "float");
    RiPolygon(4, RI_P, square, "Kd", kd, RI_NULL);
    RiSurface("plastic", "onlyInB", &one, RI_NULL);
    RiEnd();
    RiContext(b);
    // The same array is read by two declarations: A's varying Kd takes four floats, one per
    // vertex, while B's predeclared Kd takes the first one, 0.1.
    RiPolygon(4, RI_P, square, "Kd", kd, RI_NULL);
    RiSurface("plastic", "lateInA", &one, RI_NULL);
    RiEnd();

    EXPECT_EQ(readFile(pathA.str()), std::string(kHeader) +
                                         "Declare \"Kd\" \"varying float\"\n"
                                         "Declare \"lateInA\" \"float\"\n"
                                         "Polygon \"P\" [0 0 0 1 0 0 1 1 0 0 1 0] \"Kd\" [0.1 0.2 0.3 0.4]\n"
                                         "Surface \"plastic\"\n\n");
    EXPECT_EQ(readFile(pathB.str()), std::string(kHeader) +
                                         "Declare \"onlyInB\" \"float\"\n"
                                         "Polygon \"P\" [0 0 0 1 0 0 1 1 0 0 1 0] \"Kd\" [0.1]\n"
                                         "Surface \"plastic\"\n\n");
    // The reports follow the order of the calls: A's surface first, then B's.
    EXPECT_EQ(reports.text(),
              "quillcore error: undeclared parameter \"onlyInB\"\n"
              "quillcore error: undeclared parameter \"lateInA\"\n");
}

TEST(OpenContexts, InlineDeclarationsNeedNoDeclarationInEither) {
    TempPath pathA, pathB;
    RtFloat q[2] = {1, 2};
    RiBegin(pathA.c_str());
    RtContextHandle a = RiGetContext();
    RiSurface("s", "varying float[2] q", q, RI_NULL);
    RiBegin(pathB.c_str());
    RiSurface("s", "varying float[2] q", q, RI_NULL);
    RiEnd();
    RiContext(a);
    RiEnd();
    // The token carries its own declaration, so neither stream gets a Declare line. One float[2]
    // element on a surface makes two values.
    const std::string expected = std::string(kHeader) + "Surface \"s\" \"varying float[2] q\" [1 2]\n\n";
    EXPECT_EQ(readFile(pathA.str()), expected);
    EXPECT_EQ(readFile(pathB.str()), expected);
}

// The next stream reads on its own: what the thread declared comes first, as
// Declare lines; the predeclared tokens start as predeclared.
TEST(NewContexts, StartWithTheThreadsDeclarationsWrittenAfterTheHeader) {
    // The text of this stream is thrown away; it runs for the declarations it leaves with the
    // thread.
    quilltest::ribOf([] {
        RiDeclare("a", "float");
        RiDeclare("b", "uniform color");
        RiDeclare("a", "varying float");  // again: keeps its place, newer declaration
        RiDeclare("Ks", "varying float");
        RiDeclare("nothing", "");
        RtFloat q = 1;
        // An inline declaration belongs to its request, so q must not appear among the Declare
        // lines of the next stream.
        RiSurface("s", "uniform float q", &q, RI_NULL);
    });
    EXPECT_EQ(quilltest::requestsOf([] {
                  // Ks gets one float, although the earlier stream declared it varying: the new
                  // stream reads it as predeclared. The varying a takes four and the uniform color
                  // b three.
                  RtFloat a[4] = {1, 2, 3, 4}, b[3] = {0.5f, 0.5f, 0.5f}, ks = 0.25f;
                  RiPolygon(4, RI_P, square, "a", a, "b", b, "Ks", &ks, RI_NULL);
              }),
              "Declare \"a\" \"varying float\"\n"
              "Declare \"b\" \"uniform color\"\n"
              "Polygon \"P\" [0 0 0 1 0 0 1 1 0 0 1 0] \"a\" [1 2 3 4] \"b\" [0.5 0.5 0.5] \"Ks\" [0.25]\n");
}

TEST(NewContexts, ACreatedContextStartsWithWhatWasDeclaredBeforeIt) {
    TempPath pathA, pathB;
    RiBegin(pathA.c_str());
    RtContextHandle a = RiGetContext();
    RiDeclare("early", "float");
    // Creating a context leaves A current, so "late" goes to A's stream and the created one has to
    // be selected before it can be ended.
    RtContextHandle created = RiCreateContext(pathB.c_str());
    RiDeclare("late", "float");
    RiContext(created);
    RiEnd();
    RiContext(a);
    RiEnd();
    EXPECT_EQ(readFile(pathB.str()), std::string(kHeader) + "Declare \"early\" \"float\"\n\n");
    EXPECT_EQ(readFile(pathA.str()),
              std::string(kHeader) + "Declare \"early\" \"float\"\nDeclare \"late\" \"float\"\n\n");
}

// Exit handlers and static destructors may still begin streams and declare.
TEST(NewContexts, StartWithTheDeclarationsInAnExitHandlerToo) {
    TempPath atExit;
    // std::atexit takes a plain function, which cannot capture, so the path is static. It is
    // constructed before the handler is registered and therefore destroyed after the handler has
    // run.
    static std::string path;
    path = atExit.str();
    const auto run = quilltest::runInChild([] {
        RiBegin("/dev/null");
        RiDeclare("early", "float");
        RiEnd();
        std::atexit([] {
            RiBegin(&path[0]);
            RiDeclare("late", "float");
            RiEnd();
        });
    });
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(readFile(atExit.str()),
              std::string(kHeader) + "Declare \"early\" \"float\"\nDeclare \"late\" \"float\"\n\n");
}

}  // namespace
