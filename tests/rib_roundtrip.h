#pragma once
// Reads a written stream back and checks the parameter lists of its geometric
// requests against the RenderMan Interface rules, independently of the writer.

#include <string>

namespace quilltest {

// Reads the whole stream with the RIB reader and checks it with the reader's
// count checker (ribreader/rib_count_checker.h), which works out each
// primitive's counts from the request's own arguments and the stream's
// declarations, not from the writer's. Returns "" when everything agrees, else
// one line per finding ("line 4: Curves: ..."; the first 50), or the reader's
// error.
std::string checkRoundTrip(const std::string &rib);

}  // namespace quilltest
