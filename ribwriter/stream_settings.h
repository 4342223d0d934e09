#pragma once
// How a writer encodes its stream, as the option "rib" sets it. Context
// control keeps one for the streams RiBegin opens from then on; each writer
// takes a copy when it is made. A new setting is a field here and a line in
// the token table of stream_settings.cpp. The settings context control keeps
// are process-wide and unlocked, like the rest of its state.

#include "ri/ri.h"
#include "ribwriter/number_text.h"
#include "ribwriter/rib_stream.h"

namespace quill {

struct StreamSettings {
    enum class Format { Text,
                        Binary,        // floats as binary numbers, all else text
                        FullBinary };  // every request and value in binary
    Format format = Format::Text;
    // Indented: requests inside blocks stand four blanks further in per
    // level. Text and binary-float streams only; a fully binary one has no
    // lines to indent.
    enum class AsciiStyle { Plain,
                            Indented };
    AsciiStyle asciiStyle = AsciiStyle::Plain;
    // Fixed when the stream opens; a change later on applies to the next stream.
    RibStream::Compression compression = RibStream::Compression::None;

    // Significant digits of the floats written as text: 1 to 9 as "%.<n>g"
    // writes them, or 0 for the shortest text that reads back as the same
    // float. Precision 6 also keeps "%f" where a request has always used it.
    int precision = kDefaultPrecision;

    // Threads a stream opened from now on uses: the caller's and up to
    // threads - 1 helpers of its own, which compress and write its buffers and
    // format large arrays in pieces. 1 starts none; at most kMaxThreads.
    int threads = 1;
    static constexpr int kMaxThreads = 64;

    // Whether `name` names this option: "rib" or "RIB".
    static bool isRibOption(const char *name);

    // Sets "format", "asciistyle" or "compression" to the value of that name
    // ("ascii", "gzip", ...); changes nothing where either name is unknown.
    enum class ByName { Set,
                        UnknownSetting,
                        UnknownName };
    ByName setByName(const char *setting, const char *name);

    // Takes the option's pairs in order, so the last one of a token counts.
    // A pair with a null token or value, or a token the table does not know,
    // changes nothing; so do a precision outside 0 to 9 and a thread count
    // below 1, which are reported. More than kMaxThreads threads are that many.
    void apply(RtInt n, const RtToken tokens[], const RtPointer values[]);
};

}  // namespace quill
