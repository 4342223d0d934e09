/*
 * Turns a command line into an exit status. The arguments choose an output folder and an input,
 * and each request the reader finds goes to the previewer, which holds the output and the limits.
 * This goes on until the input ends, the reader fails or the previewer refuses a request. Status 2
 * is a wrong command line, 1 a failure or a stream without pictures, 0 success or a call for help.
 */
#include "run.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "picture_output.h"
#include "previewer.h"
#include "quill/ribreader.h"

namespace quill::previa {

namespace {

const char kUsage[] =
    "usage: previa [-o DIR] [file.rib]\n"
    "Reads RIB from the file, or from standard input without one (or with \"-\"),\n"
    "and writes the picture of each world block as a PNG file in DIR (default:\n"
    "the current directory), under the plain file name that Display gives, else\n"
    "previa.png. Names with a directory part, and names of anything but a regular\n"
    "file, are refused; another extension than .png is replaced by it.\n";

}  // namespace

int run(int argc, char **argv, const Limits &limits) {
    const char *folder = nullptr;
    const char *path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // A second -o, or one with nothing after it, fails this test and the next, and so ends in
        // the usage text and status 2. A lone "-" passes as a path.
        if (std::strcmp(arg, "-o") == 0 && i + 1 < argc && folder == nullptr) {
            folder = argv[++i];
        } else if ((arg[0] != '-' || arg[1] == '\0') && path == nullptr) {
            path = arg;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    // Past a file size limit a write fails with a report instead of ending
    // the program with the temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);

    FolderOutput output(stdout, stderr);
    const std::string unusable = output.open(folder);
    if (!unusable.empty()) {
        std::fprintf(stderr, "previa: cannot use %s: %s\n", folder ? folder : ".", unusable.c_str());
        return 1;
    }
    std::FILE *input = stdin;
    if (path != nullptr && std::strcmp(path, "-") != 0) {
        input = std::fopen(path, "rb");
        if (input == nullptr) {
            std::fprintf(stderr, "previa: cannot open %s: %s\n", path, std::strerror(errno));
            return 1;
        }
    }

    Previewer previewer(stderr, output, limits);
    bool stopped = false;
    {
        // The enclosing block ends the reader's life before its file is closed below.
        RibReader reader(input);
        RibRequest request;
        while (!stopped && reader.next(request)) stopped = !previewer.handle(request);
        if (stopped)
            std::fprintf(stderr, "previa: %s\n", previewer.stopReason().c_str());
        else if (reader.failed())
            std::fprintf(stderr, "previa: %s\n", reader.error().c_str());
        // From here on it covers both early ends, so finish() is called only after a stream read
        // to its end.
        stopped = stopped || reader.failed();
    }
    if (input != stdin) std::fclose(input);
    if (stopped) return 1;
    previewer.finish();

    if (previewer.pictures() == 0) {
        std::fprintf(stderr, "previa: the stream has no world block; no picture written\n");
        return 1;
    }
    return previewer.writeFailed() ? 1 : 0;
}

}  // namespace quill::previa
