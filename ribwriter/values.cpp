// Text conventions and value writers: numbers, arrays, strings and the two
// parameter-list writers.

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "declarations/context_declarations.h"
#include "declarations/declaration.h"
#include "declarations/predeclared.h"
#include "diagnostics/report.h"
#include "ribwriter/binary_parts.h"
#include "ribwriter/counts.h"
#include "ribwriter/number_text.h"
#include "ribwriter/rib_writer.h"
#include "ribwriter/values_as_read.h"
#include "ribwriter/vector_code.h"

namespace quill {

namespace {

constexpr unsigned char kBinaryFloat = 0xA4;
constexpr unsigned char kBinaryFloatArray = 0xC8;  // + bytes of the count - 1

// Bytes that would end a quoted string or corrupt the line it stands on.
constexpr bool needsEscape(unsigned char c) { return c == '"' || c == '\\' || c < 0x20 || c == 0x7F; }

// Where a run of plain string bytes ends: a byte to escape or the NUL.
struct RunEnds {
    constexpr RunEnds() : at() {
        for (int c = 0; c < 256; ++c) at[c] = c == 0 || needsEscape(static_cast<unsigned char>(c));
    }
    bool at[256];
};
constexpr RunEnds kRunEnds;

// Deeper blocks stand no further in, so that the blanks cannot outgrow the requests.
constexpr int kMaxIndentedDepth = 32;

}  // namespace

// ---- Formatted text -----------------------------------------------------------

void RibWriter::indent(BlockEffect block) {
    // A request stands four blanks further in for every block open around it;
    // these are the only blanks the style adds, so that taking them away
    // gives the plain stream. A line another request left open gets none.
    if (!stream.atLineStart()) return;
    if ((block == BlockEffect::closes || block == BlockEffect::reopens) && blockDepth_ > 0) --blockDepth_;
    indent();
    if (block == BlockEffect::opens || block == BlockEffect::reopens) ++blockDepth_;
}

void RibWriter::indent() {
    const int depth = blockDepth_ < kMaxIndentedDepth ? blockDepth_ : kMaxIndentedDepth;
    char *out = stream.reserve(4 * kMaxIndentedDepth);
    std::memset(out, ' ', 4 * static_cast<size_t>(depth));
    stream.commit(out + 4 * depth);
}

void RibWriter::encodeNumbers(Request request, std::initializer_list<RtFloat> values) {
    beginRequest(request);
    for (RtFloat value : values) {
        encodeText(" ", 1);
        encodeNumber(value, 'g');
    }
}

void RibWriter::printText(const char *text) {
    const size_t length = std::strlen(text);
    encodeText(text, length);
    if (length > 0 && text[length - 1] == '\n') lineEnded();
}

void RibWriter::writeRecordText(const char *text, size_t length) {
    // A record holds no numbers; those counted since may be another stream's.
    nonFiniteSeen_ = nonFiniteFormatted;
    stream.write(text, length);
    if (length > 0 && text[length - 1] == '\n') lineEnded();
}

void RibWriter::print(const char *format, ...) {
    va_list args;
    va_start(args, format);
    printArguments(format, args);
    va_end(args);
}

void RibWriter::print(Request request, const char *format, ...) {
    beginRequest(request);
    va_list args;
    va_start(args, format);
    printArguments(format, args);
    va_end(args);
}

void RibWriter::printArguments(const char *format, va_list args) {
    for (;;) {
        // The text up to the next conversion, or to the end.
        const char *text = format;
        while (*format != '%' && *format != '\0') ++format;
        const auto length = static_cast<size_t>(format - text);
        if (length > 0) encodeText(text, length);
        if (*format == '\0') {
            if (length > 0 && text[length - 1] == '\n') lineEnded();
            return;
        }
        const bool isLong = format[1] == 'l';
        const char letter = format[isLong ? 2 : 1];
        format += isLong ? 3 : 2;
        switch (letter) {
            case 'g':
            case 'f': encodeNumber(static_cast<RtFloat>(va_arg(args, double)), letter); break;
            case 'd': encodeInteger(isLong ? va_arg(args, long) : va_arg(args, int)); break;
            case 's': encodeString(va_arg(args, const char *)); break;
            default: assert(!"print takes %g, %f, %d, %ld and %s only");
        }
    }
}

void RibWriter::writeIntegerText(long value) {
    char *out = stream.reserve(kMaxNumberText);
    stream.commit(formatInteger(out, value));
}

void RibWriter::writeNumberText(RtFloat value, char conversion) {
    char *out = stream.reserve(kMaxNumberText);
    stream.commit(conversion == 'f' ? floatText_->fixed(out, value) : floatText_->general(out, value));
}

void RibWriter::writeQuoted(const char *value) {
    stream.put('"');
    writeEscaped(value);
    stream.put('"');
}

void RibWriter::writeEscaped(const char *text) {
    if (text == nullptr) return;  // a missing string is written as ""
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    for (;;) {
        const unsigned char *run = p;
        while (!kRunEnds.at[*p]) ++p;
        stream.write(reinterpret_cast<const char *>(run), static_cast<size_t>(p - run));
        const unsigned char c = *p++;
        if (c == '\0') return;
        char escape[4] = {'\\', 0, 0, 0};
        size_t length = 2;
        switch (c) {
            case '"': escape[1] = '"'; break;
            case '\\': escape[1] = '\\'; break;
            case '\n': escape[1] = 'n'; break;
            case '\r': escape[1] = 'r'; break;
            case '\t': escape[1] = 't'; break;
            default:
                escape[1] = static_cast<char>('0' + (c >> 6));
                escape[2] = static_cast<char>('0' + ((c >> 3) & 7));
                escape[3] = static_cast<char>('0' + (c & 7));
                length = 4;
        }
        stream.write(escape, length);
    }
}

void RibWriter::newline() {
    stream.put('\n');
    lineEnded();
}

// Once per request, however many of its values are not finite. The value is
// written still: the request was formatted as it went, and a reader that
// stops at "nan" names the line, where one left out or made finite would
// pass unnoticed.
void RibWriter::reportNonFinite() {
    nonFiniteSeen_ = nonFiniteFormatted;
    reportNonFiniteOf(requestKeyword_);
}

void RibWriter::reportNonFiniteOf(const char *keyword) {
    char message[160];
    std::snprintf(message, sizeof message, "%s: an infinity or NaN is written as inf or nan, which RIB readers reject", keyword);
    reportError(RIE_RANGE, RIE_ERROR, keyword, message);
}

// ---- Value writers ------------------------------------------------------------

void RibWriter::chooseEncoding() {
    using Format = StreamSettings::Format;
    // clang-format off
    static constexpr Encoding kText = {&RibWriter::writeText, &RibWriter::writeText, &RibWriter::writeIntegerText, &RibWriter::writeNumberText, &RibWriter::writeQuoted,
                                       &RibWriter::writeFloatText, &RibWriter::writeFloatArrayText, &RibWriter::writeIntArrayText};
    static constexpr Encoding kBinary = {&RibWriter::writeText, &RibWriter::writeText, &RibWriter::writeIntegerText, &RibWriter::writeNumberText, &RibWriter::writeQuoted,
                                         &RibWriter::writeBinaryFloat, &RibWriter::writeBinaryFloatArray, &RibWriter::writeIntArrayText};
    static constexpr Encoding kFullBinary = {&RibWriter::writeBinaryRequest, &RibWriter::writeBinaryText, &RibWriter::writeBinaryInteger, &RibWriter::writeBinaryNumber, &RibWriter::writeBinaryString,
                                             &RibWriter::writeBinaryFloat, &RibWriter::writeBinaryFloatArray, &RibWriter::writeBinaryIntArray};
    // clang-format on
    switch (settings_.format) {
        case Format::Text: encoding_ = kText; break;
        case Format::Binary: encoding_ = kBinary; break;
        case Format::FullBinary: encoding_ = kFullBinary; break;
    }
    // A fully binary stream has no lines to indent.
    indented_ = settings_.asciiStyle == StreamSettings::AsciiStyle::Indented && settings_.format != Format::FullBinary;
    plainText_ = encoding_.text == &RibWriter::writeText && encoding_.string == &RibWriter::writeQuoted &&
                 encoding_.number == &RibWriter::writeNumberText && encoding_.integer == &RibWriter::writeIntegerText;
    textFloats_ = plainText_ && encoding_.floatValue == &RibWriter::writeFloatText;
    floatText_ = &floatText(settings_.precision);
}

void RibWriter::writeFloatText(RtFloat value) {
    char *out = floatText_->general(stream.reserve(kMaxNumberText + 1), value);
    *out = ' ';
    stream.commit(out + 1);
}

void RibWriter::writeBinaryFloat(RtFloat value) {
    char *out = stream.reserve(5);
    *out = static_cast<char>(kBinaryFloat);
    stream.commit(binary::putBigEndian(out + 1, value));
}

void RibWriter::writeFloatArrayText(const RtFloat *values, RtInt n) {
    // Blanks stand between values only.
    writeBracketedRuns(values, n, static_cast<size_t>(floatText_->maxLength), floatText_->run, false);
}

void RibWriter::writeBinaryFloatArray(const RtFloat *values, RtInt n) {
    const auto count = static_cast<std::uint32_t>(n);
    const int countBytes = count < 0x100u ? 1 : count < 0x10000u ? 2
                                            : count < 0x1000000u ? 3
                                                                 : 4;
    char *out = stream.reserve(5);
    *out++ = static_cast<char>(kBinaryFloatArray + countBytes - 1);
    for (int shift = 8 * (countBytes - 1); shift >= 0; shift -= 8)
        *out++ = static_cast<char>(count >> shift);
    stream.commit(out);
    // Whole runs of values at a time, each run as large as the buffer allows.
    constexpr RtInt kRun = static_cast<RtInt>(RibStream::kCapacity / 4);
    for (RtInt start = 0, end; start < n; start = end) {
        end = n - start < kRun ? n : start + kRun;
        out = stream.reserve(static_cast<size_t>(end - start) * 4);
        out = vectorCode().bigEndianFloats(out, values + start, static_cast<size_t>(end - start));
        stream.commit(out);
    }
}

namespace {

// "%d", keeping the largest value.
struct IntText {
    RtInt largest = -1;
    char *operator()(char *out, const RtInt *values, size_t count) {
        return formatIntegerRun(out, values, count, largest);
    }
};

void addPiece(IntText &whole, const IntText &piece) { whole.largest = piece.largest > whole.largest ? piece.largest : whole.largest; }

}  // namespace

RtInt RibWriter::writeIntArrayText(const RtInt *values, RtInt n) {
    // Every element is followed by a blank.
    return writeBracketedRuns(values, n, kMaxIntText, IntText{}, true).largest;
}

void RibWriter::writeStringArray(const RtString *values, RtInt n) {
    stream.put('[');
    for (RtInt i = 0; i < n; ++i) print("%s ", values[i]);
    stream.put(']');
}

void RibWriter::writeStrings(const RtString *values, RtInt n) {
    stream.put('[');
    for (RtInt i = 0; i < n; ++i) print(i == 0 ? "%s" : " %s", values[i]);
    stream.put(']');
}

// ---- Parameter lists ----------------------------------------------------------

void RibWriter::writeParamValues(const TokenDeclaration &declaration, RtInt count,
                                 RtPointer values) {
    switch (declaration.valueType) {
        case TypeString:
            writeStrings(static_cast<const RtString *>(values), count);
            return;
        case TypeInteger:
            writeIntArray(static_cast<const RtInt *>(values), count);
            return;
        default:
            writeFloatArray(static_cast<const RtFloat *>(values),
                            count * floatsPerElement(declaration.valueType));
            return;
    }
}

namespace {

ValuesAsReadSource *valuesAsReadSource = nullptr;

// The declaration of a parameter-list token, or null when the pair cannot be
// written from one; reported unless `quiet`. `request` is the keyword of the
// request the list belongs to, as each report below names it.
const TokenDeclaration *declarationOf(ContextDeclarations &declarations, const char *request, RtToken token, bool quiet) {
    const TokenDeclaration *declaration = token != nullptr ? declarations.lookup(token) : nullptr;
    if (declaration == nullptr) {
        if (!quiet)
            reportLine(RIE_BADTOKEN, RIE_ERROR, request, "quillcore error: undeclared parameter \"%s\"\n",
                       token != nullptr ? token : "");
        return nullptr;
    }
    if (floatsPerElement(declaration->valueType) == 0 &&
        declaration->valueType != TypeString && declaration->valueType != TypeInteger) {
        if (!quiet) reportLine(RIE_BADTOKEN, RIE_ERROR, request, "quill: parameter \"%s\" has no value type; left out\n", token);
        return nullptr;
    }
    if (declaration->arrayLength == 0) {
        // The stream cannot hold the pair as declared, and any other length
        // would misread the caller's values.
        if (!quiet)
            reportLine(RIE_RANGE, RIE_ERROR, request, "quill: parameter \"%s\" has an array length outside 1 to %d; left out\n",
                       token, kMaxArrayLength);
        return nullptr;
    }
    return declaration;
}

// Elements times array length, or -1 (after a report) when the values that
// makes are more than an RtInt counts: a token is never written cut short.
RtInt valueCount(const char *request, RtToken token, long long elements, const TokenDeclaration &declaration) {
    const int perElement = floatsPerElement(declaration.valueType);
    const long long valuesPerElement = declaration.arrayLength * (perElement > 0 ? perElement : 1);
    if (elements < 0 || (valuesPerElement > 0 && elements > INT_MAX / valuesPerElement)) {
        // Long double holds the product exactly wherever the caller could
        // have meant it; the report only needs it close beyond that.
        reportLine(RIE_LIMIT, RIE_ERROR, request, "quill: parameter \"%s\" would take %.0Lf values; left out\n", token,
                   static_cast<long double>(elements) * valuesPerElement);
        return -1;
    }
    return static_cast<RtInt>(elements * declaration.arrayLength);
}

// The array of `read` that holds exactly the `count` values `declaration`
// takes; null when the stream gave another kind or number of values.
RtPointer valuesFitting(const ValuesAsRead &read, const TokenDeclaration &declaration, RtInt count) {
    switch (declaration.valueType) {
        case TypeString: return read.count == count ? const_cast<RtString *>(read.strings) : nullptr;
        case TypeInteger: return read.count == count ? const_cast<RtInt *>(read.integers) : nullptr;
        default:
            return read.count == 1LL * count * floatsPerElement(declaration.valueType) ? const_cast<RtFloat *>(read.floats)
                                                                                       : nullptr;
    }
}

const char *const kKindNames[] = {"floats", "integers", "numbers", "strings"};

// The values of a pair whose length the caller gave, as the declaration
// takes them, or null after a report when they do not fit: a length other
// than the `count` elements due, or strings for numbers and the reverse.
// Numbers of another kind are converted, and integers must be whole.
RtPointer givenValuesFitting(const char *request, RtToken token, const TokenDeclaration &declaration, RtInt count,
                             const GivenValues &given, RtPointer data) {
    static const RtFloat kNone[1] = {};
    const bool strings = declaration.valueType == TypeString;
    const bool integers = declaration.valueType == TypeInteger;
    const long long due = strings || integers ? count : 1LL * count * floatsPerElement(declaration.valueType);
    if ((given.kind == GivenValues::Strings) != strings) {
        const char *wanted = strings ? "strings" : (integers ? "integers" : "floats");
        reportLine(RIE_CONSISTENCY, RIE_ERROR, request, "quill: parameter \"%s\" takes %s, given %s; left out\n", token, wanted,
                   kKindNames[given.kind]);
        return nullptr;
    }
    if (given.length != due) {
        char message[200];
        std::snprintf(message, sizeof message, "parameter \"%.100s\" has %lld value%s where this request takes %lld; left out",
                      token, given.length, plural(given.length), due);
        reportError(RIE_CONSISTENCY, RIE_ERROR, request, message);
        return nullptr;
    }
    if (due == 0) return const_cast<RtFloat *>(kNone);
    if (strings || given.kind == (integers ? GivenValues::Integers : GivenValues::Floats)) return data;
    // Another kind of number: converted into a buffer of the thread's own.
    thread_local std::vector<RtFloat> floats;
    thread_local std::vector<RtInt> ints;
    auto valueAt = [&](long long k) -> double {
        switch (given.kind) {
            case GivenValues::Floats: return static_cast<const RtFloat *>(data)[k];
            case GivenValues::Integers: return static_cast<const RtInt *>(data)[k];
            default: return static_cast<const double *>(data)[k];
        }
    };
    if (!integers) {
        floats.resize(static_cast<size_t>(due));
        for (long long k = 0; k < due; ++k) floats[k] = static_cast<RtFloat>(valueAt(k));
        return floats.data();
    }
    ints.resize(static_cast<size_t>(due));
    for (long long k = 0; k < due; ++k) {
        const double value = valueAt(k);
        if (!(value >= INT_MIN && value <= INT_MAX) || value != static_cast<double>(static_cast<RtInt>(value))) {
            reportLine(RIE_RANGE, RIE_ERROR, request, "quill: parameter \"%s\" takes integers, given %g; left out\n", token, value);
            return nullptr;
        }
        ints[k] = static_cast<RtInt>(value);
    }
    return ints.data();
}

// Whether a pair's values fit what the declaration takes, after a report
// when they do not: checked against their length when the caller gave it,
// and there. `data` becomes the values as the declaration takes them.
bool pairData(const char *request, RtToken token, const TokenDeclaration &declaration, RtInt count, const GivenValues *given,
              RtPointer &data) {
    if (given != nullptr && (data = givenValuesFitting(request, token, declaration, count, *given, data)) == nullptr) return false;
    if (data == nullptr && count > 0) {
        const long long valuesDue = 1LL * count * std::max(floatsPerElement(declaration.valueType), 1);
        reportLine(RIE_MISSINGDATA, RIE_ERROR, request, "quill: parameter \"%s\" is null instead of %lld value%s; left out\n", token,
                   valuesDue, plural(valuesDue));
        return false;
    }
    return true;
}

bool anyNonFinite(const RtFloat *values, size_t n) {
    for (size_t k = 0; k < n; ++k)
        if (!std::isfinite(values[k])) return true;
    return false;
}

}  // namespace

const TokenDeclaration *RibWriter::pairDeclaration(const char *keyword, RtToken token, const ClassCounts *counts, bool quiet, RtInt &count) {
    count = -1;
    const TokenDeclaration *declaration = declarationOf(declarations_, keyword, token, quiet);
    if (declaration == nullptr) return nullptr;
    long long elements = 1;  // a named list: one element whatever the class
    if (counts != nullptr) {
        switch (declaration->storageClass) {
            case StorageUniform: elements = counts->uniform; break;
            case StorageVarying: elements = counts->varying; break;
            case StorageVertex: elements = counts->vertex; break;
            case StorageFaceVarying:
            case StorageFaceVertex: elements = counts->faceCorners; break;
            default: break;  // constant
        }
    }
    count = valueCount(keyword, token, elements, *declaration);
    return declaration;
}

void RibWriter::checkPairs(const char *keyword, const ClassCounts *counts, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    if (n == 0 || !checksWhole(lengths)) return;
    const CheckedReports reports(lengths);
    const GivenValues *given = lengths->pairs;
    n = checkedCount("parameter list", "number of pairs", n);
    if (!pairArraysPresent(n, tokens, values)) n = 0;
    bool nonFinite = false;
    for (RtInt i = 0; i < n; ++i) {
        if (skipHandleId_ && isHandleIdToken(tokens[i])) continue;
        RtInt count = -1;
        const TokenDeclaration *declaration = pairDeclaration(keyword, tokens[i], counts, false, count);
        if (count < 0) continue;
        RtPointer data = values[i];
        if (!pairData(keyword, tokens[i], *declaration, count, given != nullptr ? &given[i] : nullptr, data)) continue;
        const int perElement = floatsPerElement(declaration->valueType);
        if (data != nullptr && textFloats_ && declaration->valueType != TypeString && declaration->valueType != TypeInteger)
            nonFinite = nonFinite || anyNonFinite(static_cast<const RtFloat *>(data), static_cast<size_t>(count) * static_cast<size_t>(perElement));
    }
    if (nonFinite) reportNonFiniteOf(keyword);
}

bool RibWriter::reportsNonFinite(const char *keyword, const RtFloat *numbers, size_t n, const FloatSpan *arrays, size_t m) {
    bool found = (numbersAreFloats(keyword) ? textFloats_ : plainText_) && anyNonFinite(numbers, n);
    for (size_t k = 0; !found && textFloats_ && k < m; ++k) found = anyNonFinite(arrays[k].values, arrays[k].count);
    if (found) reportNonFiniteOf(keyword);
    return found;
}

void setValuesAsReadSource(ValuesAsReadSource *source) { valuesAsReadSource = source; }

bool RibWriter::floatParameter(const char *name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths, double &out) {
    if (!pairArraysPresent(n, tokens, values)) return false;
    const GivenValues *given = lengths != nullptr ? lengths->pairs : nullptr;
    for (RtInt i = 0; i < n; ++i) {
        if (tokens[i] == nullptr || values[i] == nullptr || std::strcmp(tokens[i] + inlinePrefixLength(tokens[i]), name) != 0) continue;
        const int kind = given != nullptr ? given[i].kind : GivenValues::Floats;
        if (given != nullptr && given[i].length < 1) continue;
        switch (kind) {
            case GivenValues::Integers: out = *static_cast<const RtInt *>(values[i]); return true;
            case GivenValues::Doubles: out = *static_cast<const double *>(values[i]); return true;
            case GivenValues::Floats: out = *static_cast<const RtFloat *>(values[i]); return true;
            default: return false;
        }
    }
    return false;
}

void RibWriter::writeToken(RtToken token, const TokenDeclaration &declaration) {
    if (settings_.declarations != StreamSettings::Declarations::Inline || !isPredeclaredBeyondTheStandard(&declaration))
        return encodeString(token);
    // The shortest declaration every reader takes: the class unless uniform,
    // "int" for integers, and the length of an array.
    std::string text;
    if (declaration.storageClass != StorageUniform) text = std::string(storageClassName(declaration.storageClass)) + " ";
    text += declaration.valueType == TypeInteger ? "int" : valueTypeName(declaration.valueType);
    if (declaration.arrayLength > 1) text += "[" + std::to_string(declaration.arrayLength) + "]";
    text += " ";
    text += token;
    encodeString(text.c_str());
}

// A call that only checks has returned before it reaches a parameter list.
void RibWriter::writeNamedParamList(RtToken name, RtInt number, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    if (name != nullptr) print(" %s", name);
    if (number > 0) print(" %d", number);
    writePairs(n, tokens, values, nullptr, lengths);
}

void RibWriter::writeCountedParamList(const ClassCounts &counts, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    writePairs(n, tokens, values, &counts, lengths);
}

void RibWriter::writePairs(RtInt n, RtToken tokens[], RtPointer values[], const ClassCounts *counts, const Lengths *lengths) {
    const GivenValues *given = lengths != nullptr ? lengths->pairs : nullptr;
    n = checkedCount("parameter list", "number of pairs", n);
    if (!pairArraysPresent(n, tokens, values)) n = 0;
    for (RtInt i = 0; i < n; ++i) {
        if (skipHandleId_ && isHandleIdToken(tokens[i])) continue;
        const ValuesAsRead *read = valuesAsReadSource != nullptr ? valuesAsReadSource->valuesAt(values[i]) : nullptr;
        RtInt count = -1;
        const TokenDeclaration *declaration = pairDeclaration(requestKeyword_, tokens[i], counts, read != nullptr, count);
        RtPointer data = values[i];
        if (read != nullptr) {
            data = count >= 0 ? valuesFitting(*read, *declaration, count) : nullptr;
            if (data == nullptr) {
                encodeText(" ", 1);
                encodeString(tokens[i]);
                encodeText(" ", 1);
                writeValuesAsRead(*read, true);
                const long long perElement = declaration != nullptr ? floatsPerElement(declaration->valueType) : 0;
                valuesAsReadSource->wroteAsRead(tokens[i], count < 0 ? -1 : count * (perElement > 0 ? perElement : 1));
                continue;
            }
        }
        if (count < 0) continue;
        // Values as read have been fitted above; a caller's are checked against their lengths.
        if (read == nullptr && !pairData(requestKeyword_, tokens[i], *declaration, count, given != nullptr ? &given[i] : nullptr, data)) continue;
        // The token quoted, a blank either side.
        encodeText(" ", 1);
        writeToken(tokens[i], *declaration);
        encodeText(" ", 1);
        writeParamValues(*declaration, count, data);
    }
    newline();
}

}  // namespace quill
