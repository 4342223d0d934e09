#pragma once
// Helpers shared by the tests: whole RIB streams written through temporary
// files, and calls run in a child process to see their exit and their output.

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "diagnostics/report.h"
#include "ribwriter/stream_settings.h"

namespace quilltest {

// The two lines every stream starts with.
extern const char *const kHeader;

struct ChildResult {
    int exitStatus = -1;  // 0..255 after a normal exit
    int signal = 0;       // the signal that ended the child, or 0
    std::string out;      // what it wrote to standard output
    std::string err;      // what it wrote to standard error
};

// Runs `body` in a forked child with standard output and error captured; the
// child exits with 0 when `body` returns.
ChildResult runInChild(const std::function<void()> &body);

std::string readFile(const std::string &path);

// Every report the library makes while this lives, collected in-process
// instead of going to standard error; the previous sink comes back after.
class CapturedReports {
public:
    CapturedReports();
    ~CapturedReports();
    CapturedReports(const CapturedReports &) = delete;
    CapturedReports &operator=(const CapturedReports &) = delete;
    // Read it once the threads that report have finished.
    const std::string &text() const { return text_; }

private:
    std::mutex mutex_;  // reports may come from several threads at once
    std::string text_;
    quill::ReportSink previous_;
};

// What `print` writes into a temporary C stream.
std::string printed(const std::function<void(std::FILE *)> &print);

// A fresh path in the temporary directory, removed again by the destructor.
class TempPath {
public:
    explicit TempPath(const char *suffix = ".rib");
    ~TempPath();
    TempPath(const TempPath &) = delete;
    TempPath &operator=(const TempPath &) = delete;
    const std::string &str() const { return path_; }
    char *c_str() const { return const_cast<char *>(path_.c_str()); }

private:
    std::string path_;
};

// quill-cat run in a child process (the library's state is process-wide)
// with `arguments` after the command name and `input` on standard input.
ChildResult runQuillCat(const std::vector<std::string> &arguments, const std::string &input = "");

// Where two streams part, shown for a failure message; "" when they are equal.
std::string firstDifference(const std::string &expected, const std::string &actual);

// Whether ribOf and requestsOf read the written stream back with the RIB
// reader and check its geometric requests (checkRoundTrip of rib_roundtrip.h),
// and convert it with quill-cat (checkConversions), failing the current test
// on a finding or on any changed byte. CheckOnly leaves out the conversion,
// for streams that mix text and binary floats on purpose or hold verbatim
// text; Skip is for streams that are odd on purpose.
enum class RoundTrip { Check,
                       CheckOnly,
                       Skip };

// quill-cat, given the options of the settings `rib` was written with, must
// write it again unchanged; a stream of the default settings must also come
// back unchanged from binary floats, full binary and gzip. Fails the current
// test otherwise.
void checkConversions(const std::string &rib, const quill::StreamSettings &settings);

// The whole stream written by RiBegin(file), `calls`, RiEnd(), read back.
std::string ribOf(const std::function<void()> &calls, RoundTrip roundTrip = RoundTrip::Check);

// Like ribOf, but returns only what stands between the header and the final
// line feed that RiEnd writes.
std::string requestsOf(const std::function<void()> &calls, RoundTrip roundTrip = RoundTrip::Check);

// Sets LC_NUMERIC to an installed locale whose decimal point is a comma for
// as long as it lives; `chosen()` is false when there is none.
class DecimalCommaLocale {
public:
    DecimalCommaLocale();
    ~DecimalCommaLocale();
    DecimalCommaLocale(const DecimalCommaLocale &) = delete;
    DecimalCommaLocale &operator=(const DecimalCommaLocale &) = delete;
    bool chosen() const { return chosen_; }

private:
    std::string saved_;
    bool chosen_ = false;
};

}  // namespace quilltest
