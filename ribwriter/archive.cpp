// Archive records and archive reading, conditionals, resources, edits and System.

#include <locale.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ribwriter/rib_writer.h"

namespace quill {

namespace {

// Numbers in records come out as in the C locale, whatever the program's is.
class CLocaleScope {
public:
    CLocaleScope() {
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
        previous_ = cLocale != nullptr ? uselocale(cLocale) : nullptr;
    }
    ~CLocaleScope() {
        if (previous_ != nullptr) uselocale(previous_);
    }
    CLocaleScope(const CLocaleScope &) = delete;
    CLocaleScope &operator=(const CLocaleScope &) = delete;

private:
    locale_t previous_;
};

}  // namespace

RtVoid RibWriter::VArchiveRecord(RtToken type, char *format, va_list args) {
    const CLocaleScope cLocale;
    // Most records fit the fixed buffer; a longer one is formatted again into
    // one of its own size rather than cut short.
    constexpr size_t kRecordBuffer = 10000;
    char fixed[kRecordBuffer];
    std::vector<char> large;
    const char *text = fixed;
    va_list again;
    va_copy(again, args);
    fixed[0] = '\0';
    const int length = format != nullptr ? std::vsnprintf(fixed, sizeof fixed, format, args) : 0;
    if (length < 0) {
        fixed[0] = '\0';
    } else if (static_cast<size_t>(length) >= sizeof fixed) {
        large.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        text = large.data();
    }
    va_end(again);

    if (type == nullptr) return;
    const char *prefix = nullptr;
    if (std::strcmp(type, "comment") == 0) {
        prefix = "# ";
    } else if (std::strcmp(type, "structure") == 0) {
        prefix = "##";
    } else if (std::strcmp(type, "verbatim") == 0) {
        writeRecordText(text, std::strlen(text));  // raw text is the point of a verbatim record
        return;
    } else {
        return;
    }
    // Every line of a comment carries its own prefix, so that no text after a
    // line feed can be read as a request; indented, it stands with the
    // requests around it.
    const bool indentLines = indented_ && stream.atLineStart();
    for (const char *line = text;;) {
        if (indentLines) indent();
        writeRecordText(prefix, 2);
        const char *lineEnd = std::strchr(line, '\n');
        if (lineEnd == nullptr) {
            writeRecordText(line, std::strlen(line));
            break;
        }
        writeRecordText(line, static_cast<size_t>(lineEnd + 1 - line));
        line = lineEnd + 1;
    }
    newline();
}

RtArchiveHandle RibWriter::ArchiveBeginV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    if (onlyChecks(lengths)) {
        checkPairs("ArchiveBegin", nullptr, n, tokens, values, lengths);
        return nullptr;
    }
    char *kept = const_cast<char *>(keptName(name));
    beginRequest(Request::ArchiveBegin);
    writeNamedParamList(kept, 0, n, tokens, values, lengths);
    return kept;
}
RtVoid RibWriter::ArchiveEnd() { print(Request::ArchiveEnd, "\n"); }

// Conditionals and resources.
RtVoid RibWriter::IfBegin(RtString expression) { print(Request::IfBegin, " %s\n", expression); }
RtVoid RibWriter::ElseIf(RtString expression) { print(Request::ElseIf, " %s\n", expression); }
RtVoid RibWriter::Else() { print(Request::Else, "\n"); }
RtVoid RibWriter::IfEnd() { print(Request::IfEnd, "\n"); }
RtVoid RibWriter::ResourceV(RtToken handle, RtToken type, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { stringsRequest(Request::Resource, {handle, type}, n, tokens, values, lengths); }
RtVoid RibWriter::ResourceBegin() { print(Request::ResourceBegin, "\n"); }
RtVoid RibWriter::ResourceEnd() { print(Request::ResourceEnd, "\n"); }

// Edits of a scene the renderer has loaded.
RtVoid RibWriter::EditWorldBeginV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { namedRequest(Request::EditWorldBegin, name, n, tokens, values, lengths); }
RtVoid RibWriter::EditWorldEnd() { print(Request::EditWorldEnd, "\n"); }
RtVoid RibWriter::EditBeginV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { namedRequest(Request::EditBegin, name, n, tokens, values, lengths); }
RtVoid RibWriter::EditEnd() { print(Request::EditEnd, "\n"); }
RtVoid RibWriter::EditAttributeBegin(RtToken name) { print(Request::EditAttributeBegin, " %s\n", name); }
RtVoid RibWriter::EditAttributeEnd() { print(Request::EditAttributeEnd, "\n"); }

// A command for the renderer to run; the writer runs nothing.
RtVoid RibWriter::System(RtString command) { print(Request::System, " %s\n", command); }

RtVoid RibWriter::ReadArchiveV(RtToken name, RtArchiveCallback, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) { namedRequest(Request::ReadArchive, name, n, tokens, values, lengths); }

}  // namespace quill
