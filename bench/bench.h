#pragma once
// Commands of the benchmark tool.

namespace quill::bench {

// Checks formatFloat on every float bit pattern; 0 when all agree.
int checkAllFloats();

}  // namespace quill::bench
