// The demo, run as a program, with a previewer on the PATH that keeps what it reads.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "test_support.h"

namespace {

TEST(Demo, SendsTheSquareToThePreviewerAndExitsZero) {
    quilltest::TempPath dir(".bin");
    ASSERT_EQ(mkdir(dir.str().c_str(), 0700), 0);
    const std::string previewer = dir.str() + "/previa";
    const std::string received = dir.str() + "/received.rib";
    {
        std::ofstream script(previewer);
        script << "#!/bin/sh\ncat > '" << received << "'\n";
    }
    chmod(previewer.c_str(), 0700);

    const quilltest::ChildResult run = quilltest::runInChild([&] {
        const std::string path = dir.str() + ":" + std::getenv("PATH");
        setenv("PATH", path.c_str(), 1);
        execl(QUILL_DEMO_PATH, "quill-demo", static_cast<char *>(nullptr));
        // Reached just when execl fails; 99 then makes the exit status check below fail.
        std::_Exit(99);
    });

    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(quilltest::readFile(received),
              "##RenderMan RIB-Structure 1.0\n"
              "version 3.03\n"
              "LightSource \"distantlight\" 1\n"
              "WorldBegin\n"
              "Surface \"constant\"\n"
              "Polygon \"P\" [0.5 0.5 0.5 -0.5 0.5 0.5 -0.5 -0.5 0.5 0.5 -0.5 0.5]\n"
              "WorldEnd\n"
              "\n");
    // rmdir removes an empty directory only, so both files go first.
    std::remove(received.c_str());
    std::remove(previewer.c_str());
    rmdir(dir.str().c_str());
}

}  // namespace
