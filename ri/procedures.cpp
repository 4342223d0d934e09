// The RI procedures: each forwards its call to the current context, the list
// forms after gathering their pairs. Without a context they report
// "RiBegin not called" with their own name, which ends the program.

#include <cstdarg>

#include "context_declarations.h"
#include "current_context.h"
#include "param_list.h"

using quill::contextFor;
using quill::RenderContext;

#define RI_OP(Name, Params, Args)                                                \
    extern "C" RtVoid Ri##Name Params {                                          \
        if (RenderContext *context = contextFor("Ri" #Name)) context->Name Args; \
    }
#define RI_PARAM_OP(Name, Params, Args, Last)                                                           \
    extern "C" RtVoid Ri##Name(QUILL_UNPACK Params, ...) {                                              \
        RenderContext *context = contextFor("Ri" #Name);                                                \
        if (context == nullptr) return;                                                                 \
        QUILL_COLLECT_PAIRS(pairs, Last);                                                               \
        context->Name##V(QUILL_UNPACK Args, pairs.n, pairs.tokens, pairs.values);                       \
    }                                                                                                   \
    extern "C" RtVoid Ri##Name##V(QUILL_UNPACK Params, RtInt n, RtToken tokens[], RtPointer values[]) { \
        if (RenderContext *context = contextFor("Ri" #Name "V"))                                        \
            context->Name##V(QUILL_UNPACK Args, n, tokens, values);                                     \
    }
#include "requests.def"

// ---- Procedures written by hand: results, other variable arguments ------------

// The procedures that return a value report without a name and return null.
RtLightHandle RiLightSource(RtToken name, ...) {
    RenderContext *context = contextFor(nullptr);
    if (context == nullptr) return nullptr;
    QUILL_COLLECT_PAIRS(pairs, name);
    return context->LightSourceV(name, pairs.n, pairs.tokens, pairs.values);
}
RtLightHandle RiLightSourceV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    RenderContext *context = contextFor(nullptr);
    return context != nullptr ? context->LightSourceV(name, n, tokens, values) : nullptr;
}
RtLightHandle RiAreaLightSource(RtToken name, ...) {
    RenderContext *context = contextFor(nullptr);
    if (context == nullptr) return nullptr;
    QUILL_COLLECT_PAIRS(pairs, name);
    return context->AreaLightSourceV(name, pairs.n, pairs.tokens, pairs.values);
}
RtLightHandle RiAreaLightSourceV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    RenderContext *context = contextFor(nullptr);
    return context != nullptr ? context->AreaLightSourceV(name, n, tokens, values) : nullptr;
}
RtObjectHandle RiObjectBegin(void) {
    RenderContext *context = contextFor(nullptr);
    return context != nullptr ? context->ObjectBegin() : nullptr;
}
// A declaration is also kept for the contexts this thread creates later.
RtToken RiDeclare(RtString name, RtString declaration) {
    RenderContext *context = contextFor(nullptr);
    if (context == nullptr) return nullptr;
    RtToken token = context->Declare(name, declaration);
    quill::rememberDeclaration(token, declaration);
    return token;
}

RtPoint *RiTransformPoints(RtToken fromspace, RtToken tospace, RtInt n, RtPoint points[]) {
    RenderContext *context = contextFor("RiTransformPoints");
    return context != nullptr ? context->TransformPoints(fromspace, tospace, n, points) : nullptr;
}

RtVoid RiMotionBegin(RtInt n, ...) {
    RenderContext *context = contextFor("RiMotionBegin");
    if (context == nullptr) return;
    va_list times;
    va_start(times, n);
    quill::forwardMotionTimes(*context, n, times);
    va_end(times);
}

RtVoid RiArchiveRecord(RtToken type, char *format, ...) {
    RenderContext *context = contextFor("RiArchiveRecord");
    if (context == nullptr) return;
    va_list args;
    va_start(args, format);
    context->VArchiveRecord(type, format, args);
    va_end(args);
}
RtVoid RiVArchiveRecord(RtToken type, char *format, va_list args) {
    if (RenderContext *context = contextFor("RiVArchiveRecord")) context->VArchiveRecord(type, format, args);
}
