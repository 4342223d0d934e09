// Feeds any bytes, text or binary RIB, to the reader and then to previa
// with small work limits and no files written. The reader must end cleanly,
// every value it hands on must lie inside its request, every layout match
// must leave its slots readable, and previa must take whatever comes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "previewer.h"
#include "request_layouts.h"
#include "rib_reader.h"

namespace {

class DiscardedPictures : public quill::previa::PictureOutput {
public:
    std::string refusal(const std::string &) const override { return ""; }
    bool write(const std::string &, int width, int height, const std::vector<uint8_t> &rgb) override {
        if (rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3) std::abort();
        return true;
    }
};

void checkValues(const quill::Request &r) {
    for (size_t i = 0; i < r.args.size(); ++i) {
        const quill::Value &v = r.args[i];
        bool fits = v.isTextual() && v.kind != quill::Value::Kind::EmptyArray
                        ? v.first + v.count <= r.stringPool.size()
                        : v.first + v.count <= r.floatPool.size() &&
                              (!v.isIntegral() || v.firstInt + v.count <= r.intPool.size());
        for (size_t k = 0; fits && v.isTextual() && k < v.count; ++k) {
            const auto &entry = r.stringPool[v.first + k];
            fits = entry.first + entry.second <= r.charPool.size();
        }
        if (!fits) {
            std::fprintf(stderr, "line %zu: %s: argument %zu lies outside the request\n", r.line, r.keyword.c_str(), i);
            std::abort();
        }
    }
}

// Takes every slot by its letter, as a tool would.
void takeSlots(quill::FixedArguments &args) {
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
    DiscardedPictures pictures;
    quill::previa::Previewer previewer(messages, pictures, limits);

    quill::Request request;
    // A small picture unless the input asks for another: a fresh 640x480
    // one for every input would take most of the time.
    quill::RibReader prefix("Format 32 24 1\n");
    while (prefix.next(request)) previewer.handle(request);

    quill::RibReader reader(std::string_view(reinterpret_cast<const char *>(data), size));
    quill::FixedArguments args;
    std::string problem;
    bool stopped = false;
    while (!stopped && reader.next(request)) {
        checkValues(request);
        if (const quill::RequestLayout *layout = quill::findLayout(request.keyword))
            if (args.match(request, *layout, problem)) takeSlots(args);
        stopped = !previewer.handle(request);
    }
    if (!stopped && !reader.failed()) previewer.finish();
    return 0;
}
