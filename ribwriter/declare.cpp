// The declaration request.

#include "ribwriter/rib_writer.h"

namespace quill {

RtToken RibWriter::Declare(RtString name, RtString declaration) {
    print(Request::Declare, " %s %s\n", name, declaration);
    // The caller gets the declaration table's own result; the cast only drops its const.
    return const_cast<RtToken>(declarations_.declare(name, declaration));
}

}  // namespace quill
