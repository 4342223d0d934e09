#include "ribwriter/stream_settings.h"

#include <cstring>

#include "diagnostics/report.h"

namespace quill {

namespace {

using Format = StreamSettings::Format;
using AsciiStyle = StreamSettings::AsciiStyle;
using Compression = RibStream::Compression;

bool same(const char *a, const char *b) { return a != nullptr && std::strcmp(a, b) == 0; }

// "binary" and "fullbinary"; any other name is text.
Format formatNamed(const char *name) {
    return same(name, "binary") ? Format::Binary : same(name, "fullbinary") ? Format::FullBinary
                                                                            : Format::Text;
}

void takePrecision(StreamSettings &settings, RtInt precision) {
    if (precision >= kShortestPrecision && precision <= kMaxPrecision) {
        settings.precision = precision;
        return;
    }
    reportf("quill: \"rib\" \"precision\" %d is outside %d to %d; precision stays %d\n", precision,
            kShortestPrecision, kMaxPrecision, settings.precision);
}

void takeThreads(StreamSettings &settings, RtInt threads) {
    if (threads < 1) {
        reportf("quill: \"rib\" \"threads\" %d is below 1; threads stay %d\n", threads, settings.threads);
    } else if (threads > StreamSettings::kMaxThreads) {
        reportf("quill: \"rib\" \"threads\" %d is more than %d; threads are %d\n", threads, StreamSettings::kMaxThreads,
                StreamSettings::kMaxThreads);
        settings.threads = StreamSettings::kMaxThreads;
    } else {
        settings.threads = threads;
    }
}

// The tokens of the option, each with what its value sets.
struct SettingToken {
    const char *token;
    void (*take)(StreamSettings &settings, RtPointer value);
};

// clang-format off
const SettingToken kSettingTokens[] = {
    {"format", [](StreamSettings &s, RtPointer v) { s.format = formatNamed(*static_cast<RtString *>(v)); }},
    {"binary", [](StreamSettings &s, RtPointer v) { s.format = *static_cast<RtInt *>(v) != 0 ? Format::Binary : Format::Text; }},
    {"asciistyle", [](StreamSettings &s, RtPointer v) { s.asciiStyle = same(*static_cast<RtString *>(v), "indented") ? AsciiStyle::Indented : AsciiStyle::Plain; }},
    {"compression", [](StreamSettings &s, RtPointer v) { s.compression = same(*static_cast<RtString *>(v), "gzip") ? Compression::Gzip : Compression::None; }},
    {"precision", [](StreamSettings &s, RtPointer v) { takePrecision(s, *static_cast<RtInt *>(v)); }},
    {"threads", [](StreamSettings &s, RtPointer v) { takeThreads(s, *static_cast<RtInt *>(v)); }},
};
// clang-format on

}  // namespace

bool StreamSettings::isRibOption(const char *name) { return same(name, "rib") || same(name, "RIB"); }

void StreamSettings::apply(RtInt n, const RtToken tokens[], const RtPointer values[]) {
    for (RtInt i = 0; i < n; ++i) {
        if (tokens[i] == nullptr || values[i] == nullptr) continue;
        for (const SettingToken &setting : kSettingTokens)
            if (std::strcmp(tokens[i], setting.token) == 0) setting.take(*this, values[i]);
    }
}

}  // namespace quill
