// The declaration request.

#include "declarations/token_dictionary.h"
#include "ribwriter/rib_writer.h"

namespace quill {

RtToken RibWriter::Declare(RtString name, RtString declaration) {
    print("Declare \"%s\" \"%s\"\n", name, declaration);
    return const_cast<RtToken>(declareToken(name, declaration));
}

}  // namespace quill
