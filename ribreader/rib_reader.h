#pragma once
// Reads a RIB stream, text or binary or both mixed, and hands on one request
// at a time: its keyword and its arguments in order. The reader knows no
// request's signature; it checks only the syntax of the stream.
//
// Values live in pools inside the Request, so a reader that reuses one
// Request for every call of next() allocates nothing once the pools have
// grown to the largest request seen.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quill {

// Consecutive elements inside a Request; valid until the Request changes.
template <typename T>
class Span {
public:
    Span() = default;
    Span(const T *data, size_t size) : data_(data), size_(size) {}
    const T *data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T &operator[](size_t i) const { return data_[i]; }
    const T *begin() const { return data_; }
    const T *end() const { return data_ + size_; }

private:
    const T *data_ = nullptr;
    size_t size_ = 0;
};

// One argument of a request. Numbers are kept as floats; integral numbers
// (no point, no exponent, within 32 bits, or binary integers) also as
// integers, so that "[0 1 2]" serves both a float and an integer parameter.
struct Value {
    enum class Kind : uint8_t {
        Integer,       // 3
        Float,         // 0.5, 1e3, a binary float
        String,        // "P"
        IntegerArray,  // [0 1 2]
        FloatArray,    // [0.5 1], a binary float array
        StringArray,   // ["a" "b"]
        EmptyArray,    // [], fits any array
    };
    Kind kind = Kind::Integer;
    size_t count = 0;     // elements; 1 for a single number or string
    size_t first = 0;     // numbers: index into the float pool; strings: into the string pool
    size_t firstInt = 0;  // integral numbers: index into the integer pool

    bool isNumber() const { return kind == Kind::Integer || kind == Kind::Float; }
    bool isString() const { return kind == Kind::String; }
    bool isArray() const { return kind >= Kind::IntegerArray; }
    // Numbers, single or in an array (an empty array included).
    bool isNumeric() const {
        return kind == Kind::Integer || kind == Kind::Float || kind == Kind::IntegerArray ||
               kind == Kind::FloatArray || kind == Kind::EmptyArray;
    }
    bool isIntegral() const {
        return kind == Kind::Integer || kind == Kind::IntegerArray || kind == Kind::EmptyArray;
    }
    // Strings, single or in an array (an empty array included).
    bool isTextual() const {
        return kind == Kind::String || kind == Kind::StringArray || kind == Kind::EmptyArray;
    }
};

const char *kindName(Value::Kind kind);

// Text from a stream made fit for a message: control bytes and bytes outside
// ASCII become '?', and text longer than 40 bytes is cut, with "..." after it.
std::string printable(std::string_view text);

struct Request {
    std::string keyword;
    std::vector<Value> args;
    size_t line = 0;    // line of the keyword, from 1
    size_t offset = 0;  // bytes before the keyword in the stream

    // The numbers of argument i (integers as floats); empty for strings.
    Span<float> floats(size_t i) const;
    // The integers of argument i; empty unless it is integral.
    Span<int32_t> integers(size_t i) const;
    // String `element` of argument i (a string or a string array); empty when
    // there is none.
    std::string_view string(size_t i, size_t element = 0) const;
    // The first number of argument i as a float, or `otherwise`.
    float number(size_t i, float otherwise = 0) const;

    void clear();

    // The pools behind the values; the reader fills them.
    std::vector<float> floatPool;
    std::vector<int32_t> intPool;
    std::string charPool;
    std::vector<std::pair<size_t, size_t>> stringPool;  // offset and length in charPool
};

class RibReader {
public:
    // Reads `text`, which must outlive the reader.
    explicit RibReader(std::string_view text);
    // Reads `file` from its current position; the reader does not close it.
    explicit RibReader(std::FILE *file);
    RibReader(const RibReader &) = delete;
    RibReader &operator=(const RibReader &) = delete;

    // Fills `request` with the next request. False at the end of the stream
    // and after an error, which stops the reader for good.
    bool next(Request &request);

    bool failed() const { return failed_; }
    // "line 12, byte 345: unterminated string", or "" without an error.
    const std::string &error() const { return error_; }
    size_t errorLine() const { return errorLine_; }
    size_t errorOffset() const { return errorOffset_; }
    // The message alone: "unterminated string".
    const std::string &errorMessage() const { return errorMessage_; }

private:
    enum { kEnd = -1 };

    int peek();
    int get();
    bool refill();
    size_t position() const { return base_ + static_cast<size_t>(cur_ - begin_); }

    bool fail(size_t line, size_t offset, std::string message);
    bool skipSpace();
    bool readKeyword(std::string &keyword);
    bool readBinaryRequestName(std::string &keyword);
    bool readValue(Request &request, int c);
    bool readArray(Request &request);
    // A number in text or binary form; `c` is its first byte, not yet taken.
    bool readNumber(int c, double &value, bool &integral);
    bool readNumberText(double &value, bool &integral);
    bool readBinaryNumber(int c, double &value, bool &integral);
    bool readStringInto(std::string &out, int c);
    bool readQuoted(std::string &out);
    bool readBytes(std::string &out, size_t count, const char *what);
    bool readUnsigned(int bytes, uint64_t &value, const char *what);
    bool readBinaryFloats(Request &request, int c, size_t &count);
    bool defineRequest();
    bool defineString(int c);
    bool useString(int c, std::string &out);
    static void pushNumber(Request &request, double value, bool integral, bool &allIntegral);

    // Input: the window [cur_, end_) of a buffer that starts at absolute offset base_.
    const unsigned char *begin_ = nullptr;
    const unsigned char *cur_ = nullptr;
    const unsigned char *end_ = nullptr;
    size_t base_ = 0;
    std::FILE *file_ = nullptr;
    std::vector<unsigned char> buffer_;

    size_t line_ = 1;
    size_t itemLine_ = 1;
    size_t itemOffset_ = 0;

    std::string pending_;  // a keyword read at the end of the previous request
    bool hasPending_ = false;
    size_t pendingLine_ = 0;
    size_t pendingOffset_ = 0;
    bool done_ = false;

    bool failed_ = false;
    std::string error_;
    std::string errorMessage_;
    size_t errorLine_ = 0;
    size_t errorOffset_ = 0;

    std::string scratch_;
    std::vector<std::string> definedRequests_;  // by binary request code
    std::vector<std::string> definedStrings_;   // by binary string token
    std::vector<bool> stringDefined_;
};

// Reads every request of a stream, handing each to `onRequest`, which may
// return false to stop. Returns "" after the whole stream, else the error.
std::string readRequests(std::string_view text, const std::function<bool(const Request &)> &onRequest);
std::string readRequests(std::FILE *file, const std::function<bool(const Request &)> &onRequest);

}  // namespace quill
