#pragma once
// For a caller that knows how long each parameter value array is (the Python
// module): the writer checks every value array it is given against the number
// of values its token takes on the request, and leaves out, with a report, a
// pair whose array holds another number, instead of reading past its end.
// Without lengths set, the writer trusts the caller, as C requires.

#include "ri/ri.h"

namespace quill {

struct SuppliedLengths {
    RtInt n = 0;
    const RtPointer *values = nullptr;   // the value arrays of the call
    const long long *lengths = nullptr;  // elements of each: floats, integers or strings
};

// Sets the calling thread's lengths (null for none) for the calls it makes
// until they are cleared; the arrays must live as long.
void setSuppliedLengths(const SuppliedLengths *lengths);

}  // namespace quill
