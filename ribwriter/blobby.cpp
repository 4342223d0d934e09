// The blobby request.

#include <cstdio>

#include "diagnostics/report.h"
#include "ribwriter/counts.h"
#include "ribwriter/rib_writer.h"

namespace quill {

RtVoid RibWriter::BlobbyV(RtInt nleaf, RtInt ncode, RtInt code[], RtInt nflt, RtFloat flt[], RtInt nstr, RtToken str[], RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    namespace a = argument::Blobby;
    ArrayRules rules("Blobby", lengths);
    if (!rules.countFrom(ncode, a::code, "code") || !rules.countFrom(nflt, a::flt, "flt") || !rules.countFrom(nstr, a::str, "str")) return;
    ncode = rules.count("ncode", ncode);
    nflt = rules.count("nflt", nflt);
    nstr = rules.count("nstr", nstr);
    if (!rules.present({{"code", code, ncode}, {"flt", flt, nflt}, {"str", str, nstr}})) return;
    // A call that checks only the array rules has passed them; one that checks
    // the whole of itself walks the code too, its reports kept.
    if (onlyChecks(lengths) && !checksWhole(lengths)) return;
    const CheckedReports checkedReports(lengths);
    // Count what the leaves of the code need. The walk never reads past ncode:
    // an operation whose operands do not fit into the code array ends it.
    long long leaves = 0, floats = 0, strings = 0;
    for (RtInt i = 0; i < ncode;) {
        const RtInt opcode = code[i];
        long long next = i + 1LL;
        if (opcode >= 0 && opcode <= 3) {
            if (i + 1 >= ncode) {
                reportLine(RIE_CONSISTENCY, RIE_ERROR, "Blobby", "quill: Blobby: operation %d at code[%d] has no operand count within ncode %d; walk stopped\n", opcode, i, ncode);
                break;
            }
            if (code[i + 1] < 0) {
                reportLine(RIE_CONSISTENCY, RIE_ERROR, "Blobby", "quill: Blobby: operation %d at code[%d] has a negative operand count %d; walk stopped\n", opcode, i, code[i + 1]);
                break;
            }
            next = i + 2LL + code[i + 1];
        } else if (opcode == 4 || opcode == 5) {
            next = i + 3LL;
        } else if (opcode == 6 || opcode == 7) {
            next = i + 2LL;
        } else if (opcode == 1000) {
            leaves += 1, floats += 1, next = i + 2LL;
        } else if (opcode == 1001) {
            leaves += 1, floats += 16, next = i + 2LL;
        } else if (opcode == 1002) {
            leaves += 1, floats += 23, next = i + 2LL;
        } else if (opcode == 1003) {
            leaves += 1, floats += 4, strings += 1, next = i + 3LL;
        }
        if (next > ncode) {
            reportLine(RIE_CONSISTENCY, RIE_ERROR, "Blobby", "quill: Blobby: operands of operation %d at code[%d] run past ncode %d; walk stopped\n", opcode, i, ncode);
            break;
        }
        i = static_cast<RtInt>(next);
    }
    if (nleaf != leaves) reportLine(RIE_CONSISTENCY, RIE_ERROR, "Blobby", "\nquillcore error: RiBlobby nleaf [%d] !=  leaf count [%lld]", nleaf, leaves);
    if (nflt != floats) reportLine(RIE_CONSISTENCY, RIE_ERROR, "Blobby", "\nquillcore error: RiBlobby nflt [%d] != float count [%lld]", nflt, floats);
    if (nstr != strings) reportLine(RIE_CONSISTENCY, RIE_ERROR, "Blobby", "\nquillcore error: RiBlobby nstr [%d] != string count [%lld]", nstr, strings);
    // One uniform value for the whole Blobby, which is one surface, as a
    // reader of the stream counts them; one per leaf would have it read
    // past what a caller passes.
    const RtInt count = n != 0 ? rules.count("nleaf", nleaf) : 0;
    const ClassCounts counts{VertexCount{count}, VaryingCount{count}, UniformCount{1}, FaceCornerCount{count}};
    if (!writes(rules, counts, n, tokens, values, lengths)) return;

    print(Request::Blobby, " %d ", nleaf);
    writeIntArray(code, ncode);
    print(" ");
    writeFloatArray(flt, nflt);
    print(" ");
    writeStringArray(str, nstr);
    if (n != 0) {
        newline();
        writeCountedParamList(counts, n, tokens, values, lengths);
    }
    newline();
}

}  // namespace quill
