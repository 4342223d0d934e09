// The procedural request.

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "context/standard_functions.h"
#include "diagnostics/report.h"
#include "ribwriter/counts.h"
#include "ribwriter/rib_writer.h"

namespace quill {

namespace {

// The name of a function of the program, as its symbols give it, else the
// file it is in.
std::string functionName(RtProcSubdivFunc function) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(function), &info) != 0) {
        if (info.dli_sname != nullptr && info.dli_saddr == reinterpret_cast<void *>(function))
            return std::string("\"") + info.dli_sname + "\"";
        if (info.dli_fname != nullptr) {
            const char *slash = std::strrchr(info.dli_fname, '/');
            return std::string("of ") + (slash != nullptr ? slash + 1 : info.dli_fname);
        }
    }
    return "of the program";
}

}  // namespace

// The program's own subdivide function, called at once with the data and the
// largest detail; what it calls goes to the current stream, in a block of
// its own. Procedurals that make procedurals nest at most this deep.
void RibWriter::expandProcedural(RtPointer data, RtProcSubdivFunc subdivide, RtProcFreeFunc free) {
    static constexpr int kMostNested = 64;
    if (expansionDepth_ >= kMostNested) {
        reportLine(RIE_LIMIT, RIE_ERROR, "Procedural",
                   "quill: Procedural: more than %d procedurals within each other; the innermost is left out\n", kMostNested);
        return;
    }
    ++expansionDepth_;
    AttributeBegin();
    subdivide(data, static_cast<RtFloat>(RI_INFINITY));
    AttributeEnd();
    --expansionDepth_;
    if (free != nullptr) free(data);
}

RtVoid RibWriter::Procedural(RtPointer data, RtBound bound, RtProcSubdivFunc subdivfunc, RtProcFreeFunc freefunc, const Lengths *lengths) {
    ArrayRules rules("Procedural", lengths);
    const bool own = standardName(kStandardProcedurals, subdivfunc) == nullptr && subdivfunc != nullptr;
    // The data are strings: one for DelayedReadArchive, two for the others;
    // those of the program's own function are its own.
    const long long dataStrings = subdivfunc == RiProcDelayedReadArchive ? 1 : 2;
    if (!rules.present("bound", bound, 6) ||
        !rules.agree(own || rules.length(argument::Procedural::data) == dataStrings, "the procedural takes one string of data for DelayedReadArchive, two for the others") ||
        !rules.write())
        return;
    if (own) {
        if (settings_.procedurals == StreamSettings::Procedurals::Expand || (lengths != nullptr && lengths->expandOwn))
            return expandProcedural(data, subdivfunc, freefunc);
        reportLine(
            RIE_UNIMPLEMENT, RIE_ERROR, "Procedural",
            "quillcore error: procedural type\n"
            "quill: Procedural: the subdivide function %s is the program's own, which no stream can hold; left out "
            "(the \"rib\" setting \"procedurals\" \"expand\" calls it in its place)\n",
            functionName(subdivfunc).c_str());
        return;
    }
    const RtString *strings = static_cast<const RtString *>(data);
    const auto string = [strings](int i) -> const char * { return strings != nullptr ? strings[i] : nullptr; };
    const char *name = standardName(kStandardProcedurals, subdivfunc);
    if (name == nullptr) {
        reportLine(RIE_UNIMPLEMENT, RIE_ERROR, "Procedural", "quillcore error: procedural type\n");
        return;
    }
    // DelayedReadArchive takes the archive's name; the others a program or
    // library and the text it is given.
    if (subdivfunc == RiProcDelayedReadArchive)
        print(Request::Procedural, " %s [%s] ", name, string(0));
    else
        print(Request::Procedural, " %s [%s %s] ", name, string(0), string(1));
    writeFloatArray(bound, 6);
    newline();
}

RtVoid RibWriter::Procedural2V(RtProc2SubdivFunc subdivide, RtProc2BoundFunc bound, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    const char *subdivideName = standardName(kStandardProcedurals2, subdivide);
    const char *boundName = standardName(kStandardBounds, bound);
    if (onlyChecks(lengths) && !checksWhole(lengths)) return;
    if (subdivideName == nullptr || boundName == nullptr) {
        reportLine(RIE_UNIMPLEMENT, RIE_ERROR, "Procedural2", "quillcore error: procedural type\n");
        return;
    }
    if (onlyChecks(lengths)) return checkPairs("Procedural2", nullptr, n, tokens, values, lengths);
    print(Request::Procedural2, " %s %s", subdivideName, boundName);
    writeNamedParamList(nullptr, 0, n, tokens, values, lengths);
}

}  // namespace quill
