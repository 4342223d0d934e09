// The writer's life: settings, destination, header and teardown, and the
// frame and world blocks.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "param_list.h"
#include "predeclared.h"
#include "rib_writer.h"
#include "token_dictionary.h"

namespace quill {

int echoDeclarations = 0;

namespace {

bool isRendererCommand(const char *name) {
    return std::strcmp(name, "lumatrace") == 0 || std::strcmp(name, "previa") == 0 ||
           std::strcmp(name, "prman") == 0;
}

}  // namespace

RibWriter::RibWriter(RtToken name, ...) {
    QUILL_COLLECT_PAIRS(settings, name);
    RibStream::Compression gzip = RibStream::Compression::None;
    for (int i = 0; i < settings.n; ++i) {
        const char *token = settings.tokens[i];
        if (std::strcmp(token, "format") == 0) {
            const char *format = *static_cast<RtString *>(settings.values[i]);
            binary = format != nullptr && std::strcmp(format, "binary") == 0;
        } else if (std::strcmp(token, "binary") == 0) {
            binary = *static_cast<RtInt *>(settings.values[i]);
        } else if (std::strcmp(token, "compression") == 0) {
            const char *compression = *static_cast<RtString *>(settings.values[i]);
            if (compression != nullptr && std::strcmp(compression, "gzip") == 0) gzip = RibStream::Compression::Gzip;
        }
        // "gzip" is accepted and ignored.
    }
    echoDeclarations = 1;
    if (name != nullptr) destinationName = intern(name);

    if (name == nullptr) {
        stream.attach(stdout, RibStream::Sink::StandardOutput, nullptr, gzip);
    } else if (isRendererCommand(name) || name[0] == '|') {
        if (name[0] == '|') ++destinationName;
        // POSIX pipes carry bytes unchanged, and glibc refuses the mode "wb".
        FILE *pipe = popen(destinationName, "w");
        if (pipe == nullptr) {
            std::fprintf(stderr, "Error opening pipe to %s\n", destinationName);
            std::exit(1);
        }
        isPipe = 1;
        stream.attach(pipe, RibStream::Sink::Pipe, destinationName, gzip);
    } else {
        FILE *file = std::fopen(name, "wb");
        if (file == nullptr) {
            std::fprintf(stderr, "Error making RIB file: bad filename\n");
            std::exit(1);
        }
        stream.attach(file, RibStream::Sink::File, destinationName, gzip);
    }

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
