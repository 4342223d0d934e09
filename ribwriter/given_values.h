#pragma once
// What a caller that knows the lengths of its arrays says of the value arrays
// of one parameter list: for each pair, how many values it holds and of what
// kind. While a request runs with them, each pair is written only when its
// length is exactly what its token's class and type take on that request;
// values of another numeric kind than the token's are converted. Set for the
// calling thread by the C++ interface and the Python module around one
// request at a time.

#include "ri/ri.h"

namespace quill {

struct GivenValues {
    enum Kind : int { Floats,
                      Integers,
                      Doubles,
                      Strings };
    long long length;  // values (floats, integers, doubles or strings), not elements
    int kind;
};

// The lengths of the request running in this thread, one per pair; null for
// a caller that gives none (the C binding).
inline thread_local const GivenValues *givenValues = nullptr;

}  // namespace quill
