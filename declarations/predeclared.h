#pragma once
// The tokens every writer knows from the start.

#include <cstddef>

#include "ri/ri.h"

namespace quill {

struct Predeclaration {
    const char *name;
    const char *declaration;  // null: interned, not declared
    RtToken *variable;        // receives the interned name, if not null
};

// The fixed set, in order of issue.
struct Predeclarations {
    const Predeclaration *first;
    std::size_t count;
    const Predeclaration *begin() const { return first; }
    const Predeclaration *end() const { return first + count; }
};
Predeclarations predeclarations();

// Declares the standard and renderer tokens in the token dictionary and
// points the binding's token variables (process-wide) at the interned names. Run at every
// writer construction; a later run resets the same records.
void predeclareTokens();

}  // namespace quill
