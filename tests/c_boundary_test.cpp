// No exception crosses into a C caller: the guard every RI procedure runs its
// body in reports it and returns normally, and a writer that cannot be
// allocated is reported as such. Allocations are made to fail on purpose by
// replacing the global operator new for this program.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "ri/guarded.h"
#include "ri/ri.h"
#include "test_support.h"

namespace {

// Allocations of at least this many bytes fail while it is not zero.
std::size_t failFrom = 0;

bool mustFail(std::size_t size) { return failFrom != 0 && size >= failFrom; }

// Makes large allocations fail for the life of a scope.
class LargeAllocationsFail {
public:
    explicit LargeAllocationsFail(std::size_t bytes) { failFrom = bytes; }
    ~LargeAllocationsFail() { failFrom = 0; }
};

std::string report(const char *severity, const char *text, const std::string &message) {
    return std::string(severity) + ": " + text + "\n    --> " + message + "\n";
}

}  // namespace

void *operator new(std::size_t size) {
    void *memory = mustFail(size) ? nullptr : std::malloc(size != 0 ? size : 1);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    return mustFail(size) ? nullptr : std::malloc(size != 0 ? size : 1);
}
void operator delete(void *memory) noexcept { std::free(memory); }
void operator delete(void *memory, std::size_t) noexcept { std::free(memory); }

namespace {

TEST(Guard, ReportsWhatEscapesAndReturnsTheNeutralValue) {
    struct Case {
        const char *name;
        void (*raise)();
        RtInt code;
        const char *text;
        const char *what;  // what the report adds to the procedure's name
    };
    const Case cases[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }, RIE_NOMEM, "Memory allocation error", ""},
        {"exception", [] { throw std::runtime_error("lost"); }, RIE_BUG, "Probable bug in renderer", ": lost"},
        {"anything else", [] { throw 7; }, RIE_BUG, "Probable bug in renderer", ""},
    };
    for (const Case &c : cases) {
        RiLastError = RIE_NOERROR;
        quilltest::CapturedReports reports;
        int marker = 0;
        RtPointer handle = quill::guarded("RiTest", [&]() -> RtPointer {
            c.raise();
            return &marker;
        });
        quill::guarded("RiTestV", [&] { c.raise(); });
        EXPECT_EQ(handle, nullptr) << c.name;
        EXPECT_EQ(RiLastError, c.code) << c.name;
        EXPECT_EQ(reports.text(), report("ERROR", c.text, std::string("RiTest") + c.what) +
                                      report("ERROR", c.text, std::string("RiTestV") + c.what))
            << c.name;
    }
}

TEST(Guard, PassesResultsThroughWhenNothingEscapes) {
    int marker = 0;
    quilltest::CapturedReports reports;
    EXPECT_EQ(quill::guarded("RiTest", [&]() -> RtPointer { return &marker; }), &marker);
    EXPECT_EQ(reports.text(), "");
}

TEST(Guard, AProcedureWhoseAllocationThrowsGoesOnAfterTheReport) {
    // A record this long is formatted into a buffer of its own size.
    const std::string text(20000, 'x');
    quilltest::CapturedReports reports;
    const std::string rib = quilltest::requestsOf([&] {
        {
            LargeAllocationsFail fail(text.size());
            RiArchiveRecord(RI_COMMENT, const_cast<char *>("%s"), text.c_str());
        }
        RiArchiveRecord(RI_COMMENT, const_cast<char *>("after"));
    });
    EXPECT_EQ(reports.text(), report("ERROR", "Memory allocation error", "RiArchiveRecord"));
    EXPECT_EQ(rib, "# after\n");
    EXPECT_EQ(RiLastError, RIE_NOMEM);
}

TEST(WriterAllocation, FailureIsReportedAndMakesNoContext) {
    quilltest::TempPath path;
    quilltest::CapturedReports reports;
    {
        // The writer holds its whole output buffer.
        LargeAllocationsFail fail(1024 * 1024);
        RiBegin(path.c_str());
        EXPECT_EQ(RiCreateContext(path.c_str()), nullptr);
    }
    EXPECT_EQ(RiGetContext(), nullptr);
    EXPECT_EQ(RiLastError, RIE_NOMEM);
    EXPECT_EQ(reports.text(), report("ERROR", "Memory allocation error", "RiBegin: no memory for the RIB writer") +
                                  report("ERROR", "Memory allocation error", "RiCreateContext: no memory for the RIB writer"));
}

}  // namespace
