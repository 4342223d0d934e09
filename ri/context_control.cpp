// Creating, selecting and ending contexts, and the "rib" option.
//
// Each thread has its own current context. A thread that has never chosen one
// (with RiBegin, RiContext or RiEnd) uses the process's most recent choice.
// A request finds its context in a thread-local record; the only shared thing
// it reads is the count of contexts ended, which tells it when to make sure,
// under the lock, that its context has not been ended by another thread.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "context/param_list.h"
#include "declarations/context_declarations.h"
#include "diagnostics/report.h"
#include "ri/current_context.h"
#include "ri/guarded.h"
#include "ri/quill/ri.hpp"
#include "ribwriter/counts.h"
#include "ribwriter/rib_writer.h"

namespace quill {

namespace {

// Guards the live contexts, the handles given, the process's choice and the
// "rib" option.
std::mutex controlMutex;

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

// The live context of `handle`, or null. The lock is held.
RenderContext *contextOf(RtContextHandle handle) {
    if (handle == nullptr) return nullptr;
    for (const LiveContext &live : liveContexts())
        if (live.handle == handle) return live.context;
    return nullptr;
}

// The handle of a live context, or null. The lock is held.
RtContextHandle handleOf(RenderContext *context) {
    if (context == nullptr) return nullptr;
    for (const LiveContext &live : liveContexts())
        if (live.context == context) return live.handle;
    return nullptr;
}

// Changed with the lock held; read by every request.
std::atomic<std::uint64_t> contextsEnded{0};
std::atomic<RenderContext *> processChoice{nullptr};

struct ThreadChoice {
    RenderContext *context = nullptr;
    RtContextHandle handle = nullptr;
    // contextsEnded when the context was last known to live; a value the count
    // never reaches while the thread has not chosen.
    std::uint64_t endsSeen = UINT64_MAX;
    bool chosen = false;
};
// Read by every request; initial-exec, as the Python module is a shared
// object that would otherwise call to find it.
thread_local ThreadChoice threadChoice __attribute__((tls_model("initial-exec")));

// Makes the live context of `handle` (or none, for null) the calling thread's
// choice and the process's most recent one. The lock is held.
void choose(RtContextHandle handle) {
    RenderContext *context = contextOf(handle);
    threadChoice = {context, context != nullptr ? handle : nullptr, contextsEnded.load(std::memory_order_relaxed),
                    true};
    processChoice.store(context, std::memory_order_release);
    QuillContextChanges.fetch_add(1, std::memory_order_release);
}

// The thread has not chosen, or some context has ended since it last looked:
// if that was this thread's, none is current any more.
__attribute__((noinline)) RenderContext *recheck(ThreadChoice &choice) {
    if (!choice.chosen) return processChoice.load(std::memory_order_acquire);
    const std::lock_guard<std::mutex> lock(controlMutex);
    if (choice.context != nullptr && contextOf(choice.handle) != choice.context) {
        choice.context = nullptr;
        choice.handle = nullptr;
    }
    choice.endsSeen = contextsEnded.load(std::memory_order_relaxed);
    return choice.context;
}

// Opens the destination `name` chooses and a writer onto it, which starts
// with the declarations this thread has made. A destination that cannot be
// opened ends the program with status 1, or when not `exitOnFailure` is
// reported and makes no context; a writer that cannot be allocated
// is reported, and no context is made. The new context is live, and current
// when `makeCurrent`; the result is its handle.
RtContextHandle openWriter(const char *procedure, RtToken name, const StreamSettings &settings,
                           bool makeCurrent, bool exitOnFailure = true) {
    Destination destination = openDestination(name, settings.renderer);
    if (destination.file == nullptr) {
        // Severe where it ends the program.
        const RtInt severity = exitOnFailure ? RIE_SEVERE : RIE_ERROR;
        if (destination.sink == RibStream::Sink::Pipe)
            reportLine(RIE_SYSTEM, severity, procedure, "Error opening pipe to %s\n", destination.description);
        else
            reportLine(RIE_BADFILE, severity, procedure, "Error making RIB file: bad filename\n");
        if (exitOnFailure) std::exit(1);
        return nullptr;
    }
    auto *writer = new (std::nothrow) RibWriter(destination, settings);
    if (writer == nullptr) {
        closeUnused(destination);
        char message[80];
        std::snprintf(message, sizeof message, "%s: no memory for the RIB writer", procedure);
        reportError(RIE_NOMEM, RIE_ERROR, procedure, message);
    } else {
        // Right after the header, so that the stream reads on its own.
        for (const RememberedDeclaration &inherited : rememberedDeclarations())
            writer->Declare(const_cast<RtString>(inherited.name), const_cast<RtString>(inherited.declaration.c_str()));
    }
    const std::lock_guard<std::mutex> lock(controlMutex);
    RtContextHandle handle = nullptr;
    if (writer != nullptr) {
        handle = reinterpret_cast<RtContextHandle>(++handlesGiven);
        liveContexts().push_back({handle, writer});
    }
    if (makeCurrent) choose(handle);
    return handle;
}

// The "rib" option is kept here for the streams to come, whether or not a
// context is current; every other option goes to the current context.
void option(const char *procedure, RtToken name, RtInt n, RtToken tokens[], RtPointer values[], const Lengths *lengths) {
    if (StreamSettings::isRibOption(name)) {
        const CheckedReports checkedReports(lengths);
        if (!pairArraysPresent(n, tokens, values)) return;
        const std::lock_guard<std::mutex> lock(controlMutex);
        // A call that only checks itself hears what the option would report,
        // and the option stays as it was.
        if (onlyChecks(lengths)) {
            StreamSettings trial = ribOption;
            trial.apply(n, tokens, values);
            return;
        }
        ribOption.apply(n, tokens, values);
        return;
    }
    if (RenderContext *context = contextFor(procedure)) context->OptionV(name, n, tokens, values, lengths);
}

}  // namespace

RtContextHandle beginWithSettings(RtToken name, const StreamSettings &settings) {
    return guarded("RiBegin", [&] { return openWriter("RiBegin", name, settings, true, false); });
}

StreamSettings ribOptionNow() {
    const std::lock_guard<std::mutex> lock(controlMutex);
    return ribOption;
}

RenderContext *currentContext() {
    ThreadChoice &choice = threadChoice;
    if (choice.endsSeen == contextsEnded.load(std::memory_order_acquire)) return choice.context;
    return recheck(choice);
}

RtContextHandle beginStream(RtToken name, const StreamSettings &settings) {
    return openWriter("RiBegin", name, settings.overEnvironment(), true);
}

std::atomic<unsigned long> QuillContextChanges{0};

// Here rather than with the rest of the C++ interface's side, so that the
// check of the thread's choice costs no call of its own.
RtInt QuillUse(RtContextHandle context) {
    if (context == nullptr) {
        // Ended or moved from: never the C binding's current context instead.
        reportLine(RIE_NOTSTARTED, RIE_ERROR, nullptr, "quill: the stream has ended; request left out\n");
        return 0;
    }
    const ThreadChoice &choice = threadChoice;
    if (!choice.chosen || choice.handle != context || choice.endsSeen != contextsEnded.load(std::memory_order_acquire))
        RiContext(context);
    return 1;
}

RenderContext *contextFor(const char *procedure) {
    RenderContext *context = currentContext();
    if (context == nullptr) reportError(RIE_NOTSTARTED, RIE_SEVERE, procedure, procedure);
    return context;
}

}  // namespace quill

using quill::guarded;

RtVoid RiBegin(RtToken name) {
    guarded("RiBegin", [&] { quill::openWriter("RiBegin", name, quill::ribOptionNow().overEnvironment(), true); });
}

RtVoid RiEnd(void) {
    guarded("RiEnd", [] {
        using namespace quill;
        RenderContext *context = currentContext();
        if (context == nullptr) reportError(RIE_NESTING, RIE_SEVERE, "RiEnd", "RiEnd called at inappropriate level");
        {
            const std::lock_guard<std::mutex> lock(controlMutex);
            auto &contexts = liveContexts();
            contexts.erase(std::remove_if(contexts.begin(), contexts.end(),
                                          [&](const LiveContext &live) { return live.context == context; }),
                           contexts.end());
            contextsEnded.fetch_add(1, std::memory_order_release);
            choose(nullptr);
        }
        // Outside the lock: closing a pipe waits for its command.
        delete context;
    });
}

RtContextHandle RiGetContext(void) {
    quill::RenderContext *context = quill::currentContext();
    const std::lock_guard<std::mutex> lock(quill::controlMutex);
    return quill::handleOf(context);
}

RtVoid RiContext(RtContextHandle handle) {
    guarded("RiContext", [&] {
        using namespace quill;
        bool ended = false;
        {
            const std::lock_guard<std::mutex> lock(controlMutex);
            // A context that has ended: nothing may be written through it.
            ended = handle != nullptr && contextOf(handle) == nullptr;
            choose(handle);
        }
        if (ended) reportError(RIE_BADHANDLE, RIE_ERROR, "RiContext", "RiContext: the context of this handle has ended");
    });
}

RtContextHandle RiCreateContext(RtToken name) {
    // Always text: the "rib" option is for the streams RiBegin opens.
    return guarded("RiCreateContext", [&]() -> RtContextHandle {
        return quill::openWriter("RiCreateContext", name, quill::StreamSettings(), false);
    });
}

RtVoid RiOption(RtToken name, ...) {
    QUILL_COLLECT_PAIRS(pairs, name);
    guarded("RiOption", [&] { quill::option("RiOption", name, pairs.n, pairs.tokens, pairs.values, nullptr); });
}

RtVoid RiOptionV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    guarded("RiOptionV", [&] { quill::option("RiOptionV", name, n, tokens, values, nullptr); });
}

RtVoid QuillOptionV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[], const quill::Lengths *lengths) {
    guarded("RiOptionV", [&] { quill::option("RiOptionV", name, n, tokens, values, lengths); });
}
