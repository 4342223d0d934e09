#include <cstdio>
#include <string>

#include "converter.h"
#include "options.h"

int main(int argc, char **argv) {
    quill::cat::Options options;
    std::string problem;
    if (!quill::cat::parseOptions(argc, argv, options, problem)) {
        std::fprintf(stderr, "quill-cat: %s\n%s", problem.c_str(), quill::cat::kUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(quill::cat::kUsage, stdout);
        return 0;
    }
    return quill::cat::Converter(options).run();
}
