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

#include "context_declarations.h"
#include "current_context.h"
#include "param_list.h"
#include "report.h"
#include "rib_writer.h"

namespace quill {

namespace {

// Guards the live contexts, the serial numbers, the process's choice and the
// "rib" option.
std::mutex controlMutex;

// The "rib" option, for the streams RiBegin opens from now on.
StreamSettings ribOption;

// A context created and not yet ended. The serial number tells a context from
// a later one that happens to get the same address.
struct LiveContext {
    RenderContext *context;
    std::uint64_t serial;
};
std::vector<LiveContext> &liveContexts() {
    static std::vector<LiveContext> contexts;
    return contexts;
}
std::uint64_t lastSerial = 0;

// Changed with the lock held; read by every request.
std::atomic<std::uint64_t> contextsEnded{0};
std::atomic<RenderContext *> processChoice{nullptr};

struct ThreadChoice {
    RenderContext *context = nullptr;
    std::uint64_t serial = 0;
    // contextsEnded when the context was last known to live; a value the count
    // never reaches while the thread has not chosen.
    std::uint64_t endsSeen = UINT64_MAX;
    bool chosen = false;
};
thread_local ThreadChoice threadChoice;

// The serial number of a live context; 0 for one that has ended (or never was).
std::uint64_t serialOf(RenderContext *context) {
    for (const LiveContext &live : liveContexts())
        if (live.context == context) return live.serial;
    return 0;
}

// Makes `context` (live, or null) the calling thread's choice and the
// process's most recent one. The lock is held.
void choose(RenderContext *context, std::uint64_t serial) {
    threadChoice = {context, serial, contextsEnded.load(std::memory_order_relaxed), true};
    processChoice.store(context, std::memory_order_release);
}

// The thread has not chosen, or some context has ended since it last looked:
// if that was this thread's, none is current any more.
__attribute__((noinline)) RenderContext *recheck(ThreadChoice &choice) {
    if (!choice.chosen) return processChoice.load(std::memory_order_acquire);
    const std::lock_guard<std::mutex> lock(controlMutex);
    if (choice.context != nullptr && serialOf(choice.context) != choice.serial) {
        choice.context = nullptr;
        choice.serial = 0;
    }
    choice.endsSeen = contextsEnded.load(std::memory_order_relaxed);
    return choice.context;
}

RenderContext *currentContext() {
    ThreadChoice &choice = threadChoice;
    if (choice.endsSeen == contextsEnded.load(std::memory_order_acquire)) return choice.context;
    return recheck(choice);
}

// Opens the destination `name` chooses and a writer onto it, which starts
// with the declarations this thread has made. A destination that cannot be
// opened ends the program with status 1; a writer that cannot be allocated
// is reported, and no context is made. The new context is live, and current
// when `makeCurrent`.
RenderContext *openWriter(const char *procedure, RtToken name, const StreamSettings &settings,
                          bool makeCurrent) {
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
    } else {
        // Right after the header, so that the stream reads on its own.
        for (const RememberedDeclaration &inherited : rememberedDeclarations())
            writer->Declare(const_cast<RtString>(inherited.name), const_cast<RtString>(inherited.declaration.c_str()));
    }
    const std::lock_guard<std::mutex> lock(controlMutex);
    if (writer != nullptr) liveContexts().push_back({writer, ++lastSerial});
    if (makeCurrent) choose(writer, writer != nullptr ? lastSerial : 0);
    return writer;
}

StreamSettings ribOptionNow() {
    const std::lock_guard<std::mutex> lock(controlMutex);
    return ribOption;
}

// The "rib" option is kept here for the streams to come, whether or not a
// context is current; every other option goes to the current context.
void option(const char *procedure, RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    if (StreamSettings::isRibOption(name)) {
        const std::lock_guard<std::mutex> lock(controlMutex);
        ribOption.apply(n, tokens, values);
        return;
    }
    if (RenderContext *context = contextFor(procedure)) context->OptionV(name, n, tokens, values);
}

}  // namespace

RenderContext *contextFor(const char *procedure) {
    RenderContext *context = currentContext();
    if (context == nullptr) reportError(RIE_NOTSTARTED, RIE_SEVERE, procedure);
    return context;
}

}  // namespace quill

RtVoid RiBegin(RtToken name) { quill::openWriter("RiBegin", name, quill::ribOptionNow(), true); }

RtVoid RiEnd(void) {
    using namespace quill;
    RenderContext *context = currentContext();
    if (context == nullptr) reportError(RIE_NESTING, RIE_SEVERE, "RiEnd called at inappropriate level");
    {
        const std::lock_guard<std::mutex> lock(controlMutex);
        auto &contexts = liveContexts();
        contexts.erase(std::remove_if(contexts.begin(), contexts.end(),
                                      [&](const LiveContext &live) { return live.context == context; }),
                       contexts.end());
        contextsEnded.fetch_add(1, std::memory_order_release);
        choose(nullptr, 0);
    }
    // Outside the lock: closing a pipe waits for its command.
    delete context;
}

RtContextHandle RiGetContext(void) { return quill::currentContext(); }

RtVoid RiContext(RtContextHandle handle) {
    using namespace quill;
    auto *context = static_cast<RenderContext *>(handle);
    bool ended = false;
    {
        const std::lock_guard<std::mutex> lock(controlMutex);
        const std::uint64_t serial = context != nullptr ? serialOf(context) : 0;
        // A context that has ended: nothing may be written through it.
        ended = context != nullptr && serial == 0;
        choose(ended ? nullptr : context, serial);
    }
    if (ended) reportError(RIE_BADHANDLE, RIE_ERROR, "RiContext: the context of this handle has ended");
}

RtContextHandle RiCreateContext(RtToken name) {
    // Always text: the "rib" option is for the streams RiBegin opens.
    return quill::openWriter("RiCreateContext", name, quill::StreamSettings(), false);
}

RtVoid RiOption(RtToken name, ...) {
    QUILL_COLLECT_PAIRS(pairs, name);
    quill::option("RiOption", name, pairs.n, pairs.tokens, pairs.values);
}

RtVoid RiOptionV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    quill::option("RiOptionV", name, n, tokens, values);
}
