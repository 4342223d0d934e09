#include "rib_reader.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace quill {

namespace {

constexpr size_t kFileBuffer = 1 << 16;

// The least magnitude that rounds to infinity as a float: FLT_MAX and half its
// last place. Below it a number rounds to a finite float, FLT_MAX at most.
constexpr double kFloatOverflow = 0x1.ffffffp+127;

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isKeywordStart(int c) { return isLetter(c) || c == '_'; }
bool isKeywordChar(int c) { return isLetter(c) || isDigit(c) || c == '_'; }
bool isNumberStart(int c) { return isDigit(c) || c == '+' || c == '-' || c == '.'; }
bool isBinaryNumber(int c) { return (c >= 0x80 && c <= 0x8F) || c == 0xA4 || c == 0xA5; }
bool isBinaryFloatArray(int c) { return c >= 0xC8 && c <= 0xCB; }
bool isStringStart(int c) { return c == '"' || (c >= 0x90 && c <= 0xA3) || c == 0xCF || c == 0xD0; }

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

float floatFromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out(text.substr(0, 40));
    if (text.size() > 40) out += "...";
    for (char &c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    return out;
}

const char *kindName(Value::Kind kind) {
    switch (kind) {
        case Value::Kind::Integer: return "integer";
        case Value::Kind::Float: return "float";
        case Value::Kind::String: return "string";
        case Value::Kind::IntegerArray: return "integer array";
        case Value::Kind::FloatArray: return "float array";
        case Value::Kind::StringArray: return "string array";
        case Value::Kind::EmptyArray: return "empty array";
    }
    return "value";
}

// ---- Request ------------------------------------------------------------------

Span<float> Request::floats(size_t i) const {
    if (i >= args.size() || !args[i].isNumeric()) return {};
    return {floatPool.data() + args[i].first, args[i].count};
}

Span<int32_t> Request::integers(size_t i) const {
    if (i >= args.size() || !args[i].isIntegral()) return {};
    return {intPool.data() + args[i].firstInt, args[i].count};
}

std::string_view Request::string(size_t i, size_t element) const {
    if (i >= args.size()) return {};
    const Value &value = args[i];
    if (value.kind != Value::Kind::String && value.kind != Value::Kind::StringArray) return {};
    if (element >= value.count) return {};
    const auto &entry = stringPool[value.first + element];
    return std::string_view(charPool).substr(entry.first, entry.second);
}

float Request::number(size_t i, float otherwise) const {
    const Span<float> values = floats(i);
    return values.empty() ? otherwise : values[0];
}

void Request::clear() {
    keyword.clear();
    args.clear();
    floatPool.clear();
    intPool.clear();
    charPool.clear();
    stringPool.clear();
    line = offset = 0;
}

// ---- Input ----------------------------------------------------------------------

RibReader::RibReader(std::string_view text)
    : begin_(reinterpret_cast<const unsigned char *>(text.data())), cur_(begin_), end_(begin_ + text.size()) {}

RibReader::RibReader(std::FILE *file) : file_(file), buffer_(kFileBuffer) {
    begin_ = cur_ = end_ = buffer_.data();
}

bool RibReader::refill() {
    if (file_ == nullptr || failed_) return false;
    base_ += static_cast<size_t>(end_ - begin_);
    const size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    begin_ = cur_ = buffer_.data();
    end_ = begin_ + got;
    if (got == 0) {
        if (std::ferror(file_)) fail(line_, position(), std::string("cannot read the stream: ") + std::strerror(errno));
        return false;
    }
    return true;
}

inline int RibReader::peek() {
    if (cur_ == end_ && !refill()) return kEnd;
    return *cur_;
}

inline int RibReader::get() {
    if (cur_ == end_ && !refill()) return kEnd;
    return *cur_++;
}

bool RibReader::fail(size_t line, size_t offset, std::string message) {
    if (failed_) return false;  // the first error stands
    failed_ = true;
    errorLine_ = line;
    errorOffset_ = offset;
    errorMessage_ = std::move(message);
    error_ = "line " + std::to_string(line) + ", byte " + std::to_string(offset) + ": " + errorMessage_;
    return false;
}

// ---- Items ---------------------------------------------------------------------

// Skips blanks, comments and binary definitions; false after an error.
bool RibReader::skipSpace() {
    for (;;) {
        const int c = peek();
        if (c == kEnd) return !failed_;
        if (c == '\n') {
            ++line_;
            ++cur_;
        } else if (isSpace(c)) {
            ++cur_;
        } else if (c == '#') {
            // Comments and structure comments run to the end of the line.
            for (;;) {
                if (cur_ == end_ && !refill()) return !failed_;
                const void *newline = std::memchr(cur_, '\n', static_cast<size_t>(end_ - cur_));
                if (newline != nullptr) {
                    cur_ = static_cast<const unsigned char *>(newline);
                    break;
                }
                cur_ = end_;
            }
        } else if (c == 0xCC) {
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

bool RibReader::next(Request &request) {
    request.clear();
    if (failed_ || done_) return false;
    if (hasPending_) {
        request.keyword.assign(pending_);
        request.line = pendingLine_;
        request.offset = pendingOffset_;
        hasPending_ = false;
    } else {
        if (!skipSpace()) return false;
        const int c = peek();
        if (c == kEnd) {
            done_ = true;
            return false;
        }
        itemLine_ = line_;
        itemOffset_ = position();
        if (!isKeywordStart(c) && c != 0xA6) {
            if (isNumberStart(c) || isStringStart(c) || isBinaryNumber(c) || isBinaryFloatArray(c) || c == '[')
                return fail(itemLine_, itemOffset_, "value outside a request");
            return readValue(request, c);  // reports the stray byte
        }
        if (!readKeyword(request.keyword)) return false;
        request.line = itemLine_;
        request.offset = itemOffset_;
    }
    for (;;) {
        if (!skipSpace()) return false;
        const int c = peek();
        if (c == kEnd) return !failed_;
        itemLine_ = line_;
        itemOffset_ = position();
        if (isKeywordStart(c) || c == 0xA6) {
            if (!readKeyword(pending_)) return false;
            hasPending_ = true;
            pendingLine_ = itemLine_;
            pendingOffset_ = itemOffset_;
            return true;
        }
        if (!readValue(request, c)) return false;
    }
}

bool RibReader::readKeyword(std::string &keyword) {
    if (peek() == 0xA6) {
        ++cur_;
        return readBinaryRequestName(keyword);
    }
    keyword.clear();
    for (int c = peek(); c != kEnd && isKeywordChar(c); c = peek()) {
        keyword.push_back(static_cast<char>(c));
        ++cur_;
    }
    if (equalsIgnoringCase(keyword, "inf") || equalsIgnoringCase(keyword, "infinity") ||
        equalsIgnoringCase(keyword, "nan"))
        return fail(itemLine_, itemOffset_, "\"" + keyword + "\" is not a number");
    return !failed_;
}

bool RibReader::readBinaryRequestName(std::string &keyword) {
    const int code = get();
    if (code == kEnd) return fail(itemLine_, itemOffset_, "binary request cut short");
    if (static_cast<size_t>(code) >= definedRequests_.size() || definedRequests_[code].empty())
        return fail(itemLine_, itemOffset_, "binary request code " + std::to_string(code) + " was never defined");
    keyword.assign(definedRequests_[code]);
    return true;
}

void RibReader::pushNumber(Request &request, double value, bool integral, bool &allIntegral) {
    request.floatPool.push_back(static_cast<float>(value));
    if (!allIntegral) return;
    if (integral)
        request.intPool.push_back(static_cast<int32_t>(value));
    else
        allIntegral = false;
}

bool RibReader::readValue(Request &request, int c) {
    Value value;
    if (isStringStart(c)) {
        const size_t start = request.charPool.size();
        if (!readStringInto(request.charPool, c)) return false;
        request.stringPool.emplace_back(start, request.charPool.size() - start);
        value.kind = Value::Kind::String;
        value.first = request.stringPool.size() - 1;
        value.count = 1;
    } else if (c == '[') {
        ++cur_;
        return readArray(request);
    } else if (isNumberStart(c) || isBinaryNumber(c)) {
        double number = 0;
        bool integral = false;
        if (!readNumber(c, number, integral)) return false;
        value.first = request.floatPool.size();
        value.firstInt = request.intPool.size();
        value.count = 1;
        bool allIntegral = true;
        pushNumber(request, number, integral, allIntegral);
        value.kind = integral ? Value::Kind::Integer : Value::Kind::Float;
    } else if (isBinaryFloatArray(c)) {
        ++cur_;
        value.first = request.floatPool.size();
        value.firstInt = request.intPool.size();
        if (!readBinaryFloats(request, c, value.count)) return false;
        value.kind = value.count == 0 ? Value::Kind::EmptyArray : Value::Kind::FloatArray;
    } else if (c == ']') {
        return fail(itemLine_, itemOffset_, "\"]\" without \"[\"");
    } else if (c >= 0x80) {
        return fail(itemLine_, itemOffset_, "reserved byte " + hexByte(c));
    } else if (c >= 0x20 && c < 0x7F) {
        return fail(itemLine_, itemOffset_, std::string("unexpected character \"") + static_cast<char>(c) + "\"");
    } else {
        return fail(itemLine_, itemOffset_, "unexpected byte " + hexByte(c));
    }
    request.args.push_back(value);
    return true;
}

bool RibReader::readArray(Request &request) {
    const size_t openLine = itemLine_, openOffset = itemOffset_;
    Value value;
    value.first = request.floatPool.size();
    value.firstInt = request.intPool.size();
    const size_t firstString = request.stringPool.size();
    bool numbers = false, strings = false, allIntegral = true;
    const auto mixed = [&] { return fail(itemLine_, itemOffset_, "array mixes numbers and strings"); };
    for (;;) {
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
            const size_t start = request.charPool.size();
            if (!readStringInto(request.charPool, c)) return false;
            request.stringPool.emplace_back(start, request.charPool.size() - start);
        } else if (isNumberStart(c) || isBinaryNumber(c)) {
            if (strings) return mixed();
            numbers = true;
            double number = 0;
            bool integral = false;
            if (!readNumber(c, number, integral)) return false;
            pushNumber(request, number, integral, allIntegral);
        } else if (isBinaryFloatArray(c)) {
            if (strings) return mixed();
            numbers = true;
            allIntegral = false;
            ++cur_;
            size_t count = 0;
            if (!readBinaryFloats(request, c, count)) return false;
        } else {
            return readValue(request, c);  // reports the stray byte
        }
    }
    if (strings) {
        value.kind = Value::Kind::StringArray;
        value.first = firstString;
        value.count = request.stringPool.size() - firstString;
    } else if (numbers) {
        value.count = request.floatPool.size() - value.first;
        value.kind = allIntegral ? Value::Kind::IntegerArray : Value::Kind::FloatArray;
        if (!allIntegral) request.intPool.resize(value.firstInt);
    } else {
        value.kind = Value::Kind::EmptyArray;
    }
    request.args.push_back(value);
    return true;
}

// A number in text: optional sign, digits, optional point and fraction,
// optional exponent; it must end where the next item begins.
bool RibReader::readNumberText(double &value, bool &integral) {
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
    if (malformed) return fail(itemLine_, itemOffset_, "malformed number \"" + printable(text) + "\"");

    const char *first = text.data() + (text[0] == '+' ? 1 : 0);
    const char *last = text.data() + text.size();
    integral = false;
    if (!fraction && !exponent) {
        long long whole = 0;
        const auto result = std::from_chars(first, last, whole);
        if (result.ec == std::errc() && result.ptr == last && whole >= INT32_MIN && whole <= INT32_MAX) {
            // "-0" keeps its sign as a float, as strtof would.
            value = whole == 0 && text[0] == '-' ? -0.0 : static_cast<double>(whole);
            integral = true;
            return true;
        }
    }
    const auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range && negativeExponent) {
        value = text[0] == '-' ? -0.0 : 0.0;  // too small for any float
        return true;
    }
    if (result.ec != std::errc() || result.ptr != last || std::fabs(value) >= kFloatOverflow)
        return fail(itemLine_, itemOffset_, "number out of range \"" + printable(text) + "\"");
    return true;
}

bool RibReader::readUnsigned(int bytes, uint64_t &value, const char *what) {
    value = 0;
    for (int i = 0; i < bytes; ++i) {
        const int c = get();
        if (c == kEnd) return fail(itemLine_, itemOffset_, std::string(what) + " cut short");
        value = value << 8 | static_cast<uint64_t>(c);
    }
    return true;
}

bool RibReader::readNumber(int c, double &value, bool &integral) {
    if (isNumberStart(c)) return readNumberText(value, integral);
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
        if (std::isfinite(value) && std::fabs(value) >= kFloatOverflow)
            return fail(itemLine_, itemOffset_, "binary double out of range for a float");
        integral = false;
    } else {
        // 0x80 + 4 * fraction bytes + (bytes - 1); signed, most significant first.
        const int code = c - 0x80;
        const int bytes = (code & 3) + 1, fractionBytes = code >> 2;
        if (!readUnsigned(bytes, bits, "binary integer")) return false;
        const int shift = 64 - 8 * bytes;
        const int64_t whole = static_cast<int64_t>(bits << shift) >> shift;
        integral = fractionBytes == 0;
        value = integral ? static_cast<double>(whole) : std::ldexp(static_cast<double>(whole), -8 * fractionBytes);
    }
    return true;
}

bool RibReader::readBinaryFloats(Request &request, int c, size_t &count) {
    uint64_t total = 0;
    if (!readUnsigned(c - 0xC8 + 1, total, "binary float array")) return false;
    count = static_cast<size_t>(total);
    // The pool grows with what the input holds, never with the count alone.
    for (uint64_t left = total; left > 0;) {
        if (cur_ == end_ && !refill()) return fail(itemLine_, itemOffset_, "binary float array cut short");
        const size_t whole = static_cast<size_t>(end_ - cur_) / 4;
        if (whole == 0) {  // one float across the end of the buffer
            uint64_t bits = 0;
            if (!readUnsigned(4, bits, "binary float array")) return false;
            request.floatPool.push_back(floatFromBits(static_cast<uint32_t>(bits)));
            --left;
            continue;
        }
        const size_t take = left < whole ? static_cast<size_t>(left) : whole;
        const size_t at = request.floatPool.size();
        request.floatPool.resize(at + take);
        float *out = request.floatPool.data() + at;
        for (size_t i = 0; i < take; ++i, cur_ += 4)
            out[i] = floatFromBits(static_cast<uint32_t>(cur_[0]) << 24 | static_cast<uint32_t>(cur_[1]) << 16 |
                                   static_cast<uint32_t>(cur_[2]) << 8 | cur_[3]);
        left -= take;
    }
    return true;
}

bool RibReader::readStringInto(std::string &out, int c) {
    ++cur_;
    if (c == '"') return readQuoted(out);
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
        if (cur_ == end_) continue;
        const int c = *cur_++;
        if (c == '"') return true;
        if (c == '\n') {
            ++line_;
            out.push_back('\n');
            continue;
        }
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
                for (int i = 0; i < 2; ++i) {
                    const int digit = peek();
                    if (digit < '0' || digit > '7') break;  // the end too
                    code = code * 8 + (digit - '0');
                    ++cur_;
                }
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

bool RibReader::defineRequest() {
    const int code = get();
    if (code == kEnd) return fail(itemLine_, itemOffset_, "binary request definition cut short");
    const int c = peek();
    if (c == kEnd || !isStringStart(c)) return fail(itemLine_, itemOffset_, "binary request definition without a name");
    std::string name;
    if (!readStringInto(name, c)) return false;
    bool keyword = !name.empty() && isKeywordStart(static_cast<unsigned char>(name[0]));
    for (const char ch : name) keyword = keyword && isKeywordChar(static_cast<unsigned char>(ch));
    if (!keyword) return fail(itemLine_, itemOffset_, "binary request definition names no request: \"" + printable(name) + "\"");
    if (definedRequests_.empty()) definedRequests_.resize(256);
    definedRequests_[code] = std::move(name);
    return true;
}

bool RibReader::defineString(int c) {
    uint64_t token = 0;
    if (!readUnsigned(c == 0xCD ? 1 : 2, token, "binary string definition")) return false;
    const int first = peek();
    if (first == kEnd || !isStringStart(first) || first == 0xCF || first == 0xD0)
        return fail(itemLine_, itemOffset_, "binary string definition without a string");
    std::string text;
    if (!readStringInto(text, first)) return false;
    if (definedStrings_.size() <= token) {
        definedStrings_.resize(token + 1);
        stringDefined_.resize(token + 1);
    }
    definedStrings_[token] = std::move(text);
    stringDefined_[token] = true;
    return true;
}

bool RibReader::useString(int c, std::string &out) {
    uint64_t token = 0;
    if (!readUnsigned(c == 0xCF ? 1 : 2, token, "binary string reference")) return false;
    if (token >= stringDefined_.size() || !stringDefined_[token])
        return fail(itemLine_, itemOffset_, "binary string token " + std::to_string(token) + " was never defined");
    out.append(definedStrings_[token]);
    return true;
}

// ---- Whole streams ----------------------------------------------------------------

namespace {

std::string readAll(RibReader &reader, const std::function<bool(const Request &)> &onRequest) {
    Request request;
    while (reader.next(request))
        if (!onRequest(request)) return "";
    return reader.error();
}

}  // namespace

std::string readRequests(std::string_view text, const std::function<bool(const Request &)> &onRequest) {
    RibReader reader(text);
    return readAll(reader, onRequest);
}

std::string readRequests(std::FILE *file, const std::function<bool(const Request &)> &onRequest) {
    RibReader reader(file);
    return readAll(reader, onRequest);
}

}  // namespace quill
