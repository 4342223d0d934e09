// Creating, selecting and ending contexts, and the "rib" option.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "counts.h"
#include "current_context.h"
#include "param_list.h"
#include "rib_writer.h"

namespace quill {

RenderContext *currentContext = nullptr;

namespace {

// Binary floats for the streams RiBegin opens from now on.
RtInt ribOptionBinary = 0;

// Contexts created and not yet ended, each with its handle. Handles are
// numbers counted up for the life of the process, never addresses: a handle
// of a context that RiEnd destroyed can never select one made later at the
// same address. The list is never destroyed, like the token tables, so that
// the caller's exit handlers may still begin, select and end contexts.
struct LiveContext {
    RtContextHandle handle;
    RenderContext *context;
};

std::vector<LiveContext> &liveContexts() {
    static std::vector<LiveContext> &contexts = *new std::vector<LiveContext>;
    return contexts;
}

std::uintptr_t handlesGiven = 0;

RenderContext *created(RenderContext *context) {
    if (context != nullptr)
        liveContexts().push_back({reinterpret_cast<RtContextHandle>(++handlesGiven), context});
    return context;
}

RtContextHandle handleOf(RenderContext *context) {
    if (context == nullptr) return nullptr;
    for (const LiveContext &live : liveContexts())
        if (live.context == context) return live.handle;
    return nullptr;
}

bool isRibOption(RtToken name) {
    return name != nullptr && (std::strcmp(name, "rib") == 0 || std::strcmp(name, "RIB") == 0);
}

void applyRibOption(RtInt n, RtToken tokens[], RtPointer values[]) {
    if (!pairArraysPresent(n, tokens, values)) return;
    for (RtInt i = 0; i < n; ++i) {
        if (tokens[i] == nullptr || values[i] == nullptr) continue;
        if (std::strcmp(tokens[i], "format") == 0) {
            const char *format = *static_cast<RtString *>(values[i]);
            ribOptionBinary = format != nullptr && std::strcmp(format, "binary") == 0;
        } else if (std::strcmp(tokens[i], "binary") == 0) {
            ribOptionBinary = *static_cast<RtInt *>(values[i]);
        }
        // "compression" is accepted; output is never compressed.
    }
}

// The "rib" option is kept here for the streams to come, whether or not a
// context is current; every other option goes to the current context.
void option(const char *procedure, RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    if (isRibOption(name)) {
        applyRibOption(n, tokens, values);
        return;
    }
    if (RenderContext *context = contextFor(procedure)) context->OptionV(name, n, tokens, values);
}

}  // namespace

RenderContext *contextFor(const char *procedure) {
    if (currentContext == nullptr) {
        RiErrorPrint(RIE_NOTSTARTED, RIE_SEVERE, const_cast<char *>(procedure));
        return nullptr;
    }
    return currentContext;
}

}  // namespace quill

using quill::currentContext;

RtVoid RiBegin(RtToken name) {
    currentContext = quill::created(new (std::nothrow) quill::RibWriter(name, "binary", &quill::ribOptionBinary, RI_NULL));
}

RtVoid RiEnd(void) {
    if (currentContext == nullptr)
        RiErrorPrint(RIE_NESTING, RIE_SEVERE, const_cast<char *>("RiEnd called at inappropriate level"));
    auto &contexts = quill::liveContexts();
    contexts.erase(std::remove_if(contexts.begin(), contexts.end(),
                                  [](const quill::LiveContext &live) { return live.context == currentContext; }),
                   contexts.end());
    delete currentContext;
    currentContext = nullptr;
}

RtContextHandle RiGetContext(void) { return quill::handleOf(currentContext); }

RtVoid RiContext(RtContextHandle handle) {
    quill::RenderContext *context = nullptr;
    for (const quill::LiveContext &live : quill::liveContexts())
        if (live.handle == handle) context = live.context;
    if (handle != nullptr && context == nullptr) {
        // A context that has ended: nothing may be written through it.
        RiErrorPrint(RIE_BADHANDLE, RIE_ERROR, const_cast<char *>("RiContext: the context of this handle has ended"));
    }
    currentContext = context;
}

RtContextHandle RiCreateContext(RtToken name) {
    return quill::handleOf(quill::created(new (std::nothrow) quill::RibWriter(name, RI_NULL)));
}

RtVoid RiOption(RtToken name, ...) {
    QUILL_COLLECT_PAIRS(pairs, name);
    quill::option("RiOption", name, pairs.n, pairs.tokens, pairs.values);
}

RtVoid RiOptionV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    quill::option("RiOptionV", name, n, tokens, values);
}
