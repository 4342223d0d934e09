// Feeds any bytes, text or binary RIB, to the reader and then to previa
// with small work limits and no files written. The reader must end cleanly,
// every value it hands on must lie inside its request, every layout match
// must leave its slots readable, and previa must take whatever comes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "previewer.h"
#include "quill/riblayouts.h"
#include "quill/ribreader.h"

namespace {

class DiscardedPictures : public quill::previa::PictureOutput {
public:
    std::string refusal(const std::string &) const override { return ""; }
    bool write(const std::string &, int width, int height, const std::vector<uint8_t> &rgb) override {
        if (rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3) std::abort();
        return true;
    }
};

// Every element of every argument is read through the accessors, each of
// the kinds it claims, so that the sanitizers see any reach outside the pools.
void checkValues(const quill::RibRequest &r) {
    size_t bytes = 0;
    for (size_t i = 0; i < r.argumentCount(); ++i) {
        const quill::RibValue &v = r.argument(i);
        const auto floats = r.floats(i);
        const auto integers = r.integers(i);
        const bool fits = (!v.isNumeric() || floats.size() == v.count()) &&
                          (!v.isIntegral() || integers.size() == v.count());
        for (const float f : floats) bytes += f == 0.0f;
        for (const int32_t n : integers) bytes += n == 0;
        if (v.kind() == quill::RibValue::Kind::String || v.kind() == quill::RibValue::Kind::StringArray)
            for (size_t k = 0; k < v.count(); ++k) bytes += r.string(i, k).size() + std::strlen(r.cString(i, k));
        if (!fits) {
            std::fprintf(stderr, "line %zu: %s: argument %zu lies outside the request\n", r.line(), r.keyword().c_str(), i);
            std::abort();
        }
    }
    // The sum is used, so that the reads above are not left out.
    if (bytes == SIZE_MAX) std::abort();
}

void takeSlots(quill::RibFixedArguments &args) {
    for (char kind; (kind = args.nextKind()) != 0;) {
        switch (kind) {
            case 'f': args.number(); break;
            case 'i': args.integer(); break;
            case 's': args.string(); break;
            case 'h': args.handle(); break;
            case 'b': args.nextIsString() ? static_cast<void>(args.string()) : static_cast<void>(args.numbers()); break;
            case 'F': args.numbers(); break;
            case 'I': args.integers(); break;
            case 'S': args.strings(); break;
            default: std::abort();
        }
    }
    args.nonFinite();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static std::FILE *messages = std::fopen("/dev/null", "w");
    quill::previa::Limits limits;
    limits.pixels = 1 << 21;
    limits.vertices = 1 << 16;
    limits.lights = 1 << 16;
    limits.recordedBytes = 1 << 20;
    limits.replayedBytes = 1 << 20;
    limits.fieldTerms = 1 << 20;
    DiscardedPictures pictures;
    quill::previa::Previewer previewer(messages, pictures, limits);

    quill::RibRequest request;
    // A small picture unless the input asks for another: a fresh 640x480
    // one for every input would take most of the time.
    quill::RibReader prefix("Format 32 24 1\n");
    while (prefix.next(request)) previewer.handle(request);

    quill::RibReader reader(std::string_view(reinterpret_cast<const char *>(data), size));
    quill::RibFixedArguments args;
    std::string problem;
    bool stopped = false;
    while (!stopped && reader.next(request)) {
        checkValues(request);
        if (const quill::RibRequestLayout *layout = quill::findRibRequestLayout(request.keyword()))
            if (args.match(request, *layout, problem)) takeSlots(args);
        stopped = !previewer.handle(request);
    }
    if (!stopped && !reader.failed()) previewer.finish();
    return 0;
}
