// The declaration request.

#include "rib_writer.h"
#include "token_dictionary.h"

namespace quill {

RtToken RibWriter::Declare(RtString name, RtString declaration) {
    print("Declare \"%s\" \"%s\"\n", name, declaration);
    return const_cast<RtToken>(declareToken(name, declaration));
}

}  // namespace quill
