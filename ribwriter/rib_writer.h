#pragma once
// The RenderContext that writes every request as RIB onto one stream.

#include <initializer_list>

#include "destination.h"
#include "number_text.h"
#include "render_context.h"
#include "rib_stream.h"
#include "stream_settings.h"

namespace quill {

class TokenDeclaration;

// While nonzero, Declare writes its "Declare" line (off while the predeclared
// tokens are declared).
extern int echoDeclarations;

class RibWriter final : public RenderContext {
public:
    // Takes over the opened `destination` (a null file leaves the stream
    // without one, which drops every write), writes the header and declares
    // the predeclared tokens.
    RibWriter(const Destination &destination, const StreamSettings &settings);
    ~RibWriter() override;

    using RenderContext::ArchiveRecord;
    using RenderContext::MotionBegin;

#define RI_OP(Name, Params, Args) RtVoid Name Params override;
#define RI_PARAM_OP(Name, Params, Args, Last) \
    RtVoid Name##V(QUILL_UNPACK Params, RtInt n, RtToken tokens[], RtPointer values[]) override;
#define RI_CUSTOM_OP(Result, Name, Params) Result Name Params override;
#define RI_CUSTOM_PARAM_OP(Result, Name, Params, Args, Last) \
    Result Name##V(QUILL_UNPACK Params, RtInt n, RtToken tokens[], RtPointer values[]) override;
#include "requests.def"

    // Value writers shared by the requests.
    void writeFloat(RtFloat value);
    void writeFloatArray(const RtFloat *values, RtInt n);
    void writeIntArray(const RtInt *values, RtInt n);
    void writeStringArray(const RtString *values, RtInt n);
    void writeNamedParamList(RtToken name, RtInt number, RtInt n, RtToken tokens[],
                             RtPointer values[]);
    // Face-varying and face-vertex tokens take `faceCornerCount` values each.
    void writeCountedParamList(RtInt vertexCount, RtInt varyingCount, RtInt uniformCount, RtInt faceCornerCount,
                               RtInt n, RtToken tokens[], RtPointer values[]);

private:
    // Writes `format`, each conversion taking the next argument: %g and %f a
    // float, %d an int, %ld a long, %s a string. Every %s of a request stands
    // between quotes, so strings are escaped.
    template <typename... Args>
    void print(const char *format, const Args &...args) {
        (printConversion(format, args), ...);
        printText(format);
    }
    void printText(const char *text);
    void printConversion(const char *&format, RtFloat value);
    void printConversion(const char *&format, RtInt value);
    void printConversion(const char *&format, long value);
    void printConversion(const char *&format, const char *value);
    // Copies `format` up to its next conversion and returns the conversion letter.
    char copyUpToConversion(const char *&format);

    // The shapes most requests share: a keyword followed by a float array, by
    // single floats, or by a named parameter list; each ends the line.
    void floatArrayRequest(const char *keyword, const RtFloat *values, RtInt n) {
        printText(keyword);
        writeFloatArray(values, n);
        newline();
    }
    void floatsRequest(const char *keyword, std::initializer_list<RtFloat> values) {
        printText(keyword);
        for (RtFloat value : values) writeFloat(value);
        newline();
    }
    void namedRequest(const char *keyword, RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
        printText(keyword);
        writeNamedParamList(name, 0, n, tokens, values);
    }

    // "[", each value formatted and followed by a blank, "]"; the blank after
    // the last one only when `blankAfterLast`. Values go in runs, each given
    // the room its longest values would take, so the stream is asked for room
    // once a run rather than once a value.
    template <typename T, typename Format>
    void writeBracketedRuns(const T *values, RtInt n, size_t maxText, Format format, bool blankAfterLast) {
        const RtInt run = static_cast<RtInt>((RibStream::kCapacity - kMaxNumberText) / (maxText + 1));
        stream.put('[');
        for (RtInt start = 0, end; start < n; start = end) {
            end = n - start < run ? n : start + run;
            char *out = stream.reserve(static_cast<size_t>(end - start) * (maxText + 1) + kMaxNumberText);
            for (RtInt i = start; i < end; ++i) {
                out = format(out, values[i]);
                *out++ = ' ';
            }
            stream.commit(end == n && !blankAfterLast ? out - 1 : out);
        }
        stream.put(']');
    }

    void writeEscaped(const char *text);
    void writeParamValues(const TokenDeclaration &declaration, RtInt count, RtPointer values);
    // Elements a token of each class takes on a primitive (constant takes one).
    struct ClassCounts {
        long long uniform, varying, vertex, faceCorners;
    };
    // The pairs and the line end; without counts every token takes one element.
    void writePairs(RtInt n, RtToken tokens[], RtPointer values[], const ClassCounts *counts);
    // Face sizes and the vertex indices of those faces, each array followed by
    // a blank.
    struct FaceIndexCounts {
        RtInt points;   // the points the indices reach
        RtInt corners;  // the indices, one per face corner
    };
    FaceIndexCounts writeFaceIndices(const char *request, RtInt nfaces, const RtInt nvertices[], const RtInt vertices[]);
    void newline();

    bool binary() const { return settings_.format == StreamSettings::Format::Binary; }

    RibStream stream;
    StreamSettings settings_;
    // The formatters of settings_.precision, chosen whenever the settings change.
    const FloatText *floatText_;
    RtInt uBasisStep = 3;
    RtInt vBasisStep = 3;
    RtInt lightNumber = 1;
    RtInt objectNumber = 1;
};

}  // namespace quill
