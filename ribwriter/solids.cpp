// Solid blocks.

#include "ribwriter/rib_writer.h"

namespace quill {

RtVoid RibWriter::SolidBegin(RtToken operation) { print("SolidBegin \"%s\"\n", operation); }
RtVoid RibWriter::SolidEnd() { print("SolidEnd\n"); }

}  // namespace quill
