#pragma once
// The byte stream under a RibWriter: requests are formatted into a buffer of
// its own and handed to the C stream in large blocks. A stream owns its C
// stream unless that is standard output. The list of open streams, drained
// at exit, is process-wide and unlocked: one thread at a time.

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

namespace quill {

class GzipEncoder;

class RibStream {
public:
    static constexpr size_t kCapacity = 1024 * 1024;

    enum class Sink { StandardOutput,
                      File,
                      Pipe };
    enum class Compression { None,
                             Gzip };

    RibStream();
    ~RibStream();
    RibStream(const RibStream &) = delete;
    RibStream &operator=(const RibStream &) = delete;

    // Takes the C stream; `description` names the destination in reports.
    void attach(FILE *file, Sink sink, const char *description,
                Compression compression = Compression::None);
    // Hands over what is buffered, ends a compressed stream, and closes the C
    // stream unless it is standard output. Returns false when the stream
    // failed at any point.
    bool close();

    void put(char c) {
        if (cursor_ == end_) drain();
        *cursor_++ = c;
    }
    void write(const char *text, size_t length) {
        if (length <= static_cast<size_t>(end_ - cursor_)) {
            std::memcpy(cursor_, text, length);
            cursor_ += length;
        } else {
            writeSlow(text, length);
        }
    }
    void write(const char *text) { write(text, std::strlen(text)); }

    // Room for `length` bytes (at most kCapacity) to format into directly;
    // `commit` then says where the formatted text ends.
    char *reserve(size_t length) {
        if (static_cast<size_t>(end_ - cursor_) < length) drain();
        return cursor_;
    }
    void commit(char *end) { cursor_ = end; }

    // A request line is complete: standard output takes it at once, so that it
    // keeps its place among the caller's own writes to standard output.
    // A compressed stream cannot share standard output line by line anyway.
    void lineEnded() {
        if (drainsEachLine_) drain();
    }
    // Whether the last byte written ends a line; so it is before the first.
    bool atLineStart() const { return (cursor_ != buffer_ ? cursor_[-1] : lastHandedOver_) == '\n'; }

    // Hands over the buffer and flushes the C stream; a compressed stream is
    // first made decompressible up to here.
    void flush();

    // Hands over the buffer of every stream this process opened; runs at
    // process exit. A child forked since leaves its parent's streams alone.
    static void drainAll();

private:
    void drain();
    void deliver(const char *data, size_t length);
    void writeSlow(const char *text, size_t length);
    void writeToSink(const char *data, size_t length);
    void reportFailure(int error);

    FILE *file_ = nullptr;
    Sink sink_ = Sink::StandardOutput;
    const char *description_ = "";
    bool failed_ = false;
    bool guardsSigpipe_ = true;
    pid_t opener_ = 0;
    bool drainsEachLine_ = true;
    char lastHandedOver_ = '\n';
    std::unique_ptr<GzipEncoder> gzip_;
    char *cursor_;
    char *end_;
    RibStream *nextOpen_ = nullptr;
    RibStream *previousOpen_ = nullptr;
    char buffer_[kCapacity];
};

}  // namespace quill
