// The error-handler request.

#include "ribwriter/rib_writer.h"

namespace quill {

RtVoid RibWriter::ErrorHandler(RtErrorHandler handler) {
    if (handler == RiErrorIgnore)
        print("ErrorHandler \"ignore\"\n");
    else if (handler == RiErrorPrint)
        print("ErrorHandler \"print\"\n");
    else if (handler == RiErrorAbort)
        print("ErrorHandler \"abort\"\n");
}

}  // namespace quill
