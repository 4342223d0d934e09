// The writer's life: header, predeclared tokens and teardown, and the frame
// and world blocks.

#include "predeclared.h"
#include "rib_writer.h"

namespace quill {

int echoDeclarations = 0;

RibWriter::RibWriter(const Destination &destination, const StreamSettings &settings)
    : settings_(settings), floatText_(&floatText(settings.precision)) {
    echoDeclarations = 1;
    stream.attach(destination.file, destination.sink, destination.description);
    print("##RenderMan RIB-Structure 1.0\n");
    print("version 3.03\n");
    predeclareTokens(*this);
}

RibWriter::~RibWriter() {
    // Blocks the caller left open stay open: the stream ends as it was written.
    newline();
    stream.close();
}

RtVoid RibWriter::FrameBegin(RtInt frame) { print("FrameBegin %d\n", frame); }
RtVoid RibWriter::FrameEnd() { print("FrameEnd\n"); }
RtVoid RibWriter::WorldBegin() { print("WorldBegin\n"); }
RtVoid RibWriter::WorldEnd() {
    print("WorldEnd\n");
    stream.flush();
}

}  // namespace quill
