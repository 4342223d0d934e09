// previa: reads a RIB stream on standard input, or from the file named as
// its argument, and draws each world block into a PNG file.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "png_output.h"
#include "previewer.h"
#include "rib_reader.h"

namespace {

const char kUsage[] =
    "usage: previa [file.rib]\n"
    "Reads RIB from the file, or from standard input without one (or with \"-\"),\n"
    "and writes the picture to the file that Display names, else previa.png.\n";

}  // namespace

int main(int argc, char **argv) {
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc > 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::FILE *input = stdin;
    if (argc == 2 && std::strcmp(argv[1], "-") != 0) {
        input = std::fopen(argv[1], "rb");
        if (input == nullptr) {
            std::fprintf(stderr, "previa: cannot open %s: %s\n", argv[1], std::strerror(errno));
            return 1;
        }
    }

    quill::previa::Previewer previewer(stderr);
    {
        quill::RibReader reader(input);
        quill::Request request;
        while (reader.next(request)) previewer.handle(request);
        if (reader.failed()) {
            std::fprintf(stderr, "previa: %s\n", reader.error().c_str());
            return 1;
        }
    }
    if (input != stdin) std::fclose(input);
    previewer.finish();

    if (previewer.pictures().empty()) {
        std::fprintf(stderr, "previa: the stream has no world block; no picture written\n");
        return 1;
    }
    int status = 0;
    for (const quill::previa::Picture &picture : previewer.pictures()) {
        const std::string failure = quill::previa::writePng(picture.path, picture.width, picture.height, picture.rgb);
        if (!failure.empty()) {
            std::fprintf(stderr, "previa: cannot write %s: %s\n", picture.path.c_str(), failure.c_str());
            status = 1;
            continue;
        }
        std::printf("previa: wrote %s (%dx%d)\n", picture.path.c_str(), picture.width, picture.height);
    }
    return status;
}
