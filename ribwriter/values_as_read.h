#pragma once
// For a program inside the project that replays a stream it has read (the
// converter), not for callers of the RI procedures: parameter values handed
// to the writer together with the form the stream gave them, so that a token
// the writer cannot write from a declaration (none, or one that implies
// another number or kind of values) still goes out with its values as read,
// and requests the interface has no procedure for go out whole. Without a
// source set, the writer behaves as it always does.

#include <cstddef>

#include "ri/ri.h"

namespace quill {

class RenderContext;
class TokenDeclaration;

// The values of one argument or parameter as the stream held them.
struct ValuesAsRead {
    enum class Form : unsigned char { Integers,
                                      Floats,
                                      Strings };
    Form form;                          // how the stream wrote them
    bool bracketed;                     // an array rather than one value
    RtInt count;                        // elements
    const RtFloat *floats = nullptr;    // every number as a float; null for strings
    const RtInt *integers = nullptr;    // null unless every element is an integer
    const RtString *strings = nullptr;  // null unless strings
};

class ValuesAsReadSource {
public:
    virtual ~ValuesAsReadSource() = default;
    // The values a parameter's value pointer stands for; null for an
    // ordinary value array, which the writer reads as it always does.
    virtual const ValuesAsRead *valuesAt(RtPointer value) const = 0;
    // The writer wrote `token` with its values as read: it has no usable
    // declaration (`expected` -1), or its declaration takes `expected`
    // elements (numbers or strings) on this request.
    virtual void wroteAsRead(RtToken token, long long expected) = 0;
};

// The writer asks `source` about every parameter value while it is set. The
// source is process-wide and unlocked: set it from the one thread that makes
// the calls, and clear it before `source` goes away.
void setValuesAsReadSource(ValuesAsReadSource *source);

// Writes `keyword` and its n arguments as read, and the line end, into the
// stream of `context`. False when the context writes no RIB.
bool writeRequestAsRead(RenderContext *context, const char *keyword, const ValuesAsRead arguments[], RtInt n);

// How the stream of `context` declares `token`; null when it does not, or
// when the context writes no RIB.
const TokenDeclaration *declarationInContext(RenderContext *context, const char *token);

// Whether the stream of `context` reports an infinity or NaN among the
// numbers a request `keyword` prints and the values of its arrays, as
// RibWriter::reportsNonFinite; reports it. False when it writes no RIB.
struct FloatSpan {
    const RtFloat *values;
    size_t count;
};
bool reportsNonFiniteIn(RenderContext *context, const char *keyword, const RtFloat *numbers, size_t n, const FloatSpan *arrays, size_t m);

}  // namespace quill
