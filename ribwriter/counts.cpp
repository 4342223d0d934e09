// The reports of the array rules: made, or kept for a caller that only checks.

#include "ribwriter/counts.h"

#include <cstdio>

namespace quill {

RtInt negativeCount(const char *request, const char *what, RtInt value) { return ArrayRules(request, nullptr).count(what, value); }

bool arrayMissing(const char *request, const char *what, long long count) {
    return ArrayRules(request, nullptr).present(what, nullptr, count);
}

CheckedReports::CheckedReports(const Lengths *lengths) : verdict_(checksWhole(lengths) ? lengths->check : nullptr) {
    if (verdict_ != nullptr) previous_ = setThreadReportCatcher(this);
}

CheckedReports::~CheckedReports() {
    if (verdict_ != nullptr) setThreadReportCatcher(previous_);
}

bool CheckedReports::caught(RtInt code, RtInt severity, const char *, const char *text) {
    if (*verdict_) return true;  // the first report is the one a call makes first
    verdict_->code = code;
    verdict_->severity = severity;
    verdict_->text = text;
    while (!verdict_->text.empty() && verdict_->text.back() == '\n') verdict_->text.pop_back();
    verdict_->reason = verdict_->text;
    if (verdict_->text.empty()) verdict_->text = "(a report without text)";
    return true;
}

bool ArrayRules::leftOut(RtInt code, const char *format, ...) {
    va_list args;
    va_start(args, format);
    reportReason(code, RIE_ERROR, true, format, args);
    va_end(args);
    leftOut_ = true;
    return false;
}

void ArrayRules::report(RtInt code, RtInt severity, bool leftOut, const char *format, ...) {
    va_list args;
    va_start(args, format);
    reportReason(code, severity, leftOut, format, args);
    va_end(args);
}

void ArrayRules::reportReason(RtInt code, RtInt severity, bool leftOut, const char *format, va_list args) {
    char reason[400];
    std::vsnprintf(reason, sizeof reason, format, args);
    char line[512];
    const int length = std::snprintf(line, sizeof line, "quill: %s: %s%s\n", request_, reason, leftOut ? "; request left out" : "");
    const size_t size = length < 0 ? 0 : static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length)
                                                                                   : sizeof line - 1;
    if (!checking()) {
        reportLine(code, severity, request_, "%s", line);
        return;
    }
    Verdict &verdict = *lengths_->check;
    verdict.leftOut = verdict.leftOut || leftOut;
    if (verdict) return;  // the first report is the one a call makes first
    verdict.code = code;
    verdict.severity = severity;
    verdict.text.assign(line, size > 0 ? size - 1 : 0);
    verdict.reason = reason;
}

}  // namespace quill
