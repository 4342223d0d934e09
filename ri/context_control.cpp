// Creating, selecting and ending contexts, and the "rib" option.

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "current_context.h"
#include "param_list.h"
#include "rib_writer.h"

namespace quill {

RenderContext *currentContext = nullptr;

namespace {

// Binary floats and compression for the streams RiBegin opens from now on.
RtInt ribOptionBinary = 0;
RtString ribOptionCompression = const_cast<RtString>("none");

// Contexts created and not yet ended: a handle of one that RiEnd destroyed
// must never be used again.
std::vector<RenderContext *> &liveContexts() {
    static std::vector<RenderContext *> contexts;
    return contexts;
}

RenderContext *created(RenderContext *context) {
    if (context != nullptr) liveContexts().push_back(context);
    return context;
}

bool isLive(RenderContext *context) {
    const auto &contexts = liveContexts();
    return std::find(contexts.begin(), contexts.end(), context) != contexts.end();
}

bool isRibOption(RtToken name) {
    return name != nullptr && (std::strcmp(name, "rib") == 0 || std::strcmp(name, "RIB") == 0);
}

void applyRibOption(RtInt n, RtToken tokens[], RtPointer values[]) {
    for (RtInt i = 0; i < n; ++i) {
        if (tokens[i] == nullptr || values[i] == nullptr) continue;
        if (std::strcmp(tokens[i], "format") == 0) {
            const char *format = *static_cast<RtString *>(values[i]);
            ribOptionBinary = format != nullptr && std::strcmp(format, "binary") == 0;
        } else if (std::strcmp(tokens[i], "binary") == 0) {
            ribOptionBinary = *static_cast<RtInt *>(values[i]);
        } else if (std::strcmp(tokens[i], "compression") == 0) {
            const char *compression = *static_cast<RtString *>(values[i]);
            const bool gzip = compression != nullptr && std::strcmp(compression, "gzip") == 0;
            ribOptionCompression = const_cast<RtString>(gzip ? "gzip" : "none");
        }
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
    currentContext = quill::created(new (std::nothrow) quill::RibWriter(name, "binary", &quill::ribOptionBinary, "compression", &quill::ribOptionCompression, RI_NULL));
}

RtVoid RiEnd(void) {
    if (currentContext == nullptr)
        RiErrorPrint(RIE_NESTING, RIE_SEVERE, const_cast<char *>("RiEnd called at inappropriate level"));
    auto &contexts = quill::liveContexts();
    contexts.erase(std::remove(contexts.begin(), contexts.end(), currentContext), contexts.end());
    delete currentContext;
    currentContext = nullptr;
}

RtContextHandle RiGetContext(void) { return currentContext; }

RtVoid RiContext(RtContextHandle handle) {
    auto *context = static_cast<quill::RenderContext *>(handle);
    if (context != nullptr && !quill::isLive(context)) {
        // A context that has ended: nothing may be written through it.
        RiErrorPrint(RIE_BADHANDLE, RIE_ERROR, const_cast<char *>("RiContext: the context of this handle has ended"));
        context = nullptr;
    }
    currentContext = context;
}

RtContextHandle RiCreateContext(RtToken name) {
    return quill::created(new (std::nothrow) quill::RibWriter(name, RI_NULL));
}

RtVoid RiOption(RtToken name, ...) {
    QUILL_COLLECT_PAIRS(pairs, name);
    quill::option("RiOption", name, pairs.n, pairs.tokens, pairs.values);
}

RtVoid RiOptionV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    quill::option("RiOptionV", name, n, tokens, values);
}
