#pragma once
// Compresses a byte stream into gzip, handing the compressed bytes on in
// large pieces.

#include <cstddef>
#include <functional>
#include <memory>

namespace quill {

class GzipEncoder {
public:
    using Output = std::function<void(const char *data, size_t length)>;

    explicit GzipEncoder(Output output);
    ~GzipEncoder();
    GzipEncoder(const GzipEncoder &) = delete;
    GzipEncoder &operator=(const GzipEncoder &) = delete;

    void write(const char *data, size_t length);
    // Ends the current block on a byte boundary and hands everything on, so
    // that a reader can decompress all that was written so far.
    void sync();
    // Writes the trailer and hands everything on. Bytes written after it
    // begin a new gzip member, which gzip readers take as a continuation.
    void finish();

private:
    enum class Step { Write,
                      Sync,
                      Finish };
    void compress(const char *data, size_t length, Step step);
    void start();
    void handOn();

    struct State;
    std::unique_ptr<State> state_;
    Output output_;
};

}  // namespace quill
