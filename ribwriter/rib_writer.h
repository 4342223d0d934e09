#pragma once
// The RenderContext that writes every request as RIB onto one stream. A
// writer owns its stream and is used from one thread at a time; it keeps no
// pointer to a caller's arrays or strings past the request that gave them.

#include <initializer_list>

#include "context/render_context.h"
#include "declarations/context_declarations.h"
#include "ribwriter/counts.h"
#include "ribwriter/destination.h"
#include "ribwriter/number_text.h"
#include "ribwriter/rib_stream.h"
#include "ribwriter/stream_settings.h"

namespace quill {

struct ValuesAsRead;

class RibWriter final : public RenderContext {
public:
    // Takes over `destination`, which must be open, and writes the header.
    // The writer knows the predeclared tokens and, until it declares more,
    // no others.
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
#include "context/requests.def"

    // Value writers shared by the requests.
    void writeFloat(RtFloat value);
    void writeFloatArray(const RtFloat *values, RtInt n);
    void writeIntArray(const RtInt *values, RtInt n);
    void writeStringArray(const RtString *values, RtInt n);
    void writeNamedParamList(RtToken name, RtInt number, RtInt n, RtToken tokens[],
                             RtPointer values[]);
    void writeCountedParamList(const ClassCounts &counts, RtInt n, RtToken tokens[], RtPointer values[]);
    // A request the interface has no procedure for, with its arguments as read.
    void writeRequestAsRead(const char *keyword, const ValuesAsRead arguments[], RtInt n);
    // How this stream declares `token`; null when it does not.
    const TokenDeclaration *declarationInStream(const char *token) { return declarations_.lookup(token); }

private:
    // Writes `format`, each conversion taking the next argument: %g and %f a
    // float, %d an int, %ld a long, %s a string. Every %s of a request stands
    // between quotes, so strings are escaped. The compiler checks each
    // argument against its conversion, as for printf.
    void print(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void printText(const char *text);
    // `text` is the writer's own, so that a line starting with it may be named
    // by it; a caller's text goes through writeCallerText.
    void writeCallerText(const char *text);

    // The shapes most requests share: a keyword followed by a float array, by
    // single floats, or by a named parameter list; each ends the line.
    void floatArrayRequest(const char *keyword, const char *what, const RtFloat *values, RtInt n) {
        if (!arrayPresent(keyword, what, values, n)) return;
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
    // The first text written on a line names its request.
    void noteLineStart(const char *text) {
        if (atLineStart_) {
            requestText_ = text;
            atLineStart_ = false;
        }
    }
    // A request line is complete: reports it when it wrote an infinity or NaN.
    void lineEnded() {
        atLineStart_ = true;
        if (nonFiniteSeen_ != nonFiniteFormatted) reportNonFinite();
        stream.lineEnded();
    }
    void reportNonFinite();
    void writeValuesAsRead(const ValuesAsRead &values, bool bracketed);
    void writeParamValues(const TokenDeclaration &declaration, RtInt count, RtPointer values);
    // The pairs and the line end; without counts every token takes one element.
    void writePairs(RtInt n, RtToken tokens[], RtPointer values[], const ClassCounts *counts);
    // Face sizes and the `total` vertex indices of those faces, each array
    // followed by a blank; returns the number of points the indices reach.
    long long writeFaceIndices(RtInt nfaces, const RtInt nvertices[], const RtInt vertices[], RtInt total);
    void newline();

    bool binary() const { return settings_.format == StreamSettings::Format::Binary; }

    RibStream stream;
    StreamSettings settings_;
    const char *requestText_ = "";
    bool atLineStart_ = true;
    unsigned long nonFiniteSeen_ = nonFiniteFormatted;
    ContextDeclarations declarations_;
    RtInt uBasisStep = 3;
    RtInt vBasisStep = 3;
    RtInt lightNumber = 1;
    RtInt objectNumber = 1;
};

}  // namespace quill
