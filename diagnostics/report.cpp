#include "diagnostics/report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace quill {

namespace {

// Constant-initialised, so that reports made before main find it set.
ReportSink currentSink;

// Read by every call of the Python module, which is a shared object: the
// initial-exec model spares it the call that finds a thread's variables.
thread_local ReportCatcher *threadCatcher __attribute__((tls_model("initial-exec"))) = nullptr;

}  // namespace

ReportCatcher *setThreadReportCatcher(ReportCatcher *catcher) {
    ReportCatcher *const previous = threadCatcher;
    threadCatcher = catcher;
    return previous;
}

ReportSink setReportSink(ReportSink sink) {
    const ReportSink previous = currentSink;
    currentSink = sink;
    return previous;
}

namespace detail {

void printReportText(const char *text, std::size_t length) {
    if (currentSink.write != nullptr) {
        currentSink.write(currentSink.context, text, length);
        return;
    }
    std::fwrite(text, 1, length, stderr);
    std::fflush(stderr);
}

}  // namespace detail

void report(RtInt code, RtInt severity, const char *request, const char *text, ReportForm form) {
    if (threadCatcher != nullptr && threadCatcher->caught(code, severity, request, text != nullptr ? text : "")) {
        detail::noteReportCode(code, form);
        return;
    }
    if (form == ReportForm::Handler) {
        RiErrorPrint(code, severity, const_cast<RtString>(text));
        return;
    }
    if (text != nullptr) detail::printReportText(text, std::strlen(text));
    detail::noteReportCode(code, form);
}

void reportLine(RtInt code, RtInt severity, const char *request, const char *format, ...) {
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    char text[512];
    const int length = std::vsnprintf(text, sizeof text, format, args);
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof text) {
        report(code, severity, request, text, ReportForm::Line);
    } else if (length >= 0) {
        const std::unique_ptr<char[]> large(new (std::nothrow) char[static_cast<std::size_t>(length) + 1]);
        if (large != nullptr) {
            std::vsnprintf(large.get(), static_cast<std::size_t>(length) + 1, format, again);
            report(code, severity, request, large.get(), ReportForm::Line);
        } else {
            report(code, severity, request, text, ReportForm::Line);  // the beginning, rather than nothing
        }
    }
    va_end(again);
    va_end(args);
}

}  // namespace quill
