// The RI error handlers: RiErrorPrint with its repeat suppression, RiErrorAbort
// and RiErrorIgnore, and the process-wide RiLastError.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diagnostics/report.h"
#include "ri/ri.h"

RtInt RiLastError = RIE_NOERROR;

namespace quill {
namespace {

// Reports that are counted instead of printed since the last printed one.
RtInt repeatCount = 0;
// Message of the last printed report; empty when it had none or it did not fit.
char lastMessage[1024] = "";
bool reportPrinted = false;

const char *codeText(RtInt code) {
    switch (code) {
        case RIE_NOMEM: return "Memory allocation error";
        case RIE_SYSTEM: return "System error";
        case RIE_NOFILE: return "File not found";
        case RIE_BADFILE: return "Bad file";
        case RIE_INCAPABLE: return "Optional RI feature not implemented";
        case RIE_UNIMPLEMENT: return "Unimplemented feature";
        case RIE_LIMIT: return "Program limit";
        case RIE_BUG: return "Probable bug in renderer";
        case RIE_NOTSTARTED: return "RiBegin not called";
        case RIE_NESTING: return "Nesting error";
        case RIE_NOTOPTIONS: return "Invalid state for declaring options";
        case RIE_NOTATTRIBS: return "Invalid state for declaring attributes";
        case RIE_NOTPRIMS: return "Invalid state for declaring primitives";
        case RIE_ILLSTATE: return "Invalid state";
        case RIE_BADMOTION: return "Bad Motion block";
        case RIE_BADSOLID: return "Bad Solid block";
        case RIE_BADTOKEN: return "Invalid token";
        case RIE_RANGE: return "Parameter out of range";
        case RIE_CONSISTENCY: return "Parameters inconsistent";
        case RIE_BADHANDLE: return "Bad handle";
        case RIE_NOSHADER: return "Cannot load requested shader";
        case RIE_MISSINGDATA: return "Required parameters not provided";
        case RIE_SYNTAX: return "Syntax error";
        case RIE_MATH: return "Math error";
        default: return nullptr;
    }
}

void printSeverity(RtInt severity) {
    static const char *const names[] = {"INFO", "WARNING", "ERROR", "SEVERE ERROR"};
    if (severity >= RIE_INFO && severity <= RIE_SEVERE)
        reportf("%s: ", names[severity]);
    else
        reportf("SEVERITY %d: ", static_cast<int>(severity));
}

bool isRepeat(RtInt code, const char *message) {
    return reportPrinted && code == RiLastError && code != RIE_NOERROR && code != RIE_BADTOKEN &&
           message != nullptr && std::strcmp(message, lastMessage) == 0;
}

}  // namespace
}  // namespace quill

RtVoid RiErrorPrint(RtInt code, RtInt severity, RtString message) {
    using namespace quill;
    if (isRepeat(code, message)) {
        ++repeatCount;
        return;
    }
    if (repeatCount != 0) {
        reportf("    (last message repeated %d times)\n", static_cast<int>(repeatCount));
        repeatCount = 0;
    }
    printSeverity(severity);
    if (const char *text = codeText(code))
        reportText(text);
    else if (code != RIE_NOERROR)
        reportf("code %d", static_cast<int>(code));

    lastMessage[0] = '\0';
    if (message != nullptr) {
        reportText("\n    --> ");
        reportText(message);
        // A message that does not fit is not remembered, so its repeats print again.
        const size_t length = std::strlen(message);
        if (length < sizeof lastMessage - 1) std::memcpy(lastMessage, message, length + 1);
    }
    reportText("\n");

    if (severity >= RIE_SEVERE) std::exit(-1);
    reportPrinted = true;
    RiLastError = code;
}

RtVoid RiErrorAbort(RtInt code, RtInt severity, RtString message) {
    RiErrorPrint(code, severity, message);
    // Ends the program even when the report was only counted as a repeat.
    if (severity >= RIE_ERROR) std::exit(-1);
}

RtVoid RiErrorIgnore(RtInt code, RtInt /*severity*/, RtString /*message*/) { RiLastError = code; }
