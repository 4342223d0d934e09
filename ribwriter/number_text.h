#pragma once
// Numbers as RIB text, identical to printf's conversions in the C locale
// whatever the process locale is.

#include "ri/ri.h"

namespace quill {

// Room each formatter needs at `out`: enough for "%f" of any float widened to
// double, and for the whole-word stores that may reach past the end of the
// text. The formatters return the end of the text.
constexpr int kMaxNumberText = 64;

// Longest texts: "%g" of a float ("-1.17549e-38") and "%d" of an RtInt.
constexpr int kMaxFloatText = 12;
constexpr int kMaxIntText = 11;

// Infinities and NaNs formatted so far, as "inf" and "nan" (which RIB readers
// reject): counted on the formatters' path for them, so that a writer learns
// of one by a comparison at the end of each line.
extern unsigned long nonFiniteFormatted;

// "%g" of the value widened to double.
char *formatFloat(char *out, RtFloat value);

// "%f" of the value widened to double.
char *formatFixed(char *out, RtFloat value);

// "%d" / "%ld".
char *formatInteger(char *out, long value);

}  // namespace quill
