// Values and whole requests written as a stream held them, for the converter.

#include "ribwriter/values_as_read.h"

#include <cstring>

#include "context/render_context.h"
#include "ribwriter/rib_writer.h"

namespace quill {

// The form picks which of the three pointers is read, so that one must be set. Only a lone value
// without brackets goes out bare: a count of 0 or of 2 and more gets brackets even when
// `bracketed` is false, so the values stay one argument. writePairs passes true for every
// parameter.
void RibWriter::writeValuesAsRead(const ValuesAsRead &values, bool bracketed) {
    switch (values.form) {
        case ValuesAsRead::Form::Strings:
            if (!bracketed && values.count == 1) {
                print("%s", values.strings[0]);
                return;
            }
            // Each element is followed by a blank here, so two strings come out as ["a" "b" ].
            writeStringArray(values.strings, values.count);
            return;
        case ValuesAsRead::Form::Integers:
            if (!bracketed && values.count == 1) {
                print("%d", values.integers[0]);
                return;
            }
            writeIntArray(values.integers, values.count);
            return;
        case ValuesAsRead::Form::Floats:
            // A single number stays text, as the plain number arguments of
            // the interface's own requests do in binary streams.
            if (!bracketed && values.count == 1) {
                print("%g", values.floats[0]);
                return;
            }
            writeFloatArray(values.floats, values.count);
            return;
    }
}

void RibWriter::writeRequestAsRead(const char *keyword, const ValuesAsRead arguments[], RtInt n) {
    // The keyword's block effect is looked up only for an indented stream, where it moves the
    // depth that indent() keeps.
    beginRequest(keyword, std::strlen(keyword), indented_ ? blockEffectOf(keyword) : BlockEffect::none);
    for (RtInt i = 0; i < n; ++i) {
        encodeText(" ", 1);
        writeValuesAsRead(arguments[i], arguments[i].bracketed);
    }
    newline();
}

// The cast gives null for a null context as well as for one of another kind, and nothing is
// written then.
bool writeRequestAsRead(RenderContext *context, const char *keyword, const ValuesAsRead arguments[], RtInt n) {
    auto *writer = dynamic_cast<RibWriter *>(context);
    if (writer == nullptr) return false;
    writer->writeRequestAsRead(keyword, arguments, n);
    return true;
}

const TokenDeclaration *declarationInContext(RenderContext *context, const char *token) {
    auto *writer = dynamic_cast<RibWriter *>(context);
    return writer != nullptr && token != nullptr ? writer->declarationInStream(token) : nullptr;
}

// A true result means the error has already been reported, once however many values are not
// finite, so calling again reports it again.
bool reportsNonFiniteIn(RenderContext *context, const char *keyword, const RtFloat *numbers, size_t n, const FloatSpan *arrays, size_t m) {
    auto *writer = dynamic_cast<RibWriter *>(context);
    return writer != nullptr && writer->reportsNonFinite(keyword, numbers, n, arrays, m);
}

}  // namespace quill
