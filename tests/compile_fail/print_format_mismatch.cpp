// Must not compile: a request writer whose conversion letter does not fit its
// argument (%d given a float), which print would otherwise write as %g.

#include "ribwriter/rib_writer.h"

RtVoid quill::RibWriter::ReverseOrientation() { print("ReverseOrientation %d\n", 1.5f); }
