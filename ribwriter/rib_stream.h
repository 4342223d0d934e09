#pragma once
// The byte stream under a RibWriter: requests are formatted into a buffer of
// its own and handed to the C stream in large blocks. A stream owns its C
// stream unless that is standard output. The list of open streams, drained
// at exit, is process-wide. With helper threads, full buffers are handed on
// (compressed and written) by a helper while the caller fills the next; a
// compressed stream then has its blocks compressed side by side.

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

namespace quill {

class GzipBlocks;
class GzipEncoder;
class StreamHelpers;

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
    // With `threads` above 1 the stream starts threads - 1 helpers.
    void attach(FILE *file, Sink sink, const char *description,
                Compression compression = Compression::None, int threads = 1);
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
    // Room for `length` bytes where the buffer has it, as reserve gives it;
    // null, the buffer kept, where it has not.
    char *roomFor(size_t length) { return static_cast<size_t>(end_ - cursor_) >= length ? cursor_ : nullptr; }

    // A request line is complete: standard output takes it at once, so that it
    // keeps its place among the caller's own writes to standard output.
    // A compressed stream cannot share standard output line by line anyway.
    // A failure a helper met is reported here, at the end of the next request.
    void lineEnded() {
        if (drainsEachLine_)
            drain();
        else if (helperError_.load(std::memory_order_relaxed) != 0)
            reportHelperFailure();
    }
    // Whether the last byte written ends a line; so it is before the first.
    bool atLineStart() const { return (cursor_ != start_ ? cursor_[-1] : lastHandedOver_) == '\n'; }

    // The helpers, to format a large array with; null when the stream has
    // none in this process (a forked child has none of its parent's).
    StreamHelpers *helpers() const;

    // Whether a piece the helpers formatted may go to the destination as it
    // is: buffers go to a helper and are compressed and written as they
    // come. Standard output, which takes each line at once, copies pieces
    // into its buffer instead.
    bool takesPiecesAsTheyAre() const { return handsOnToHelpers(); }
    // Queues what is buffered, then the piece's text itself.
    void lendPiece(const char *text, size_t length);

    // Hands over the buffer and flushes the C stream; a compressed stream is
    // first made decompressible up to here.
    void flush();

    // Hands over the buffer of every stream this process opened; runs at
    // process exit. A child forked since leaves its parent's streams alone.
    static void drainAll();

private:
    void drain();
    // Whether buffers go to a helper: a stream with helpers, in the process
    // that opened it, unless standard output takes each line at once.
    bool handsOnToHelpers() const;
    void waitForHelpers();
    void deliver(const char *data, size_t length);
    // What a helper delivers: the text, or the block compressed in its lane.
    void deliverBlock(size_t lane, const char *data, size_t length);
    // Writes a compressed stream's trailer, unless the stream failed.
    void finishCompression();
    void writeSlow(const char *text, size_t length);
    void writeToSink(const char *data, size_t length);
    void reportFailure(int error);
    void reportHelperFailure();

    FILE *file_ = nullptr;
    Sink sink_ = Sink::StandardOutput;
    const char *description_ = "";
    bool failed_ = false;
    bool guardsSigpipe_ = true;
    pid_t opener_ = 0;
    bool drainsEachLine_ = true;
    char lastHandedOver_ = '\n';
    // Compression as one sequence, as by one thread; or, with helpers, in
    // blocks compressed side by side.
    std::unique_ptr<GzipEncoder> gzip_;
    std::unique_ptr<GzipBlocks> gzipBlocks_;
    std::unique_ptr<StreamHelpers> helpers_;
    // The error of a write that failed on a helper, until reported.
    std::atomic<int> helperError_{0};
    char *start_;  // of the buffer being filled
    char *cursor_;
    char *end_;
    RibStream *nextOpen_ = nullptr;
    RibStream *previousOpen_ = nullptr;
    char buffer_[kCapacity];
};

}  // namespace quill
