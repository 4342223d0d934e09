// Solid blocks.

#include "ribwriter/rib_writer.h"

namespace quill {

// Writes the lines that open and close a solid block; only the opening carries an operation.
RtVoid RibWriter::SolidBegin(RtToken operation) { print(Request::SolidBegin, " %s\n", operation); }
RtVoid RibWriter::SolidEnd() { print(Request::SolidEnd, "\n"); }

}  // namespace quill
