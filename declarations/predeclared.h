#pragma once
// The tokens every writer knows from the start.

#include "render_context.h"

namespace quill {

// While nonzero, the Declare request writes its "Declare" line. Defined by the writer.
extern int echoDeclarations;

// Declares the standard and renderer tokens through `context.Declare`, with
// the echo held off, and points the binding's token variables at the interned
// names. Run at every writer construction; a later run resets the same records.
void predeclareTokens(RenderContext &context);

}  // namespace quill
