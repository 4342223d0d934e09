// Prints every request of a RIB file, one a line, with its arguments.
#include <quill/ribreader.h>

#include <cstdio>

int main(int argc, char **argv) {
    std::FILE *file = argc > 1 ? std::fopen(argv[1], "rb") : stdin;
    // Status 2 means the file could not be opened, 1 that reading it failed.
    if (file == nullptr) return 2;
    quill::RibReader reader(file);
    quill::RibRequest request;
    while (reader.next(request)) {
        std::printf("%zu: %s", request.line(), request.keyword().c_str());
        for (size_t i = 0; i < request.argumentCount(); ++i) {
            const quill::RibValue &value = request.argument(i);
            std::printf(" %s", value.isArray() ? "[" : "");
            // A single value takes the same loop as an array and only lacks the brackets; an empty
            // array prints as "[]".
            for (size_t k = 0; k < value.count(); ++k) {
                const char *blank = k > 0 ? " " : "";
                // Here i picks the argument and k the element within it.
                if (value.isTextual())
                    std::printf("%s\"%s\"", blank, request.cString(i, k));
                else if (value.isIntegral())
                    std::printf("%s%d", blank, request.integers(i)[k]);
                else
                    std::printf("%s%g", blank, request.floats(i)[k]);
            }
            std::printf("%s", value.isArray() ? "]" : "");
        }
        std::printf("\n");
    }
    // The loop ends at the end of the input and on an error alike, so only failed() tells them
    // apart. Requests read before the error are already printed.
    if (reader.failed()) std::fprintf(stderr, "%s\n", reader.error().c_str());
    return reader.failed() ? 1 : 0;
}
