#pragma once
// The RenderContext that writes every request as RIB onto one stream. A
// writer owns its stream and is used from one thread at a time; it keeps no
// pointer to a caller's arrays or strings past the request that gave them.

#include <cstdarg>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "context/render_context.h"
#include "context/requests.h"
#include "declarations/context_declarations.h"
#include "ribwriter/counts.h"
#include "ribwriter/defined_strings.h"
#include "ribwriter/destination.h"
#include "ribwriter/handles.h"
#include "ribwriter/number_text.h"
#include "ribwriter/rib_stream.h"
#include "ribwriter/stream_helpers.h"
#include "ribwriter/stream_settings.h"
#include "ribwriter/transform_tracker.h"

namespace quill {

struct ValuesAsRead;
struct FloatSpan;

// What a value formatter keeps while it formats a piece of an array, added to
// the whole array's in order; most keep nothing.
template <typename Format>
void addPiece(Format & /*whole*/, const Format & /*piece*/) {}

class RibWriter final : public RenderContext {
public:
    // Takes over `destination`, which must be open, and writes the header.
    // The writer knows the predeclared tokens and, until it declares more,
    // no others.
    RibWriter(const Destination &destination, const StreamSettings &settings);
    ~RibWriter() override;

#define RI_REQUEST(Name, Block, Tools, Arguments) RtVoid Name(QUILL_PARAMETERS(Arguments)) override;
#define RI_ARRAY_REQUEST(Name, Block, Tools, Arguments) RtVoid Name(QUILL_PARAMETERS(Arguments), const Lengths *lengths) override;
#define RI_PARAM_REQUEST(Name, Block, Tools, Arguments) \
    RtVoid Name##V(QUILL_PARAMETERS(Arguments), RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) override;
#define RI_VECTOR_REQUEST(Name, Block, Tools, Arguments) RtVoid Name##V(QUILL_PARAMETERS(Arguments), const Lengths *lengths) override;
#define RI_CUSTOM_REQUEST(Result, Name, Block, Tools, Arguments) Result Name(QUILL_PARAMETERS(Arguments)) override;
#define RI_CUSTOM_PARAM_REQUEST(Result, Name, Block, Tools, Arguments) \
    Result Name##V(QUILL_PARAMETERS(Arguments), RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) override;
#include "context/requests.def"

    // Value writers shared by the requests.
    void writeFloat(RtFloat value) { (this->*encoding_.floatValue)(value); }
    void writeFloatArray(const RtFloat *values, RtInt n) { (this->*encoding_.floatArray)(values, n < 0 ? 0 : n); }
    // Returns the largest value written, or -1 for none or negative ones only:
    // the point count of face indices, found while the values pass by rather
    // than by reading a large index array a second time.
    RtInt writeIntArray(const RtInt *values, RtInt n) { return (this->*encoding_.intArray)(values, n < 0 ? 0 : n); }
    void writeStringArray(const RtString *values, RtInt n);
    // "[", the strings quoted with a blank between them, "]".
    void writeStrings(const RtString *values, RtInt n);
    // The parameter lists, each pair written when its values are what its
    // token takes (checked against their lengths when the caller gives them),
    // and the line end. A call that only checks never reaches them.
    void writeNamedParamList(RtToken name, RtInt number, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths);
    void writeCountedParamList(const ClassCounts &counts, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths);
    // A request the interface has no procedure for, with its arguments as read.
    void writeRequestAsRead(const char *keyword, const ValuesAsRead arguments[], RtInt n);
    // How this stream declares `token`; null when it does not.
    const TokenDeclaration *declarationInStream(const char *token) { return declarations_.lookup(token); }
    // Whether a request `keyword` reports an infinity or NaN among these
    // values, as it writes them: the n numbers it prints are text in every
    // format but the fully binary one, and the values of its m arrays text
    // where the stream's floats are. Reports it, as the request would.
    bool reportsNonFinite(const char *keyword, const RtFloat *numbers, size_t n, const FloatSpan *arrays, size_t m);

private:
    // A request begins with its keyword: the writer is told which request it
    // writes and which block it opens or closes, and reads nothing back.
    void beginRequest(Request request) {
        const RequestInfo &info = requestInfo(request);
        beginRequest(info.keyword, info.length, info.block);
    }
    void beginRequest(const char *keyword, size_t length, BlockEffect block) {
        requestKeyword_ = keyword;
        nonFiniteSeen_ = nonFiniteFormatted;  // the context may have moved to this thread
        if (indented_) indent(block);
        if (plainText_)
            stream.write(keyword, length);
        else
            (this->*encoding_.keyword)(keyword, length);
    }
    void indent(BlockEffect block);
    // The blanks of the indented style before a line at the current depth.
    void indent();
    // Writes `format`, each conversion taking the next argument: %g and %f a
    // float, %d an int, %ld a long, %s a string, written quoted. The text
    // around the conversions (blanks, brackets, line ends) and each value go
    // through the encoding; the text holds no keyword and no quote. The
    // compiler checks each argument against its conversion, as for printf.
    void print(const char *format, ...) __attribute__((format(printf, 2, 3)));
    // As print, after beginning `request`: a request and its arguments.
    void print(Request request, const char *format, ...) __attribute__((format(printf, 3, 4)));
    void printArguments(const char *format, va_list args);
    // Text of the writer's own around the values.
    void printText(const char *text);
    // The text of records and the header, as it is in every format.
    void writeRecordText(const char *text, size_t length);

    // How the values of a stream are written: one table per format, chosen
    // when the settings change, so that a value costs one call whatever the
    // format.
    struct Encoding {
        void (RibWriter::*keyword)(const char *keyword, size_t length);
        void (RibWriter::*text)(const char *text, size_t length);  // the text around conversions
        void (RibWriter::*integer)(long value);
        void (RibWriter::*number)(RtFloat value, char conversion);  // %g or %f
        void (RibWriter::*string)(const char *value);               // quoted, or as the format has strings
        void (RibWriter::*floatValue)(RtFloat value);
        void (RibWriter::*floatArray)(const RtFloat *values, RtInt n);
        RtInt (RibWriter::*intArray)(const RtInt *values, RtInt n);  // returns the largest, or -1
    };
    void chooseEncoding();
    // The text around conversions, the numbers in it and the strings,
    // through the encoding. In plain text (binary floats or not, indented or
    // not) they go straight to the text writers: the most frequent calls of
    // all then cost no call through the table.
    void encodeText(const char *text, size_t length) {
        if (!plainText_)
            (this->*encoding_.text)(text, length);
        else if (length == 1)  // most often a blank
            stream.put(*text);
        else
            stream.write(text, length);
    }
    void encodeNumber(RtFloat value, char conversion) {
        if (plainText_)
            writeNumberText(value, conversion);
        else
            (this->*encoding_.number)(value, conversion);
    }
    void encodeInteger(long value) {
        if (plainText_)
            writeIntegerText(value);
        else
            (this->*encoding_.integer)(value);
    }
    void encodeString(const char *value) {
        if (plainText_)
            writeQuoted(value);
        else
            (this->*encoding_.string)(value);
    }

    // Text, and the floats of the binary format.
    void writeText(const char *text, size_t length) { stream.write(text, length); }
    void writeQuoted(const char *value);
    void writeIntegerText(long value);
    void writeNumberText(RtFloat value, char conversion);
    void writeFloatText(RtFloat value);
    void writeFloatArrayText(const RtFloat *values, RtInt n);
    RtInt writeIntArrayText(const RtInt *values, RtInt n);
    void writeBinaryFloat(RtFloat value);
    void writeBinaryFloatArray(const RtFloat *values, RtInt n);

    // The fully binary encoding (full_binary.cpp).
    void writeBinaryText(const char *text, size_t length);
    void writeBinaryInteger(long value);
    void writeBinaryNumber(RtFloat value, char conversion);
    void writeBinaryString(const char *value);
    RtInt writeBinaryIntArray(const RtInt *values, RtInt n);
    void writeBinaryRequest(const char *keyword, size_t length);
    void writeDefinedString(const char *text, size_t length);
    void writeStringBytes(const char *text, size_t length);

    // The shapes most requests share: a keyword followed by a float array, by
    // single floats, or by a named parameter list; each ends the line. In
    // plain text a line of a few floats goes into room found once
    // (beginTextLine): the stream's place is then read and written once a
    // line rather than once a piece, and the keyword is a constant where the
    // shape goes inline.
    [[gnu::always_inline]] void floatArrayRequest(Request request, const char *what, const RtFloat *values, RtInt n) {
        if (!arrayPresent(requestInfo(request).keyword, what, values, n)) return;
        if (textFloats_ && n > 0 && n <= kFewFloats) {
            if (char *out = beginTextLine(request, 1 + static_cast<size_t>(n) * (kMaxAnyFloatText + 1))) {
                *out = '[';
                out = floatText_->run(out + 1, values, static_cast<size_t>(n));
                out[-1] = ']';  // in place of the blank after the last
                endLine(out);
                return;
            }
        } else {
            beginRequest(request);
            encodeText(" ", 1);
        }
        writeFloatArray(values, n);
        newline();
    }
    static constexpr RtInt kFewFloats = 16;
    // A keyword and numbers as print writes " %g" each: text in every format
    // but the fully binary one. In plain text they are formatted as one run,
    // without print's reading of a format.
    void numbersRequest(Request request, std::initializer_list<RtFloat> values) {
        if (plainText_)
            stream.commit(numbersText(request, values));
        else
            encodeNumbers(request, values);
    }
    // The same, and the line end.
    void numbersLine(Request request, std::initializer_list<RtFloat> values) {
        if (plainText_) {
            endLine(numbersText(request, values));
            return;
        }
        encodeNumbers(request, values);
        newline();
    }
    // Plain text: the keyword and the numbers, no blank after the last;
    // returns the end of the text, with kMaxNumberText bytes of room after it.
    [[gnu::always_inline]] char *numbersText(Request request, std::initializer_list<RtFloat> values) {
        const size_t room = values.size() * (kMaxAnyFloatText + 1);
        char *out = beginTextLine(request, room);
        if (out == nullptr) out = stream.reserve(room + kMaxNumberText);
        return floatText_->run(out, values.begin(), values.size()) - 1;
    }
    // The request and its numbers through the encoding; out of line, so that
    // the plain text path is small enough to go inline.
    void encodeNumbers(Request request, std::initializer_list<RtFloat> values);
    // A keyword and floats, each followed by a blank: binary when the writer's
    // floats are.
    [[gnu::always_inline]] void floatsRequest(Request request, std::initializer_list<RtFloat> values) {
        if (textFloats_) {
            char *out = beginTextLine(request, values.size() * (kMaxAnyFloatText + 1));
            endLine(out != nullptr ? floatText_->run(out, values.begin(), values.size()) : writeFloatRunText(values));
            return;
        }
        beginRequest(request);
        encodeText(" ", 1);
        for (RtFloat value : values) writeFloat(value);
        newline();
    }
    // The values as text, each followed by a blank, into room asked for once;
    // returns the end of the text, to commit.
    char *writeFloatRunText(std::initializer_list<RtFloat> values) {
        char *out = stream.reserve(values.size() * (kMaxAnyFloatText + 1) + kMaxNumberText);
        return floatText_->run(out, values.begin(), values.size());
    }
    // beginRequest in plain text, and the keyword's blank, for a line whose
    // text goes into room found once: returns where the text goes on, with
    // room for `room` bytes and the line end after them. Where the buffer
    // lacks that room, null, the keyword and blank written as pieces that
    // each find room as they go: then the rest goes piece by piece too, and
    // each buffer ends where the pieces would always have ended it (a
    // compressed stream's bytes depend on where its buffers end).
    [[gnu::always_inline]] char *beginTextLine(Request request, size_t room) {
        const RequestInfo &info = requestInfo(request);
        requestKeyword_ = info.keyword;
        nonFiniteSeen_ = nonFiniteFormatted;  // the context may have moved to this thread
        if (indented_) indent(info.block);
        char *out = stream.roomFor(info.length + 2 + room + kMaxNumberText);
        if (out == nullptr) {
            stream.write(info.keyword, info.length);
            stream.put(' ');
            return nullptr;
        }
        std::memcpy(out, info.keyword, info.length);
        out[info.length] = ' ';
        return out + info.length + 1;
    }
    // The line end after text that has room for it: as newline, where the
    // line end would find room.
    void endLine(char *end) {
        *end = '\n';
        stream.commit(end + 1);
        lineEnded();
    }
    void namedRequest(Request request, RtToken name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
        if (onlyChecks(lengths)) return checkPairs(requestInfo(request).keyword, nullptr, n, tokens, values, lengths);
        beginRequest(request);
        writeNamedParamList(name, 0, n, tokens, values, lengths);
    }
    // A keyword, strings each quoted (null as ""), and a parameter list.
    void stringsRequest(Request request, std::initializer_list<const char *> strings, RtInt n, RtToken tokens[], RtPointer values[],
                        const Lengths *lengths) {
        if (onlyChecks(lengths)) return checkPairs(requestInfo(request).keyword, nullptr, n, tokens, values, lengths);
        beginRequest(request);
        for (const char *string : strings) print(" %s", string);
        writeNamedParamList(nullptr, 0, n, tokens, values, lengths);
    }
    // A quadric: the keyword, its numbers and its parameters.
    void quadricRequest(Request request, std::initializer_list<RtFloat> numbers, RtInt n, RtToken tokens[], RtPointer values[],
                        const Lengths *lengths) {
        if (onlyChecks(lengths)) return checkPairs(requestInfo(request).keyword, &kQuadricCounts, n, tokens, values, lengths);
        if (n == 0) {  // as most have: the line ends after the numbers
            numbersLine(request, numbers);
            return;
        }
        numbersRequest(request, numbers);
        writeCountedParamList(kQuadricCounts, n, tokens, values, lengths);
    }

    // A keyword, the names of `nfiles` files in brackets, the file made, and a parameter list.
    void filesRequest(Request request, const char *countName, RtInt nfiles, const char *filesName, const RtString files[], RtString result,
                      RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths);

    // The points the pairs give, as their lengths tell: "P", else "Pw", else
    // the first pair of a vertex or varying class; -1 without lengths or such a pair.
    long long verticesGiven(RtInt n, const RtToken tokens[], const Lengths *lengths);
    // The vertex count of Polygon and Points: with lengths, the points the
    // pairs give, or the caller's own count, which they must give.
    bool vertexCountFromPairs(ArrayRules &rules, const char *what, RtInt &count, RtInt n, const RtToken tokens[], const Lengths *lengths);
    // With lengths, whether the `total` vertex indices reach no point past those the pairs give.
    bool indicesWithin(ArrayRules &rules, const RtInt vertices[], RtInt total, RtInt n, const RtToken tokens[], const Lengths *lengths);
    // The largest of `total` vertex indices, -1 for none.
    static RtInt largestIndex(const RtInt vertices[], RtInt total);
    // The classes' counts of `faces` faces with `corners` corners over `points` points.
    static ClassCounts meshCounts(long long points, long long faces, long long corners) {
        return {VertexCount{points}, VaryingCount{points}, UniformCount{faces}, FaceCornerCount{corners}};
    }
    // Whether a mesh of `faces` faces over `total` vertex indices goes on to
    // be written: its indices within the points the pairs give, and writes()
    // with the mesh's counts. A call that checks the whole of itself writes
    // no indices, so the points they reach are found here.
    bool meshWrites(ArrayRules &rules, const RtInt vertices[], RtInt total, long long faces, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
        if (!indicesWithin(rules, vertices, total, n, tokens, lengths)) return false;
        const long long points = checksWhole(lengths) ? 1LL + largestIndex(vertices, total) : 0;
        return writes(rules, meshCounts(points, faces, total), n, tokens, values, lengths);
    }

    // "[", each value formatted and followed by a blank, "]"; the blank after
    // the last one only when `blankAfterLast`. `format(out, values, count)`
    // writes a run of values, each followed by a blank. Values go in runs,
    // each given the room its longest values would take, so the stream is
    // asked for room once a run rather than once a value, and a formatter
    // may work on several values at once. Returns the formatter as it ends.
    template <typename T, typename Format>
    Format writeBracketedRuns(const T *values, RtInt n, size_t maxText, Format format, bool blankAfterLast) {
        if (n >= kPiecesFrom) {
            if (StreamHelpers *helpers = stream.helpers()) return writeBracketedPieces(*helpers, values, n, format, blankAfterLast);
        }
        stream.put('[');
        const size_t room = static_cast<size_t>(n) * (maxText + 1) + kMaxNumberText;
        if (n > 0 && room <= RibStream::kCapacity) {  // one run, without a division
            char *out = format(stream.reserve(room), values, static_cast<size_t>(n));
            stream.commit(blankAfterLast ? out : out - 1);
            stream.put(']');
            return format;
        }
        const RtInt run = static_cast<RtInt>((RibStream::kCapacity - kMaxNumberText) / (maxText + 1));
        for (RtInt start = 0, end; start < n; start = end) {
            end = n - start < run ? n : start + run;
            char *out = stream.reserve(static_cast<size_t>(end - start) * (maxText + 1) + kMaxNumberText);
            out = format(out, values + start, static_cast<size_t>(end - start));
            stream.commit(end == n && !blankAfterLast ? out - 1 : out);
        }
        stream.put(']');
        return format;
    }

    // A large array is cut into pieces that the helpers and this thread
    // format side by side, each piece with a copy of `format`; the pieces go
    // into the stream in order, so the text is that of one thread. Where the
    // stream writes buffers as they come (compressed or not), a piece is
    // written from where it was formatted; otherwise (standard output, line
    // by line) it is copied into the stream.
    static constexpr RtInt kPiecesFrom = 64 * 1024;
    static constexpr size_t kPieceValues = 32 * 1024;
    static_assert(kPieceValues * (kMaxAnyFloatText + 1) + kMaxNumberText <= StreamHelpers::kPieceRoom, "a piece's text within its room");
    template <typename T, typename Format>
    Format writeBracketedPieces(StreamHelpers &helpers, const T *values, RtInt n, Format format, bool blankAfterLast) {
        const size_t count = static_cast<size_t>(n);
        const size_t pieces = (count + kPieceValues - 1) / kPieceValues;
        std::vector<Format> states(pieces, format);
        stream.put('[');
        helpers.formatPieces(
            pieces,
            [&](size_t piece, char *out) {
                const size_t begin = piece * kPieceValues;
                const size_t end = count - begin < kPieceValues ? count : begin + kPieceValues;
                return states[piece](out, values + begin, end - begin);
            },
            [&](size_t piece, const char *text, size_t length) {
                addPiece(format, states[piece]);
                if (piece + 1 == pieces && !blankAfterLast) --length;
                if (stream.takesPiecesAsTheyAre())
                    stream.lendPiece(text, length);
                else
                    stream.write(text, length);
            });
        stream.put(']');
        return format;
    }

    void writeEscaped(const char *text);
    // A request line is complete: reports it when it wrote an infinity or NaN.
    void lineEnded() {
        if (nonFiniteSeen_ != nonFiniteFormatted) reportNonFinite();
        stream.lineEnded();
    }
    // Rare: kept out of line, so that each line end stays a few instructions.
    [[gnu::cold, gnu::noinline]] void reportNonFinite();
    // Whether request `keyword` writes its numbers as floats (floatsRequest),
    // binary where the stream's floats are, rather than printing them.
    static bool numbersAreFloats(const char *keyword);
    // The report of a request `keyword` that writes an infinity or NaN.
    [[gnu::cold, gnu::noinline]] static void reportNonFiniteOf(const char *keyword);
    void writeValuesAsRead(const ValuesAsRead &values, bool bracketed);
    void writeParamValues(const TokenDeclaration &declaration, RtInt count, RtPointer values);
    // A pair's token, quoted: with its declaration where the "declarations"
    // setting asks for it.
    void writeToken(RtToken token, const TokenDeclaration &declaration);
    // The pairs and the line end; without counts every token takes one element.
    void writePairs(RtInt n, RtToken tokens[], RtPointer values[], const ClassCounts *counts, const Lengths *lengths);
    // In a call that checks the whole of itself, what writePairs would
    // report of the same pairs, kept in its verdict; else nothing.
    void checkPairs(const char *keyword, const ClassCounts *counts, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths);
    // Whether the writer goes on to write a request whose pairs take
    // `counts`: as rules.write(), and in a call that checks the whole of
    // itself and passed the rules, its pairs checked.
    bool writes(ArrayRules &rules, const ClassCounts &counts, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
        if (rules.write()) return true;
        if (rules.passed()) checkPairs(rules.request(), &counts, n, tokens, values, lengths);
        return false;
    }
    // The declaration of pair `token` and the values it takes on a request
    // whose classes take `counts` (null: one element each); null, with
    // `count` -1, after a report when the pair cannot be written, unless `quiet`.
    const TokenDeclaration *pairDeclaration(const char *keyword, RtToken token, const ClassCounts *counts, bool quiet, RtInt &count);
    // Face sizes and the `total` vertex indices of those faces, each array
    // followed by a blank; returns the number of points the indices reach.
    long long writeFaceIndices(RtInt nfaces, const RtInt nvertices[], const RtInt vertices[], RtInt total);
    void newline();

    RibStream stream;
    StreamSettings settings_;
    Encoding encoding_;
    bool plainText_ = true;   // the text, number and string entries are those of plain text
    bool textFloats_ = true;  // plain text, and floats written as text too
    bool indented_ = false;   // requests stand further in for each block open
    int blockDepth_ = 0;      // blocks open, while indented
    // Fully binary: the numbers of the request names and strings defined so far.
    DefinedStrings requestCodes_{256};
    DefinedStrings strings_{65536};
    // The formatters of settings_.precision, chosen with the encoding.
    const FloatText *floatText_;
    const char *requestKeyword_ = "";  // of the request being written
    unsigned long nonFiniteSeen_ = nonFiniteFormatted;
    ContextDeclarations declarations_;
    RtInt uBasisStep = 3;
    RtInt vBasisStep = 3;
    // A light request: its keyword, the shader name, the handle (the caller's
    // "__handleid", else the next number) and the other pairs.
    RtLightHandle lightRequest(Request request, RtToken name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths);
    // Writes " handle" for the light or object `handle` selects and returns
    // true, or reports why it selects none of this stream's and returns false.
    bool writeHandle(const StreamHandles &handles, const void *handle, Request request, const char *kind);
    // The names of archive blocks, kept until the writer ends.
    const char *keptName(const char *name) { return keptNames_.insert(name != nullptr ? name : "").first->c_str(); }
    std::unordered_set<std::string> keptNames_;
    StreamHandles lights_;
    StreamHandles objects_;
    bool skipHandleId_ = false;  // writePairs leaves out "__handleid", which a light request took
    RtInt lightNumber = 1;
    RtInt objectNumber = 1;
    void expandProcedural(RtPointer data, RtProcSubdivFunc subdivide, RtProcFreeFunc free);
    int expansionDepth_ = 0;
    // The first value of the pair named `name` (bare or typed), as a number
    // of the kind its lengths give (floats without them).
    static bool floatParameter(const char *name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths, double &out);
    // The coordinate systems, while the setting "transformpoints" is on.
    std::unique_ptr<TransformTracker> tracker_;
    void followSettings() {
        chooseEncoding();
        if (!settings_.transformPoints)
            tracker_.reset();
        else if (tracker_ == nullptr)
            tracker_ = std::make_unique<TransformTracker>();
    }
};

}  // namespace quill
