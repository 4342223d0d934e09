// The declaration request.

#include "rib_writer.h"
#include "token_dictionary.h"

namespace quill {

RtToken RibWriter::Declare(RtString name, RtString declaration) {
    if (echoDeclarations) print("Declare \"%s\" \"%s\"\n", name, declaration);
    if (name == nullptr) return nullptr;
    if (declaration != nullptr && declaration[0] != '\0')
        return const_cast<RtToken>(tokenDictionary().declare(name, declaration, nullptr, false));
    return const_cast<RtToken>(intern(name));
}

}  // namespace quill
