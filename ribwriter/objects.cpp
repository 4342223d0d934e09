// Retained objects: definition and instancing.

#include <cstdint>

#include "ribwriter/rib_writer.h"

namespace quill {

// Each object takes the next number from the writer's counter; it is written at the start and
// returned cast to a handle, which ObjectInstance casts back to print.
RtObjectHandle RibWriter::ObjectBegin() {
    const RtInt number = objectNumber++;
    print(Request::ObjectBegin, " %d\n", number);
    return reinterpret_cast<RtObjectHandle>(static_cast<std::intptr_t>(number));
}
RtVoid RibWriter::ObjectEnd() { print(Request::ObjectEnd, "\n"); }
RtVoid RibWriter::ObjectInstance(RtObjectHandle handle) { print(Request::ObjectInstance, " %ld\n", reinterpret_cast<long>(handle)); }

}  // namespace quill
