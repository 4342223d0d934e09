// The RI procedures: each forwards its call to the current context, the list
// forms after gathering their pairs, all inside the guard. Without a context
// they report "RiBegin not called" with their own name, which ends the program.

#include <cstdarg>

#include "context/param_list.h"
#include "declarations/context_declarations.h"
#include "ri/current_context.h"
#include "ri/guarded.h"

namespace {

using quill::RenderContext;

// The procedures that return a handle or token report a missing context
// without their name.
enum class Report { Named,
                    Unnamed };

// Runs `request` on the current context inside the guard; without a context
// it returns nothing, or null.
template <typename Request>
auto forward(const char *procedure, Request request, Report report = Report::Named) {
    return quill::guarded(procedure, [&] {
        RenderContext *context = quill::contextFor(report == Report::Named ? procedure : nullptr);
        using Result = decltype(request(*context));
        return context != nullptr ? request(*context) : Result();
    });
}

// As forward, with the (token, value) pairs that follow in `args` gathered
// once there is a context to take them.
template <typename Request>
auto forwardPairs(const char *procedure, va_list &args, Request request, Report report = Report::Named) {
    return forward(
        procedure, [&](RenderContext &context) {
            quill::ParamList pairs;
            pairs.collect(args);
            return request(context, pairs);
        },
        report);
}

}  // namespace

#define RI_OP(Name, Params, Args)                                                \
    extern "C" RtVoid Ri##Name Params {                                          \
        forward("Ri" #Name, [&](RenderContext &context) { context.Name Args; }); \
    }
#define RI_PARAM_OP(Name, Params, Args, Last)                                                                            \
    extern "C" RtVoid Ri##Name(QUILL_UNPACK Params, ...) {                                                               \
        va_list args;                                                                                                    \
        va_start(args, Last);                                                                                            \
        forwardPairs("Ri" #Name, args, [&](RenderContext &context, quill::ParamList &pairs) {                            \
            context.Name##V(QUILL_UNPACK Args, pairs.n, pairs.tokens, pairs.values);                                     \
        });                                                                                                              \
        va_end(args);                                                                                                    \
    }                                                                                                                    \
    extern "C" RtVoid Ri##Name##V(QUILL_UNPACK Params, RtInt n, RtToken tokens[], RtPointer values[]) {                  \
        forward("Ri" #Name "V", [&](RenderContext &context) { context.Name##V(QUILL_UNPACK Args, n, tokens, values); }); \
    }
#include "context/requests.def"

// ---- Procedures written by hand: results, other variable arguments ------------

// The light sources return their handle.
#define QUILL_LIGHT_PROCEDURES(Name)                                                                                            \
    RtLightHandle Ri##Name(RtToken name, ...) {                                                                                 \
        va_list args;                                                                                                           \
        va_start(args, name);                                                                                                   \
        RtLightHandle light = forwardPairs(                                                                                     \
            "Ri" #Name, args, [&](RenderContext &context, quill::ParamList &pairs) {                                            \
                return context.Name##V(name, pairs.n, pairs.tokens, pairs.values);                                              \
            },                                                                                                                  \
            Report::Unnamed);                                                                                                   \
        va_end(args);                                                                                                           \
        return light;                                                                                                           \
    }                                                                                                                           \
    RtLightHandle Ri##Name##V(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {                                    \
        return forward(                                                                                                         \
            "Ri" #Name "V", [&](RenderContext &context) { return context.Name##V(name, n, tokens, values); }, Report::Unnamed); \
    }
QUILL_LIGHT_PROCEDURES(LightSource)
QUILL_LIGHT_PROCEDURES(AreaLightSource)

RtLightHandle RiLight(RtToken name, RtToken handle, ...) {
    va_list args;
    va_start(args, handle);
    RtLightHandle light = forwardPairs(
        "RiLight", args,
        [&](RenderContext &context, quill::ParamList &pairs) { return context.LightV(name, handle, pairs.n, pairs.tokens, pairs.values); },
        Report::Unnamed);
    va_end(args);
    return light;
}
RtLightHandle RiLightV(RtToken name, RtToken handle, RtInt n, RtToken tokens[], RtPointer values[]) {
    return forward(
        "RiLightV", [&](RenderContext &context) { return context.LightV(name, handle, n, tokens, values); }, Report::Unnamed);
}

RtArchiveHandle RiArchiveBegin(RtToken name, ...) {
    va_list args;
    va_start(args, name);
    RtArchiveHandle archive = forwardPairs(
        "RiArchiveBegin", args,
        [&](RenderContext &context, quill::ParamList &pairs) { return context.ArchiveBeginV(name, pairs.n, pairs.tokens, pairs.values); },
        Report::Unnamed);
    va_end(args);
    return archive;
}
RtArchiveHandle RiArchiveBeginV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    return forward(
        "RiArchiveBeginV", [&](RenderContext &context) { return context.ArchiveBeginV(name, n, tokens, values); }, Report::Unnamed);
}

RtObjectHandle RiObjectBegin(void) {
    return forward(
        "RiObjectBegin", [](RenderContext &context) { return context.ObjectBegin(); }, Report::Unnamed);
}
// A declaration is also kept for the contexts this thread creates later.
RtToken RiDeclare(RtString name, RtString declaration) {
    return forward(
        "RiDeclare",
        [&](RenderContext &context) {
            RtToken token = context.Declare(name, declaration);
            quill::rememberDeclaration(token, declaration);
            return token;
        },
        Report::Unnamed);
}

RtPoint *RiTransformPoints(RtToken fromspace, RtToken tospace, RtInt n, RtPoint points[]) {
    return forward("RiTransformPoints", [&](RenderContext &context) { return context.TransformPoints(fromspace, tospace, n, points); });
}

RtVoid RiMotionBegin(RtInt n, ...) {
    va_list times;
    va_start(times, n);
    forward("RiMotionBegin", [&](RenderContext &context) { quill::forwardMotionTimes(context, n, times); });
    va_end(times);
}

RtVoid RiArchiveRecord(RtToken type, char *format, ...) {
    va_list args;
    va_start(args, format);
    forward("RiArchiveRecord", [&](RenderContext &context) { context.VArchiveRecord(type, format, args); });
    va_end(args);
}
RtVoid RiVArchiveRecord(RtToken type, char *format, va_list args) {
    forward("RiVArchiveRecord", [&](RenderContext &context) { context.VArchiveRecord(type, format, args); });
}
