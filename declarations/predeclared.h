#pragma once
// The tokens every context knows from the start.

#include "token_dictionary.h"

namespace quill {

// The predeclared tokens, declared once, before main, into a dictionary that
// nothing changes afterwards: every context reads it, from any thread, and
// declares its own tokens over it. Building it also points the binding's
// token variables at the interned names.
const TokenDictionary &predeclaredTokens();

}  // namespace quill
