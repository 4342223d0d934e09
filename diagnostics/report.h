#pragma once
// The one channel every report of the library leaves through: the reports of
// RiErrorPrint (code, severity, message) and the library's own lines
// ("quill: ...", "quillcore error: ..."). The text goes to standard error
// unless a sink is set, which is how tests capture reports in-process.
//
// The sink is process-wide: set it while no other thread reports. Reports
// from several threads may go to it at once.

#include <cstddef>

#include "ri/ri.h"

namespace quill {

// Where report text goes while set; a null `write` means standard error.
struct ReportSink {
    void (*write)(void *context, const char *text, std::size_t length) = nullptr;
    void *context = nullptr;
};

// Sends every report from now on to `sink`, and returns the sink it replaces.
ReportSink setReportSink(ReportSink sink);

// Text as it stands.
void reportText(const char *text, std::size_t length);
void reportText(const char *text);

// Text formatted as printf formats it; a long text is never cut short while
// memory lasts.
void reportf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// A report through RiErrorPrint, which ends the program at RIE_SEVERE.
inline void reportError(RtInt code, RtInt severity, const char *message) {
    RiErrorPrint(code, severity, const_cast<char *>(message));
}

}  // namespace quill
