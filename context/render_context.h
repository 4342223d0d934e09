#pragma once
// The interface through which the RI procedures reach a renderer: one virtual
// operation per request, in the order of requests.def. A context is used from
// one thread at a time; context control creates it and RiEnd destroys it.

#include <cstdarg>

#include "ri/ri.h"

namespace quill {

#define QUILL_UNPACK(...) __VA_ARGS__

class RenderContext {
public:
    virtual ~RenderContext() = default;

#define RI_OP(Name, Params, Args) virtual RtVoid Name Params = 0;
#define RI_PARAM_OP(Name, Params, Args, Last)      \
    virtual RtVoid Name(QUILL_UNPACK Params, ...); \
    virtual RtVoid Name##V(QUILL_UNPACK Params, RtInt n, RtToken tokens[], RtPointer values[]) = 0;
#define RI_PARAM_OP_VECTOR_FIRST(Name, Params, Args, Last)                                          \
    virtual RtVoid Name##V(QUILL_UNPACK Params, RtInt n, RtToken tokens[], RtPointer values[]) = 0; \
    virtual RtVoid Name(QUILL_UNPACK Params, ...);
#define RI_CUSTOM_OP(Result, Name, Params) virtual Result Name Params = 0;
#define RI_CUSTOM_PARAM_OP(Result, Name, Params, Args, Last) \
    virtual Result Name(QUILL_UNPACK Params, ...);           \
    virtual Result Name##V(QUILL_UNPACK Params, RtInt n, RtToken tokens[], RtPointer values[]) = 0;
#define RI_VARARGS_OP(Result, Name, Params) virtual Result Name Params;
#include "context/requests.def"
};

// Converts n times given as variable arguments (doubles) and calls MotionBeginV.
void forwardMotionTimes(RenderContext &context, RtInt n, va_list times);

}  // namespace quill
