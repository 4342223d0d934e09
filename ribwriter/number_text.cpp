#include "number_text.h"

#include <cmath>
#include <cstring>

namespace quill {

namespace {

// printf writes infinities and NaNs as "inf" and "nan" with their sign.
char *formatNonFinite(char *out, double value) {
    if (std::signbit(value)) *out++ = '-';
    const char *word = std::isnan(value) ? "nan" : "inf";
    std::memcpy(out, word, 3);
    return out + 3;
}

}  // namespace

char *formatFloat(char *out, RtFloat value) {
    const double wide = value;
    if (!std::isfinite(wide)) return formatNonFinite(out, wide);
    return std::to_chars(out, out + kMaxNumberText, wide, std::chars_format::general, 6).ptr;
}

char *formatFixed(char *out, RtFloat value) {
    const double wide = value;
    if (!std::isfinite(wide)) return formatNonFinite(out, wide);
    return std::to_chars(out, out + kMaxNumberText, wide, std::chars_format::fixed, 6).ptr;
}

}  // namespace quill
