#pragma once
// Where a stream goes, chosen by the name given to RiBegin: null for standard
// output; "lumatrace", "previa", "prman" or "|command" for a pipe into that
// command; anything else for a file, created or truncated.

#include <cstdio>

#include "ri.h"
#include "rib_stream.h"

namespace quill {

struct Destination {
    FILE *file = nullptr;  // null when it could not be opened
    RibStream::Sink sink = RibStream::Sink::StandardOutput;
    // The file name or the command (interned); null for standard output.
    const char *description = nullptr;
};

// Opens the destination `name` chooses. Deciding what a failure means is the
// caller's: the result then has a null file, and its sink and description say
// what could not be opened.
Destination openDestination(RtToken name);

// Closes a destination that no stream took over.
void closeUnused(Destination &destination);

}  // namespace quill
