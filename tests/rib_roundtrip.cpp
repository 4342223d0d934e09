/*
 * Feeds the requests of a stream to one checker as the reader parses them, gathering the checker's
 * findings and then the reader's own error into one text.
 */
#include "rib_roundtrip.h"

#include <string>

#include "quill/ribreader.h"
#include "rib_count_checker.h"

namespace quilltest {

std::string checkRoundTrip(const std::string &rib) {
    std::string findings;
    int count = 0;
    quill::RibCountChecker checker([&](const quill::RibRequest &r, const std::string &finding) {
        // Findings past the fiftieth are counted but not written, which bounds the text for a
        // badly broken stream.
        if (++count <= 50) findings += "line " + std::to_string(r.line()) + ": " + r.keyword() + ": " + finding + "\n";
    });
    const std::string error = quill::readRibRequests(rib, [&](const quill::RibRequest &r) {
        checker.take(r);
        return true;
    });
    if (!error.empty()) findings += "the stream cannot be read: " + error + "\n";
    if (!findings.empty() && findings.back() == '\n') findings.pop_back();
    return findings;
}

}  // namespace quilltest
