// Feeds any bytes to quill-cat, which converts them into /dev/null, as text
// or with binary floats, or checks them: it must end cleanly, and the writer
// must never read beyond the values the converter hands it (the sanitizers
// watch every array the library reads).

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string path = "/tmp/quillcat-fuzz-" + std::to_string(getpid()) + ".rib";
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    quill::cat::Options options;
    options.inputs = {path};
    // The last byte picks the mode, so that a stream's own bytes decide it.
    const uint8_t mode = size > 0 ? data[size - 1] % 3 : 0;
    options.check = mode == 2;
    if (!options.check) options.output = "/dev/null";
    if (mode == 1) options.format = "binary";
    quill::cat::Converter(options).run();
    return 0;
}
