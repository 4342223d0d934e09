#pragma once
// Numbers as RIB text, identical to printf's conversions in the C locale
// whatever the process locale is.

#include <charconv>

#include "ri.h"

namespace quill {

// Enough for "%g" and "%f" of any float widened to double.
constexpr int kMaxNumberText = 64;

// "%g" of the value widened to double; returns the end of the text.
char *formatFloat(char *out, RtFloat value);

// "%f" of the value widened to double.
char *formatFixed(char *out, RtFloat value);

// "%d" / "%ld".
inline char *formatInteger(char *out, long value) {
    return std::to_chars(out, out + kMaxNumberText, value).ptr;
}

}  // namespace quill
