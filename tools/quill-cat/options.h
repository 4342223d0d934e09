#pragma once
// The command line of quill-cat.

#include <string>
#include <vector>

namespace quill::cat {

struct Options {
    std::vector<std::string> inputs;  // in order; "-" is standard input
    std::string output;               // "" or "-": standard output
    std::string format;               // "rib" "format": "", "binary" or "fullbinary"
    bool gzip = false;                // "rib" "compression" "gzip"
    bool indent = false;              // "rib" "asciistyle" "indented"
    int precision = 0;                // "rib" "precision"; 0 leaves the default
    bool inlineArchives = false;
    bool check = false;
    bool help = false;
};

extern const char kUsage[];

// Fills `options` from the arguments; on a wrong command line returns false
// with `problem` set.
bool parseOptions(int argc, char **argv, Options &options, std::string &problem);

}  // namespace quill::cat
