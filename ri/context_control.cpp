// Creating, selecting and ending contexts, and the "rib" option.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "context/param_list.h"
#include "diagnostics/report.h"
#include "ri/current_context.h"
#include "ri/guarded.h"
#include "ribwriter/counts.h"
#include "ribwriter/rib_writer.h"

namespace quill {

RenderContext *currentContext = nullptr;

namespace {

// The "rib" option, for the streams RiBegin opens from now on.
StreamSettings ribOption;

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

// Opens the destination `name` chooses and a writer onto it. A destination
// that cannot be opened ends the program with status 1; a writer that cannot
// be allocated is reported, and no context is made.
RenderContext *openWriter(const char *procedure, RtToken name, const StreamSettings &settings) {
    Destination destination = openDestination(name);
    if (destination.file == nullptr) {
        if (destination.sink == RibStream::Sink::Pipe)
            reportf("Error opening pipe to %s\n", destination.description);
        else
            reportf("Error making RIB file: bad filename\n");
        std::exit(1);
    }
    auto *writer = new (std::nothrow) RibWriter(destination, settings);
    if (writer == nullptr) {
        closeUnused(destination);
        char message[80];
        std::snprintf(message, sizeof message, "%s: no memory for the RIB writer", procedure);
        reportError(RIE_NOMEM, RIE_ERROR, message);
    }
    return created(writer);
}

// The "rib" option is kept here for the streams to come, whether or not a
// context is current; every other option goes to the current context.
void option(const char *procedure, RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    if (StreamSettings::isRibOption(name)) {
        if (pairArraysPresent(n, tokens, values)) ribOption.apply(n, tokens, values);
        return;
    }
    if (RenderContext *context = contextFor(procedure)) context->OptionV(name, n, tokens, values);
}

}  // namespace

RenderContext *contextFor(const char *procedure) {
    if (currentContext == nullptr) {
        reportError(RIE_NOTSTARTED, RIE_SEVERE, procedure);
        return nullptr;
    }
    return currentContext;
}

}  // namespace quill

using quill::currentContext;
using quill::guarded;

RtVoid RiBegin(RtToken name) {
    guarded("RiBegin", [&] { currentContext = quill::openWriter("RiBegin", name, quill::ribOption); });
}

RtVoid RiEnd(void) {
    guarded("RiEnd", [] {
        if (currentContext == nullptr)
            quill::reportError(RIE_NESTING, RIE_SEVERE, "RiEnd called at inappropriate level");
        auto &contexts = quill::liveContexts();
        contexts.erase(std::remove_if(contexts.begin(), contexts.end(),
                                      [](const quill::LiveContext &live) { return live.context == currentContext; }),
                       contexts.end());
        delete currentContext;
        currentContext = nullptr;
    });
}

RtContextHandle RiGetContext(void) { return quill::handleOf(currentContext); }

RtVoid RiContext(RtContextHandle handle) {
    guarded("RiContext", [&] {
        quill::RenderContext *context = nullptr;
        for (const quill::LiveContext &live : quill::liveContexts())
            if (live.handle == handle) context = live.context;
        if (handle != nullptr && context == nullptr) {
            // A context that has ended: nothing may be written through it.
            quill::reportError(RIE_BADHANDLE, RIE_ERROR, "RiContext: the context of this handle has ended");
        }
        currentContext = context;
    });
}

RtContextHandle RiCreateContext(RtToken name) {
    // Always text: the "rib" option is for the streams RiBegin opens.
    return guarded("RiCreateContext", [&]() -> RtContextHandle {
        return quill::handleOf(quill::openWriter("RiCreateContext", name, quill::StreamSettings()));
    });
}

RtVoid RiOption(RtToken name, ...) {
    QUILL_COLLECT_PAIRS(pairs, name);
    guarded("RiOption", [&] { quill::option("RiOption", name, pairs.n, pairs.tokens, pairs.values); });
}

RtVoid RiOptionV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    guarded("RiOptionV", [&] { quill::option("RiOptionV", name, n, tokens, values); });
}
