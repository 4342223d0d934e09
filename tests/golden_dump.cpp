/*
 * Replays a golden's calls under a fixed table of settings and stores the resulting streams as
 * separate files in a folder named after the running test. The environment variable is read before
 * anything else, so a run without it replays nothing and touches no file. The folder name comes
 * from the test framework, so the dump has to be called while a test is running.
 */
#include "golden_dump.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "output_settings.h"

namespace quilltest {

namespace {

struct DumpedSetting {
    const char *file;
    OutputSettings settings;
};

// Each format plain and indented, at the default and the shortest exact
// precision, and compressed; the file names are what the Python test reads.
const DumpedSetting kDumpedSettings[] = {
    {"ascii-plain-6", {"ascii", "none", "plain", 6}},
    {"ascii-plain-0", {"ascii", "none", "plain", 0}},
    {"ascii-plain-9", {"ascii", "none", "plain", 9}},
    {"ascii-indented-6", {"ascii", "none", "indented", 6}},
    {"ascii-indented-0", {"ascii", "none", "indented", 0}},
    {"binary-plain-6", {"binary", "none", "plain", 6}},
    {"binary-indented-0", {"binary", "none", "indented", 0}},
    {"fullbinary-plain-6", {"fullbinary", "none", "plain", 6}},
    {"ascii-plain-6-gzip", {"ascii", "gzip", "plain", 6}},
    {"fullbinary-plain-6-gzip", {"fullbinary", "gzip", "plain", 6}},
};

bool writeFile(const std::string &path, const std::string &bytes) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    // A short write is remembered rather than returned at once, so the file is closed on that path
    // too. fclose can itself fail while flushing, so both results count.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

void dumpGoldenStreams(const std::function<void()> &calls, RoundTrip roundTrip) {
    const char *folder = std::getenv("QUILL_GOLDEN_DUMP");
    if (folder == nullptr || *folder == '\0') return;
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // "All/Suite.WritesExactly/sphere" becomes "All.Suite.WritesExactly.sphere"; a slash left in
    // would ask for nested folders, and mkdir makes one level.
    for (char &c : name)
        if (c == '/') c = '.';
    const std::string dir = std::string(folder) + "/" + name;
    // An existing folder makes mkdir fail, which is ignored; a missing one shows up when a stream
    // below cannot be opened.
    mkdir(folder, 0777);
    mkdir(dir.c_str(), 0777);
    // A golden odd on purpose is left to the C tests.
    if (roundTrip == RoundTrip::Skip) writeFile(dir + "/skip", "odd on purpose\n");
    for (const DumpedSetting &setting : kDumpedSettings)
        ASSERT_TRUE(writeFile(dir + "/" + setting.file + ".rib", ribWith(setting.settings, calls, roundTrip)))
            << dir << "/" << setting.file;
}

}  // namespace quilltest
