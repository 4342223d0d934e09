// Creating, selecting and ending contexts, and the "rib" option.

#include <cstring>
#include <new>

#include "current_context.h"
#include "param_list.h"
#include "rib_writer.h"

namespace quill {

RenderContext *currentContext = nullptr;

namespace {

// Binary floats for the streams RiBegin opens from now on.
RtInt ribOptionBinary = 0;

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
    currentContext = new (std::nothrow) quill::RibWriter(name, "binary", &quill::ribOptionBinary, RI_NULL);
}

RtVoid RiEnd(void) {
    if (currentContext == nullptr)
        RiErrorPrint(RIE_NESTING, RIE_SEVERE, const_cast<char *>("RiEnd called at inappropriate level"));
    delete currentContext;
    currentContext = nullptr;
}

RtContextHandle RiGetContext(void) { return currentContext; }

RtVoid RiContext(RtContextHandle handle) { currentContext = static_cast<quill::RenderContext *>(handle); }

RtContextHandle RiCreateContext(RtToken name) {
    return static_cast<quill::RenderContext *>(new (std::nothrow) quill::RibWriter(name, RI_NULL));
}

RtVoid RiOption(RtToken name, ...) {
    QUILL_COLLECT_PAIRS(pairs, name);
    quill::option("RiOption", name, pairs.n, pairs.tokens, pairs.values);
}

RtVoid RiOptionV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    quill::option("RiOptionV", name, n, tokens, values);
}
