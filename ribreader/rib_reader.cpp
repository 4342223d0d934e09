/*
 * Turns a RIB stream, text or binary, into one RibRequest at a time, and holds the accessors that
 * read a request's arguments back. Bytes come from a string in memory or through refill() from a
 * source; next() reads a keyword and then values until the following keyword, which it keeps for
 * the next call. Values go into shared pools inside the request, and each RibValue records where
 * its part starts and how long it is. Definitions of binary names and strings are taken in while
 * blanks are skipped and stay in force for the rest of the stream. The first error stops reading
 * until resume() moves on to a later line.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "quill/ribreader.h"

namespace quill {

namespace {

// Bytes asked of a source per refill. An item may straddle two buffers, so readers that can't see
// a whole item in place go byte by byte through peek() and get().
constexpr size_t kFileBuffer = 1 << 16;
// The eight exponent bits of a float. All of them set means infinity or NaN: 1.0f is 0x3F800000
// and leaves one clear, infinity is 0x7F800000.
constexpr uint32_t kFloatExponent = 0x7F800000;

// The least magnitude that rounds to infinity as a float: FLT_MAX and half its
// last place. Below it a number rounds to a finite float, FLT_MAX at most.
constexpr double kFloatOverflow = 0x1.ffffffp+127;

// Newline is left out on purpose of the callers: whoever consumes one must also advance line_.
bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isKeywordStart(int c) { return isLetter(c) || c == '_'; }
bool isKeywordChar(int c) { return isLetter(c) || isDigit(c) || c == '_'; }
bool isNumberStart(int c) { return isDigit(c) || c == '+' || c == '-' || c == '.'; }
// 0x80 to 0x8F are integers and fixed-point numbers, 0xA4 a float and 0xA5 a double;
// readBinaryNumber() takes them apart.
bool isBinaryNumber(int c) { return (c >= 0x80 && c <= 0x8F) || c == 0xA4 || c == 0xA5; }
// The four codes differ in how many bytes hold the element count, one for 0xC8 up to four for
// 0xCB.
bool isBinaryFloatArray(int c) { return c >= 0xC8 && c <= 0xCB; }
// A quote, a short binary string (0x90 to 0x9F), one with a separate length (0xA0 to 0xA3), or a
// reference to a defined string (0xCF, 0xD0). readStringInto() relies on exactly this set.
bool isStringStart(int c) { return c == '"' || (c >= 0x90 && c <= 0xA3) || c == 0xCF || c == 0xD0; }

// The word must be given in lower case, since just the text is folded. Lengths must agree too:
// "INF" matches "inf", but "info" runs past the word and does not.
bool equalsIgnoringCase(const std::string &text, const char *word) {
    size_t i = 0;
    for (; word[i] != '\0'; ++i) {
        if (i >= text.size()) return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return i == text.size();
}

std::string hexByte(int c) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[(c >> 4) & 15] + digits[c & 15];
}

// -0.0 compares equal to 0, so the sign bit has to be asked for separately.
bool isNegativeZero(double value) { return value == 0 && std::signbit(value); }

// The bytes are copied because reading a uint32_t through a float pointer would break the aliasing
// rules. Callers assemble the bits by shifting, so the byte order of the stream and of the host
// need not agree.
float floatFromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

namespace detail {

// Asks the kernel to map writable pages for a block ahead of its first use, leaving the contents
// as they are. It is a hint: the result is ignored and callers must work the same without it.
void prefault(void *from, size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // The start is rounded up and the end down, so pages shared with neighbouring memory are left
    // alone. With 4096-byte pages, 0x2000 bytes from 0x1100 give 0x2000 to 0x3000, one page; a
    // block that holds no whole page gives none.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(from) + bytes) & ~(page - 1);
    // Older kernels refuse the advice; the pages then fault one by one.
    if (end > start) madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)from;
    (void)bytes;
#endif
}

}  // namespace detail

std::string ribPrintable(std::string_view text) {
    std::string out(text.substr(0, 40));
    if (text.size() > 40) out += "...";
    for (char &c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    return out;
}

const char *ribKindName(RibValue::Kind kind) {
    // There is no default case, so a compiler that checks switches over enums can point out a kind
    // added later without a name here.
    switch (kind) {
        case RibValue::Kind::Integer: return "integer";
        case RibValue::Kind::Float: return "float";
        case RibValue::Kind::String: return "string";
        case RibValue::Kind::IntegerArray: return "integer array";
        case RibValue::Kind::FloatArray: return "float array";
        case RibValue::Kind::StringArray: return "string array";
        case RibValue::Kind::EmptyArray: return "empty array";
    }
    return "value";
}

// ---- RibRequest -----------------------------------------------------------------

RibSpan<float> RibRequest::floats(size_t i) const {
    // A missing argument and one of the wrong kind both give an empty span, so callers can test
    // the result instead of the index first.
    if (i >= args_.size() || !args_[i].isNumeric()) return {};
    const RibValue &value = args_[i];
    // readArray() marks an array of integers with kFloatsLater when it stored no floats for it;
    // such an array is converted below on first use.
    if (value.first_ != RibValue::kFloatsLater) return {floatPool_.data() + value.first_, value.count_};
    // Each argument's floats have storage of their own, which stays put.
    if (lateFloats_.size() < args_.size()) lateFloats_.resize(args_.size());
    std::vector<float> &floats = lateFloats_[i];
    // The size doubles as the "already converted" mark, so a second call returns the same storage.
    // This fills a cache although the method is const; two threads must not do it on one request
    // at once.
    if (floats.size() != value.count_) {
        floats.resize(value.count_);
        const int32_t *integers = intPool_.data() + value.firstInt_;
        for (size_t k = 0; k < value.count_; ++k) floats[k] = static_cast<float>(integers[k]);
    }
    return {floats.data(), value.count_};
}

// firstInt_ indexes intPool_, while first_ indexes floatPool_ for numbers and stringPool_ for
// strings. Using the wrong one reads another argument's data.
RibSpan<int32_t> RibRequest::integers(size_t i) const {
    if (i >= args_.size() || !args_[i].isIntegral()) return {};
    return {intPool_.data() + args_[i].firstInt_, args_[i].count_};
}

std::string_view RibRequest::string(size_t i, size_t element) const {
    if (i >= args_.size()) return {};
    const RibValue &value = args_[i];
    if (value.kind_ != RibValue::Kind::String && value.kind_ != RibValue::Kind::StringArray) return {};
    if (element >= value.count_) return {};
    // An entry is an offset and a length in charPool_, not a pointer, because the pool may move as
    // it grows. For the same reason a view handed out here lasts until the next string is added or
    // the request is cleared.
    const auto &entry = stringPool_[value.first_ + element];
    return std::string_view(charPool_).substr(entry.first, entry.second);
}

// Works without a copy because every string in charPool_ is followed by a zero byte that its
// length leaves out. A missing string has a null data pointer and becomes ""; a string with a zero
// byte inside looks shorter to C functions.
const char *RibRequest::cString(size_t i, size_t element) const {
    const std::string_view text = string(i, element);
    return text.data() != nullptr ? text.data() : "";
}

// An array gives its first element, so 2 and [2 3] both read as 2. The fallback covers a missing
// argument, a string and an empty array.
float RibRequest::number(size_t i, float otherwise) const {
    const RibSpan<float> values = floats(i);
    return values.empty() ? otherwise : values[0];
}

// Ends the life of every span and view taken from the request, as they point into the pools
// emptied here. allFinite_ goes back to true because each number added can just lower it.
void RibRequest::clear() {
    keyword_.clear();
    args_.clear();
    floatPool_.clear();
    intPool_.clear();
    lateFloats_.clear();
    charPool_.clear();
    stringPool_.clear();
    line_ = offset_ = 0;
    allFinite_ = true;
}

void RibRequest::setKeyword(std::string_view keyword, size_t line, size_t offset) {
    keyword_.assign(keyword);
    line_ = line;
    offset_ = offset;
}

void RibRequest::pushString(std::string_view text) {
    // The offset must be taken before the append, while the pool's size is still where this string
    // will start.
    stringPool_.emplace_back(charPool_.size(), text.size());
    charPool_.append(text);
    charPool_.push_back('\0');
}

void RibRequest::addInteger(int32_t value) {
    addIntegers(&value, 1);
    // The array form has stored the value with count 1; a lone number differs from [n] in its kind
    // alone.
    args_.back().kind_ = RibValue::Kind::Integer;
}

void RibRequest::addFloat(float value) {
    addFloats(&value, 1);
    args_.back().kind_ = RibValue::Kind::Float;
}

void RibRequest::addString(std::string_view text) {
    addStrings(&text, 1);
    args_.back().kind_ = RibValue::Kind::String;
}

// Unlike readArray(), this stores the floats at once, so first_ is a real offset and floats()
// needs no late conversion. Integers are finite, so allFinite_ stays as it is.
void RibRequest::addIntegers(const int32_t *values, size_t count) {
    RibValue value;
    value.kind_ = count == 0 ? RibValue::Kind::EmptyArray : RibValue::Kind::IntegerArray;
    value.count_ = count;
    // Both offsets must be read before the pools grow below, or they would point past the new
    // values.
    value.first_ = floatPool_.size();
    value.firstInt_ = intPool_.size();
    intPool_.append(values, count);
    float *floats = floatPool_.extend(count);
    for (size_t k = 0; k < count; ++k) floats[k] = static_cast<float>(values[k]);
    args_.push_back(value);
}

// Leaves intPool_ untouched; one infinity or NaN among the values clears allFinite_ for the whole
// request.
void RibRequest::addFloats(const float *values, size_t count) {
    RibValue value;
    value.kind_ = count == 0 ? RibValue::Kind::EmptyArray : RibValue::Kind::FloatArray;
    value.count_ = count;
    value.first_ = floatPool_.size();
    value.firstInt_ = intPool_.size();
    floatPool_.append(values, count);
    for (size_t k = 0; k < count; ++k) allFinite_ = allFinite_ && std::isfinite(values[k]);
    args_.push_back(value);
}

void RibRequest::addStrings(const std::string_view *texts, size_t count) {
    RibValue value;
    value.kind_ = count == 0 ? RibValue::Kind::EmptyArray : RibValue::Kind::StringArray;
    value.count_ = count;
    // The index of the first string's entry in stringPool_; the entries of one array follow each
    // other, which is what lets string() add the element number.
    value.first_ = stringPool_.size();
    value.firstInt_ = intPool_.size();
    for (size_t k = 0; k < count; ++k) pushString(texts[k]);
    args_.push_back(value);
}

void RibRequest::addEmptyArray() { addFloats(nullptr, 0); }

// ---- Input ----------------------------------------------------------------------

RibReader::RibReader(std::string_view text)
    : begin_(reinterpret_cast<const unsigned char *>(text.data())), cur_(begin_), end_(begin_ + text.size()) {}

// Wraps the file as a source. A read error is reported when no bytes came with it; bytes read
// before the error are handed over first and the next call meets it. The file is not closed here.
RibReader::RibReader(std::FILE *file)
    : RibReader([file](unsigned char *buffer, size_t size, std::string &error) {
          const size_t got = std::fread(buffer, 1, size, file);
          if (got == 0 && std::ferror(file)) error = std::string("cannot read the stream: ") + std::strerror(errno);
          return got;
      }) {}

RibReader::RibReader(RibSource source) : source_(std::move(source)), buffer_(kFileBuffer) {
    // All three pointers equal means an empty buffer, so the first peek() or get() fetches data.
    begin_ = cur_ = end_ = buffer_.data();
}

// Replaces the buffer with the next bytes of the source, so it may be called just when cur_ has
// reached end_; unread bytes would be lost. For a reader on a string there is no source and the
// end of the text is final.
bool RibReader::refill() {
    if (!source_ || failed_) return false;
    // Counted before the pointers move, so that offsets in the stream run on across buffers.
    base_ += static_cast<size_t>(end_ - begin_);
    std::string error;
    const size_t got = source_(buffer_.data(), buffer_.size(), error);
    begin_ = cur_ = buffer_.data();
    end_ = begin_ + got;
    if (got == 0) {
        if (!error.empty()) {
            // A failed read is reported as an error, unlike a plain end, and stopped_ keeps
            // resume() from carrying on with a source that broke.
            fail(line_, position(), std::move(error));
            stopped_ = true;
        }
        source_ = nullptr;  // the end, or a failure: nothing more to read
        return false;
    }
    return true;
}

// Looks at the next byte without taking it, as a value from 0 to 255 or kEnd. Neither this nor
// get() counts lines, so code that takes a newline does that itself.
inline int RibReader::peek() {
    if (cur_ == end_ && !refill()) return kEnd;
    return *cur_;
}

inline int RibReader::get() {
    if (cur_ == end_ && !refill()) return kEnd;
    return *cur_++;
}

// Returns false so that callers can write "return fail(...)". As the first error stands, a "cut
// short" from a caller doesn't replace the read error that refill() reported just before it.
bool RibReader::fail(size_t line, size_t offset, std::string message) {
    if (failed_) return false;  // the first error stands
    failed_ = true;
    errorLine_ = line;
    errorOffset_ = offset;
    errorMessage_ = std::move(message);
    error_ = "line " + std::to_string(line) + ", byte " + std::to_string(offset) + ": " + errorMessage_;
    return false;
}

// A reference of two or three bytes can stand for a long text, so the text produced is held in
// proportion to the input read. Small totals pass freely; beyond that the running total over the
// whole stream may be at most kReferenceExpansion times the current position. Going over sets
// stopped_, so resume() can't continue.
bool RibReader::countReference(size_t bytes) {
    const uint64_t total = referenced_ + bytes;
    if (total <= kFreeReferencedBytes || total <= kReferenceExpansion * position()) {
        referenced_ = total;
        return true;
    }
    fail(itemLine_, itemOffset_,
         "binary references expand to more than " + std::to_string(kReferenceExpansion) + " times the " +
             std::to_string(position()) + " bytes read; stopped");
    stopped_ = true;
    return false;
}

// ---- Items ---------------------------------------------------------------------

// Skips blanks, comments and binary definitions; false after an error.
bool RibReader::skipSpace() {
    for (;;) {
        const int c = peek();
        // The end counts as success here unless refill() hit a read error; callers peek again to
        // tell the end from an item.
        if (c == kEnd) return !failed_;
        if (c == '\n') {
            ++line_;
            ++cur_;
        } else if (isSpace(c)) {
            ++cur_;
        } else if (c == '#') {
            if (!readComment()) return false;
        } else if (c == 0xCC) {
            // Errors inside a definition should point at its start. This overwrites the item
            // position, so callers set theirs after skipSpace() returns, and readArray() saves the
            // place of its bracket.
            itemLine_ = line_;
            itemOffset_ = position();
            ++cur_;
            if (!defineRequest()) return false;
        } else if (c == 0xCD || c == 0xCE) {
            itemLine_ = line_;
            itemOffset_ = position();
            ++cur_;
            if (!defineString(c)) return false;
        } else {
            return true;
        }
    }
}

// A comment or structure comment, to the end of the line; kept when wanted.
bool RibReader::readComment() {
    Comment *comment = nullptr;
    if (keepComments_) {
        // Once every kept comment has been handed out the list is emptied, so it doesn't grow with
        // the length of the stream.
        if (nextComment_ == comments_.size()) comments_.clear(), nextComment_ = 0;
        comments_.push_back({std::string(), line_, position()});
        comment = &comments_.back();
    }
    ++cur_;
    for (;;) {
        // A comment may run over several buffers or be closed by the end of the stream; just a
        // read error makes it fail.
        if (cur_ == end_ && !refill()) return !failed_;
        const void *newline = std::memchr(cur_, '\n', static_cast<size_t>(end_ - cur_));
        const auto *stop = newline != nullptr ? static_cast<const unsigned char *>(newline) : end_;
        if (comment != nullptr) comment->text.append(reinterpret_cast<const char *>(cur_), static_cast<size_t>(stop - cur_));
        // The newline stays unread, because skipSpace() is what counts it.
        cur_ = stop;
        if (newline != nullptr) return true;
    }
}

// Presents a comment as a request named "#" with its text as the one argument, without the leading
// "#".
bool RibReader::takeComment(RibRequest &request) {
    if (nextComment_ == comments_.size()) return false;
    Comment &comment = comments_[nextComment_++];
    request.setKeyword("#", comment.line, comment.offset);
    request.addString(comment.text);
    return true;
}

// Reads one request and returns false at the end or on an error. A request ends where the next
// keyword starts, so that keyword is read already and waits in pending_. From "Sphere 1 -1 1 360"
// and "Disk 0 1 360", the first call gives Sphere with four values and leaves Disk pending. After
// an error the request may be partly filled and should not be used.
bool RibReader::next(RibRequest &request) {
    request.clear();
    // Comments met among a request's values come out after that request and before the pending
    // one. This stands ahead of the failure test, so comments already read are still delivered.
    if (takeComment(request)) return true;
    if (failed_ || done_) return false;
    if (hasPending_) {
        request.keyword_.assign(pending_);
        request.line_ = pendingLine_;
        request.offset_ = pendingOffset_;
        hasPending_ = false;
    } else {
        if (!skipSpace()) return false;
        if (takeComment(request)) return true;  // the keyword after it stays unread
        const int c = peek();
        if (c == kEnd) {
            done_ = true;
            return false;
        }
        itemLine_ = line_;
        itemOffset_ = position();
        if (!isKeywordStart(c) && c != 0xA6) {
            // These bytes begin a proper value that has no request to belong to, which deserves a
            // clearer message than a stray byte.
            if (isNumberStart(c) || isStringStart(c) || isBinaryNumber(c) || isBinaryFloatArray(c) || c == '[')
                return fail(itemLine_, itemOffset_, "value outside a request");
            return readValue(request, c);  // reports the stray byte
        }
        if (!readKeyword(request.keyword_)) return false;
        // Taken from the item position, since readKeyword() has moved the input past the keyword.
        request.line_ = itemLine_;
        request.offset_ = itemOffset_;
    }
    for (;;) {
        if (!skipSpace()) return false;
        const int c = peek();
        // The end of the stream completes the request just as a keyword does; the next call then
        // finds the end and returns false.
        if (c == kEnd) return !failed_;
        itemLine_ = line_;
        itemOffset_ = position();
        if (isKeywordStart(c) || c == 0xA6) {
            // A bad keyword fails the request before it as well, since this call returns false.
            if (!readKeyword(pending_)) return false;
            hasPending_ = true;
            pendingLine_ = itemLine_;
            pendingOffset_ = itemOffset_;
            return true;
        }
        if (!readValue(request, c)) return false;
    }
}

// Drops the rest of the line with the error and then whole lines until one begins, after blanks,
// with a letter or underscore. After an error in a long array, its remaining lines of numbers are
// passed over and reading goes on at the next named request. Returning true at the end of the
// stream is fine: next() then reports the end.
bool RibReader::resume() {
    if (!failed_ || stopped_) return false;
    // Cleared before any reading, because refill() refuses while failed_ is set.
    failed_ = false;
    error_.clear();
    errorMessage_.clear();
    // A keyword read ahead belongs to the part being dropped.
    hasPending_ = false;
    // Each call drops at least the rest of one line, so resuming again and
    // again still ends with the stream.
    for (;;) {
        int c = get();
        while (c != kEnd && c != '\n') c = get();
        if (c == kEnd) break;
        ++line_;
        while ((c = peek()) == ' ' || c == '\t' || c == '\r') ++cur_;
        if (c == kEnd || isKeywordStart(c)) break;
    }
    if (failed_) return false;  // the source failed on the way
    return true;
}

bool RibReader::readKeyword(std::string &keyword) {
    // 0xA6 introduces a request name given by its one-byte code; both forms leave the full name in
    // keyword.
    if (peek() == 0xA6) {
        ++cur_;
        return readBinaryRequestName(keyword);
    }
    keyword.clear();
    for (int c = peek(); c != kEnd && isKeywordChar(c); c = peek()) {
        keyword.push_back(static_cast<char>(c));
        ++cur_;
    }
    // Spelled-out infinities and NaNs look like keywords and would otherwise be taken for
    // requests. With a sign, as in "-inf", they go through readNumberText(), which rejects them as
    // malformed.
    if (equalsIgnoringCase(keyword, "inf") || equalsIgnoringCase(keyword, "infinity") ||
        equalsIgnoringCase(keyword, "nan"))
        return fail(itemLine_, itemOffset_, "\"" + keyword + "\" is not a number");
    // A read error in the middle of a name looks like its end, so the shortened name must not be
    // accepted.
    return !failed_;
}

bool RibReader::readBinaryRequestName(std::string &keyword) {
    const int code = get();
    if (code == kEnd) return fail(itemLine_, itemOffset_, "binary request cut short");
    // The table stays empty until the first definition, so the size is tested before the entry. An
    // empty name marks a code not defined, as defineRequest() refuses empty names.
    if (static_cast<size_t>(code) >= definedRequests_.size() || definedRequests_[code].empty())
        return fail(itemLine_, itemOffset_, "binary request code " + std::to_string(code) + " was never defined");
    if (!countReference(definedRequests_[code].size())) return false;
    keyword.assign(definedRequests_[code]);
    return true;
}

// From now on floats are kept too: those of the integers so far first.
void RibReader::keepFloats(RibRequest &request, ArrayNumbers &numbers) {
    // The integers of this array alone, not those of earlier arguments. While floats aren't kept
    // all its numbers are integers, so this copy covers every element in order.
    const size_t count = request.intPool_.size() - numbers.firstInt;
    float *floats = request.floatPool_.extend(count);
    const int32_t *integers = request.intPool_.data() + numbers.firstInt;
    for (size_t k = 0; k < count; ++k) floats[k] = static_cast<float>(integers[k]);
    numbers.floatsKept = true;
}

// Adds one number and keeps the array in one of three states: integers alone, integers with
// floats, or floats alone. For [1 2 0.5], 1 and 2 go to intPool_; 0.5 copies them to floatPool_ as
// 1.0 and 2.0, drops the integers and is added as the third float. [1 -0] keeps both pools and is
// still an array of integers.
inline void RibReader::pushArrayNumber(RibRequest &request, double value, bool integral, ArrayNumbers &numbers) {
    // A -0 is integral, but its float keeps the sign.
    if (!numbers.floatsKept && (!integral || isNegativeZero(value))) keepFloats(request, numbers);
    if (numbers.allIntegral && !integral) {
        // Must come after keepFloats(), which reads the integers dropped here.
        request.intPool_.shrink(numbers.firstInt);
        numbers.allIntegral = false;
    }
    if (numbers.allIntegral) request.intPool_.push_back(static_cast<int32_t>(value));
    if (numbers.floatsKept) {
        request.floatPool_.push_back(static_cast<float>(value));
        request.allFinite_ = request.allFinite_ && std::isfinite(value);
    }
}

// Reads one value that starts with the peeked byte c and appends it to the request's arguments. A
// byte that starts no value ends in one of the error branches, which next() and readArray() use to
// report stray bytes.
bool RibReader::readValue(RibRequest &request, int c) {
    RibValue value;
    if (isStringStart(c)) {
        const size_t start = request.charPool_.size();
        if (!readStringInto(request.charPool_, c)) return false;
        // Start and length are computed from the pool because the text was appended in pieces; the
        // zero byte is added after the length is fixed, so cString() can rely on it without
        // counting it.
        request.stringPool_.emplace_back(start, request.charPool_.size() - start);
        request.charPool_.push_back('\0');
        value.kind_ = RibValue::Kind::String;
        value.first_ = request.stringPool_.size() - 1;
        value.count_ = 1;
    } else if (c == '[') {
        ++cur_;
        // readArray() adds its own argument, so this must return before the push at the end.
        return readArray(request);
    } else if (isNumberStart(c) || isBinaryNumber(c)) {
        double number = 0;
        bool integral = false;
        if (!readNumber(c, number, integral)) return false;
        value.first_ = request.floatPool_.size();
        value.firstInt_ = request.intPool_.size();
        value.count_ = 1;
        request.floatPool_.push_back(static_cast<float>(number));
        request.allFinite_ = request.allFinite_ && std::isfinite(number);
        // The cast can't overflow: text is marked integral just within the int32_t range, and
        // binary integers have at most four bytes.
        if (integral) request.intPool_.push_back(static_cast<int32_t>(number));
        value.kind_ = integral ? RibValue::Kind::Integer : RibValue::Kind::Float;
    } else if (isBinaryFloatArray(c)) {
        ++cur_;
        value.first_ = request.floatPool_.size();
        value.firstInt_ = request.intPool_.size();
        if (!readBinaryFloats(request, c, value.count_)) return false;
        value.kind_ = value.count_ == 0 ? RibValue::Kind::EmptyArray : RibValue::Kind::FloatArray;
    } else if (c == ']') {
        return fail(itemLine_, itemOffset_, "\"]\" without \"[\"");
    } else if (c >= 0x80) {
        // Binary numbers, strings and arrays were taken above, definitions by skipSpace() and
        // request codes by the callers; what is left has no meaning here.
        return fail(itemLine_, itemOffset_, "reserved byte " + hexByte(c));
    } else if (c >= 0x20 && c < 0x7F) {
        return fail(itemLine_, itemOffset_, std::string("unexpected character \"") + static_cast<char>(c) + "\"");
    } else if (c == 0x1F && itemOffset_ == 0 && cur_ + 1 < end_ && cur_[1] == 0x8B) {
        // A renderer command sent a compressed stream, or a .rib.gz file given as it is.
        return fail(itemLine_, itemOffset_, "gzip-compressed data, which is read decompressed (gzip -dc it first)");
    } else {
        return fail(itemLine_, itemOffset_, "unexpected byte " + hexByte(c));
    }
    request.args_.push_back(value);
    return true;
}

// Reads to the closing bracket and adds one argument. Line ends, comments and binary definitions
// may stand between elements, as skipSpace() handles them.
bool RibReader::readArray(RibRequest &request) {
    // The item position moves on with every element, while an unterminated array should be
    // reported where it opened.
    const size_t openLine = itemLine_, openOffset = itemOffset_;
    RibValue value;
    value.first_ = request.floatPool_.size();
    value.firstInt_ = request.intPool_.size();
    const size_t firstString = request.stringPool_.size();
    bool numbers = false, strings = false;
    ArrayNumbers values{value.firstInt_};
    const auto mixed = [&] { return fail(itemLine_, itemOffset_, "array mixes numbers and strings"); };
    for (;;) {
        // The common case first: plain numbers whole in the buffer.
        if (!strings) {
            const size_t before = request.floatPool_.size() + request.intPool_.size();
            readPlainNumbers(request, values);
            // Growth of the pools shows that numbers were read. The sum can shrink in a later
            // round, when integers are dropped on the first fraction, but numbers is already true
            // by then.
            numbers = numbers || request.floatPool_.size() + request.intPool_.size() > before;
        }
        if (!skipSpace()) return false;
        const int c = peek();
        if (c == kEnd) return fail(openLine, openOffset, "unterminated array");
        itemLine_ = line_;
        itemOffset_ = position();
        if (c == ']') {
            ++cur_;
            break;
        }
        if (c == '[') return fail(itemLine_, itemOffset_, "\"[\" inside an array");
        if (isKeywordStart(c) || c == 0xA6)
            return fail(itemLine_, itemOffset_,
                        "request inside an array: \"]\" missing for the \"[\" on line " + std::to_string(openLine));
        if (isStringStart(c)) {
            if (numbers) return mixed();
            strings = true;
            const size_t start = request.charPool_.size();
            if (!readStringInto(request.charPool_, c)) return false;
            request.stringPool_.emplace_back(start, request.charPool_.size() - start);
            request.charPool_.push_back('\0');
        } else if (isNumberStart(c) || isBinaryNumber(c)) {
            if (strings) return mixed();
            numbers = true;
            double number = 0;
            bool integral = false;
            if (!readNumber(c, number, integral)) return false;
            pushArrayNumber(request, number, integral, values);
        } else if (isBinaryFloatArray(c)) {
            if (strings) return mixed();
            numbers = true;
            // A packed array joins the surrounding one. The order matters: earlier integers are
            // copied to floats first, then dropped, and the new floats follow them, so [1 2 and
            // two packed floats] gives four floats.
            if (!values.floatsKept) keepFloats(request, values);
            if (values.allIntegral) request.intPool_.shrink(values.firstInt);
            values.allIntegral = false;
            ++cur_;
            size_t count = 0;
            if (!readBinaryFloats(request, c, count)) return false;
        } else {
            return readValue(request, c);  // reports the stray byte
        }
    }
    if (strings) {
        value.kind_ = RibValue::Kind::StringArray;
        // For strings first_ changes its meaning from a place in floatPool_ to an index in
        // stringPool_.
        value.first_ = firstString;
        value.count_ = request.stringPool_.size() - firstString;
    } else if (numbers) {
        value.kind_ = values.allIntegral ? RibValue::Kind::IntegerArray : RibValue::Kind::FloatArray;
        // The count comes from the pool that is complete for this array; intPool_ has been cut
        // back once a fraction was met, and floatPool_ may hold nothing for plain integers.
        value.count_ = values.allIntegral ? request.intPool_.size() - value.firstInt_ : request.floatPool_.size() - value.first_;
        // Tells floats() that there are no stored floats and that it must convert the integers.
        if (!values.floatsKept) value.first_ = RibValue::kFloatsLater;
    } else {
        value.kind_ = RibValue::Kind::EmptyArray;
    }
    request.args_.push_back(value);
    return true;
}

// A number in text: optional sign, digits, optional point and fraction,
// optional exponent; it must end where the next item begins.
bool RibReader::readNumberText(double &value, bool &integral) {
    // The number is gathered byte by byte into scratch_, since it may lie across two buffers, and
    // std::from_chars needs it in one piece.
    std::string &text = scratch_;
    text.clear();
    int c = peek();
    const auto take = [&] {
        text.push_back(static_cast<char>(c));
        ++cur_;
        c = peek();
    };
    if (c == '+' || c == '-') take();
    size_t digits = 0;
    while (c != kEnd && isDigit(c)) take(), ++digits;
    bool fraction = false, exponent = false, negativeExponent = false, malformed = false;
    if (c == '.') {
        fraction = true;
        take();
        while (c != kEnd && isDigit(c)) take(), ++digits;
    }
    // A sign or a point without digits, such as "-" or ".", is no number; "5." and ".5" are.
    if (digits == 0) malformed = true;
    if (!malformed && (c == 'e' || c == 'E')) {
        exponent = true;
        take();
        if (c == '+' || c == '-') {
            negativeExponent = c == '-';
            take();
        }
        size_t exponentDigits = 0;
        while (c != kEnd && isDigit(c)) take(), ++exponentDigits;
        if (exponentDigits == 0) malformed = true;
    }
    // Whatever clings to the number makes it malformed ("1.2.3", "5x", "-nan").
    while (c != kEnd && (isKeywordChar(c) || c == '.' || c == '+' || c == '-')) take(), malformed = true;
    if (malformed) return fail(itemLine_, itemOffset_, "malformed number \"" + ribPrintable(text) + "\"");

    // std::from_chars accepts a leading minus but no plus.
    const char *first = text.data() + (text[0] == '+' ? 1 : 0);
    const char *last = text.data() + text.size();
    integral = false;
    if (!fraction && !exponent) {
        long long whole = 0;
        const auto result = std::from_chars(first, last, whole);
        // A whole number outside int32_t isn't an error: 3000000000 falls through to the
        // conversion below and becomes a float.
        if (result.ec == std::errc() && result.ptr == last && whole >= INT32_MIN && whole <= INT32_MAX) {
            // "-0" is an integer 0 and, as a float, keeps its sign.
            value = whole == 0 && text[0] == '-' ? -0.0 : static_cast<double>(whole);
            integral = true;
            return true;
        }
    }
    const auto result = std::from_chars(first, last, value);
    // The error code is the same for too large and too small, and value is left unset; the sign of
    // the exponent tells them apart. "-1e-400" becomes -0.0, while "1e400" is reported below.
    if (result.ec == std::errc::result_out_of_range && negativeExponent) {
        value = text[0] == '-' ? -0.0 : 0.0;  // too small for any float
        return true;
    }
    // The limit is where rounding to float reaches infinity, not FLT_MAX itself, so
    // "3.4028235e38", slightly above FLT_MAX, is still accepted.
    if (result.ec != std::errc() || result.ptr != last || std::fabs(value) >= kFloatOverflow)
        return fail(itemLine_, itemOffset_, "number out of range \"" + ribPrintable(text) + "\"");
    return true;
}

// Puts the bytes together with the most significant first: 0x01 0x02 gives 258. It reads through
// get(), so the value may cross a buffer; at most eight bytes fit.
bool RibReader::readUnsigned(int bytes, uint64_t &value, const char *what) {
    value = 0;
    for (int i = 0; i < bytes; ++i) {
        const int c = get();
        if (c == kEnd) return fail(itemLine_, itemOffset_, std::string(what) + " cut short");
        value = value << 8 | static_cast<uint64_t>(c);
    }
    return true;
}

namespace {

// The table stops at 1e22, the last power of ten that a double holds exactly. The limit on power
// in parsePlainNumber() must match its size.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common forms of a number in text, read straight from [p, end): at most
// 18 digits and a small exponent, with the byte after the number in the
// range. It gives the same double as readNumberText: a mantissa below 2^53
// times or over an exact power of ten is rounded once. Returns where the
// number ends, or null for anything else, which readNumberText then reads
// (and reports, when it is malformed).
inline const unsigned char *parsePlainNumber(const unsigned char *p, const unsigned char *end, double &value,
                                             bool &integral) {
    // The range must not be empty and must start with a byte that isNumberStart() accepts; the
    // callers check this. For "-12.50e1" the mantissa is 1250, scale -2 and exponent 1, so power
    // is -1 and the result -(1250 / 10) = -125.
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    uint64_t mantissa = 0;
    int digits = 0, scale = 0;
    for (; p != end && isDigit(*p); ++p, ++digits) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    const bool fraction = p != end && *p == '.';
    if (fraction)
        for (++p; p != end && isDigit(*p); ++p, ++digits, --scale) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    // Eighteen digits fit in 64 bits. A longer run may have wrapped the mantissa, but it is thrown
    // away here.
    if (digits == 0 || digits > 18) return nullptr;
    int exponent = 0;
    const bool exponentGiven = p != end && (*p == 'e' || *p == 'E');
    if (exponentGiven) {
        ++p;
        const bool negativeExponent = p != end && *p == '-';
        if (p != end && (*p == '+' || *p == '-')) ++p;
        int exponentDigits = 0;
        // Four digits at most keep the exponent from overflowing; a fifth stays at p, and the test
        // on the following byte then rejects the number.
        for (; p != end && isDigit(*p) && exponentDigits < 4; ++p, ++exponentDigits) exponent = exponent * 10 + (*p - '0');
        if (exponentDigits == 0) return nullptr;
        if (negativeExponent) exponent = -exponent;
    }
    // The number must end here, and the range must show where it ends.
    if (p == end || isKeywordChar(*p) || *p == '.' || *p == '+' || *p == '-') return nullptr;
    // The negative limit is one larger, so -2147483648 is an integer while 2147483648 goes on as a
    // float.
    integral = !fraction && !exponentGiven && mantissa <= (negative ? 2147483648u : 2147483647u);
    if (integral) {
        // Negating after the conversion to double keeps the sign of "-0", which an integer zero
        // would lose.
        value = negative ? -static_cast<double>(mantissa) : static_cast<double>(mantissa);
        return p;
    }
    const int power = scale + exponent;
    if (mantissa > (uint64_t{1} << 53) || power < -22 || power > 22) return nullptr;
    value = static_cast<double>(mantissa);
    // Negative powers divide by the exact table entry. Multiplying by 0.1 would round twice,
    // because 0.1 has no exact double.
    value = power < 0 ? value / kPowersOfTen[-power] : value * kPowersOfTen[power];
    if (negative) value = -value;
    return std::fabs(value) > FLT_MAX ? nullptr : p;
}

}  // namespace

bool RibReader::readNumberInPlace(double &value, bool &integral) {
    // cur_ moves just on success, so after a refusal readNumberText() starts again at the first
    // byte of the same number.
    const unsigned char *after = parsePlainNumber(cur_, end_, value, integral);
    if (after == nullptr) return false;
    cur_ = after;
    return true;
}

// Plain numbers separated by blanks, straight from the buffer into the pools
// while they last: the bulk of a large array. Stops at anything else, and at
// a number it leaves to readNumber, with the input at that item.
void RibReader::readPlainNumbers(RibRequest &request, ArrayNumbers &numbers) {
    // Works on a local pointer and writes cur_ back on each way out. A newline is not skipped
    // here: it stops the run, skipSpace() counts it, and readArray() calls again for the next
    // line.
    const unsigned char *p = cur_;
    const size_t most = static_cast<size_t>(end_ - p) / 2 + 1;  // a number and a blank take two bytes
    const auto next = [&](double &value, bool &integral) {
        while (p != end_ && *p == ' ') ++p;
        if (p == end_ || !isNumberStart(*p)) return false;
        const unsigned char *after = parsePlainNumber(p, end_, value, integral);
        if (after == nullptr) return false;
        p = after;
        return true;
    };
    double value = 0;
    bool integral = false;
    if (!numbers.floatsKept) {  // integers alone, up to the first number that needs a float
        // Elements are written beyond the pool's current end and become part of it with grow(), so
        // the room must be claimed for the largest possible count first.
        int32_t *integers = request.intPool_.roomFor(most);
        size_t count = 0;
        bool more = false;
        while ((more = next(value, integral)) && integral && !isNegativeZero(value))
            integers[count++] = static_cast<int32_t>(value);
        request.intPool_.grow(count);
        // No number was left to take, so the input stops at the item that ended the run. Otherwise
        // value holds a fraction or a -0 that has been read but not stored.
        if (!more) {
            cur_ = p;
            return;
        }
        // Switches the array to keeping floats. The pointers for the next loop are fetched after
        // this call, since adding to a pool may move its storage.
        pushArrayNumber(request, value, integral, numbers);
    }
    float *floats = request.floatPool_.roomFor(most);
    int32_t *integers = numbers.allIntegral ? request.intPool_.roomFor(most) : nullptr;
    size_t count = 0, integerCount = 0;
    while (next(value, integral)) {
        // allFinite_ needs no update here, as parsePlainNumber() gives finite values alone.
        floats[count++] = static_cast<float>(value);
        if (integers == nullptr) continue;
        if (integral) {
            integers[integerCount++] = static_cast<int32_t>(value);
        } else {
            // From the first fraction on no more integers are written; the ones written in this
            // loop were not yet added with grow() and simply lapse.
            numbers.allIntegral = false;
            integers = nullptr;
        }
    }
    request.floatPool_.grow(count);
    if (numbers.allIntegral) request.intPool_.grow(integerCount);
    // Also removes this array's integers from earlier calls; if they are gone already, the size
    // doesn't change.
    if (!numbers.allIntegral) request.intPool_.shrink(numbers.firstInt);
    cur_ = p;
}

bool RibReader::readNumber(int c, double &value, bool &integral) {
    // The quick form needs the whole number and the byte after it in the buffer; a number cut by
    // the buffer's end, or a malformed one, falls to readNumberText().
    if (isNumberStart(c)) return readNumberInPlace(value, integral) || readNumberText(value, integral);
    ++cur_;
    return readBinaryNumber(c, value, integral);
}

bool RibReader::readBinaryNumber(int c, double &value, bool &integral) {
    uint64_t bits = 0;
    if (c == 0xA4) {
        if (!readUnsigned(4, bits, "binary float")) return false;
        value = floatFromBits(static_cast<uint32_t>(bits));
        integral = false;
    } else if (c == 0xA5) {
        if (!readUnsigned(8, bits, "binary double")) return false;
        std::memcpy(&value, &bits, sizeof value);
        // An infinity or NaN in the data is let through and shows up in allFinite_; a finite
        // double that would turn into infinity as a float is an error.
        if (std::isfinite(value) && std::fabs(value) >= kFloatOverflow)
            return fail(itemLine_, itemOffset_, "binary double out of range for a float");
        integral = false;
    } else {
        // 0x80 + 4 * fraction bytes + (bytes - 1); signed, most significant first.
        const int code = c - 0x80;
        // For 0x85 the code is 5: two bytes, one of them fraction. The bytes 0x01 0x80 give 384,
        // and 384 / 256 is 1.5.
        const int bytes = (code & 3) + 1, fractionBytes = code >> 2;
        if (!readUnsigned(bytes, bits, "binary integer")) return false;
        const int shift = 64 - 8 * bytes;
        // Moving the value to the top of 64 bits and back copies its sign bit down: the single
        // byte 0xFF becomes -1, not 255.
        const int64_t whole = static_cast<int64_t>(bits << shift) >> shift;
        integral = fractionBytes == 0;
        value = integral ? static_cast<double>(whole) : std::ldexp(static_cast<double>(whole), -8 * fractionBytes);
    }
    return true;
}

// Appends the floats to floatPool_ and sets count; the caller makes the argument. The type byte
// has been taken already, and it says how many bytes of count follow.
bool RibReader::readBinaryFloats(RibRequest &request, int c, size_t &count) {
    uint64_t total = 0;
    if (!readUnsigned(c - 0xC8 + 1, total, "binary float array")) return false;
    count = static_cast<size_t>(total);
    // The pool grows with what the input holds, never with the count alone.
    for (uint64_t left = total; left > 0;) {
        if (cur_ == end_ && !refill()) return fail(itemLine_, itemOffset_, "binary float array cut short");
        const size_t whole = static_cast<size_t>(end_ - cur_) / 4;
        // With one to three bytes left, readUnsigned() collects the four bytes of one float across
        // the refill, after which whole floats are taken from the new buffer.
        if (whole == 0) {  // one float across the end of the buffer
            uint64_t bits = 0;
            if (!readUnsigned(4, bits, "binary float array")) return false;
            request.floatPool_.push_back(floatFromBits(static_cast<uint32_t>(bits)));
            request.allFinite_ = request.allFinite_ && (bits & kFloatExponent) != kFloatExponent;
            --left;
            continue;
        }
        const size_t take = left < whole ? static_cast<size_t>(left) : whole;
        float *out = request.floatPool_.extend(take);
        uint32_t notFinite = 0;  // any float with every exponent bit set
        for (size_t i = 0; i < take; ++i, cur_ += 4) {
            const uint32_t bits = static_cast<uint32_t>(cur_[0]) << 24 | static_cast<uint32_t>(cur_[1]) << 16 |
                                  static_cast<uint32_t>(cur_[2]) << 8 | cur_[3];
            notFinite |= (bits & kFloatExponent) == kFloatExponent;
            out[i] = floatFromBits(bits);
        }
        request.allFinite_ = request.allFinite_ && notFinite == 0;
        left -= take;
    }
    return true;
}

// Appends the text to out without clearing it, because out is often the shared charPool_. c is the
// peeked byte, not yet taken, and must satisfy isStringStart(); the last line relies on that for
// 0xCF and 0xD0.
bool RibReader::readStringInto(std::string &out, int c) {
    ++cur_;
    if (c == '"') return readQuoted(out);
    // The length sits in the type byte itself: 0x93 is followed by three bytes of text.
    if (c >= 0x90 && c <= 0x9F) return readBytes(out, static_cast<size_t>(c - 0x90), "binary string");
    if (c >= 0xA0 && c <= 0xA3) {
        uint64_t length = 0;
        if (!readUnsigned(c - 0xA0 + 1, length, "binary string")) return false;
        return readBytes(out, static_cast<size_t>(length), "binary string");
    }
    return useString(c, out);
}

bool RibReader::readQuoted(std::string &out) {
    const size_t openLine = itemLine_, openOffset = itemOffset_;
    for (;;) {
        if (cur_ == end_ && !refill()) return fail(openLine, openOffset, "unterminated string");
        const unsigned char *stop = cur_;
        while (stop < end_ && *stop != '"' && *stop != '\\' && *stop != '\n') ++stop;
        out.append(reinterpret_cast<const char *>(cur_), static_cast<size_t>(stop - cur_));
        cur_ = stop;
        // The run stopped at the end of the buffer and not at a special byte, so the loop refills
        // and goes on with the same string.
        if (cur_ == end_) continue;
        const int c = *cur_++;
        if (c == '"') return true;
        if (c == '\n') {
            // skipSpace() doesn't see newlines inside a string, so they are counted here to keep
            // later error lines right.
            ++line_;
            out.push_back('\n');
            continue;
        }
        // Goes through get() because the buffer may end right after the backslash.
        const int escaped = get();
        switch (escaped) {
            case kEnd: return fail(openLine, openOffset, "unterminated string");
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7': {
                int code = escaped - '0';
                // Takes up to two more octal digits: "\101" is 65, "A", while "\18" is the byte 1
                // followed by a plain "8".
                for (int i = 0; i < 2; ++i) {
                    const int digit = peek();
                    if (digit < '0' || digit > '7') break;  // the end too
                    code = code * 8 + (digit - '0');
                    ++cur_;
                }
                // Three digits reach 511, so the value is cut to one byte: "\777" gives 255.
                out.push_back(static_cast<char>(code & 0xFF));
                break;
            }
            case '\n':
                ++line_;
                out.push_back('\n');
                break;
            default:  // \\, \" and any other character stand for themselves
                out.push_back(static_cast<char>(escaped));
        }
    }
}

// Copies what the buffer holds and refills as needed, so out grows with the bytes that really
// arrive and not with the declared length. Newlines in binary strings are not counted as lines.
bool RibReader::readBytes(std::string &out, size_t count, const char *what) {
    while (count > 0) {
        if (cur_ == end_ && !refill()) return fail(itemLine_, itemOffset_, std::string(what) + " cut short");
        const size_t available = static_cast<size_t>(end_ - cur_);
        const size_t take = count < available ? count : available;
        out.append(reinterpret_cast<const char *>(cur_), take);
        cur_ += take;
        count -= take;
    }
    return true;
}

// Handles the bytes after 0xCC: a code and a string with the request's name. Defining a code again
// replaces its name.
bool RibReader::defineRequest() {
    const int code = get();
    if (code == kEnd) return fail(itemLine_, itemOffset_, "binary request definition cut short");
    const int c = peek();
    if (c == kEnd || !isStringStart(c)) return fail(itemLine_, itemOffset_, "binary request definition without a name");
    std::string name;
    if (!readStringInto(name, c)) return false;
    // The name must have the form of a keyword in text, so that both encodings give the same kind
    // of keyword.
    bool keyword = !name.empty() && isKeywordStart(static_cast<unsigned char>(name[0]));
    for (const char ch : name) keyword = keyword && isKeywordChar(static_cast<unsigned char>(ch));
    if (!keyword) return fail(itemLine_, itemOffset_, "binary request definition names no request: \"" + ribPrintable(name) + "\"");
    // A code is one byte, so 256 entries make each code a valid index from here on.
    if (definedRequests_.empty()) definedRequests_.resize(256);
    definedRequests_[code] = std::move(name);
    return true;
}

// 0xCD has a one-byte token and 0xCE a two-byte one, most significant byte first. Both share one
// table, so token 5 is the same string in either width.
bool RibReader::defineString(int c) {
    uint64_t token = 0;
    if (!readUnsigned(c == 0xCD ? 1 : 2, token, "binary string definition")) return false;
    const int first = peek();
    // A definition must carry its own text; a reference to another token is refused.
    if (first == kEnd || !isStringStart(first) || first == 0xCF || first == 0xD0)
        return fail(itemLine_, itemOffset_, "binary string definition without a string");
    std::string text;
    if (!readStringInto(text, first)) return false;
    if (definedStrings_.size() <= token) {
        definedStrings_.resize(token + 1);
        stringDefined_.resize(token + 1);
    }
    definedStrings_[token] = std::move(text);
    // Kept apart from the text because an empty string is a valid definition and couldn't be told
    // from a token not defined.
    stringDefined_[token] = true;
    return true;
}

bool RibReader::useString(int c, std::string &out) {
    uint64_t token = 0;
    if (!readUnsigned(c == 0xCF ? 1 : 2, token, "binary string reference")) return false;
    if (token >= stringDefined_.size() || !stringDefined_[token])
        return fail(itemLine_, itemOffset_, "binary string token " + std::to_string(token) + " was never defined");
    // Counted before the copy, so a reference over the limit adds nothing to out.
    if (!countReference(definedStrings_[token].size())) return false;
    out.append(definedStrings_[token]);
    return true;
}

// ---- Whole streams ----------------------------------------------------------------

namespace {

// Reuses one request for the whole stream, so whatever the callback wants to keep it must copy
// before returning. A false from the callback ends the reading and gives an empty string, which
// isn't an error; otherwise the reader's error is returned. There is no resume(), so the first
// error is the last thing read.
std::string readAll(RibReader &reader, const std::function<bool(const RibRequest &)> &onRequest) {
    RibRequest request;
    while (reader.next(request))
        if (!onRequest(request)) return "";
    return reader.error();
}

}  // namespace

std::string readRibRequests(std::string_view text, const std::function<bool(const RibRequest &)> &onRequest) {
    RibReader reader(text);
    return readAll(reader, onRequest);
}

// Reads on from the file's current position and leaves closing it to the caller. As the reader
// takes data in blocks, the file may stand beyond the last request delivered when the callback
// stops early.
std::string readRibRequests(std::FILE *file, const std::function<bool(const RibRequest &)> &onRequest) {
    RibReader reader(file);
    return readAll(reader, onRequest);
}

}  // namespace quill
