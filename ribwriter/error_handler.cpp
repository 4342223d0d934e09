// The error-handler request.

#include "ribwriter/rib_writer.h"

namespace quill {

RtVoid RibWriter::ErrorHandler(RtErrorHandler handler) {
    const char *name = handler == RiErrorIgnore  ? "ignore"
                       : handler == RiErrorPrint ? "print"
                       : handler == RiErrorAbort ? "abort"
                                                 : nullptr;
    if (name != nullptr) print(Request::ErrorHandler, " %s\n", name);
}

}  // namespace quill
