/*
 * Turns Python objects into flat C arrays of floats, 32-bit integers or strings, and single
 * arguments into single values. Values::convert either borrows a fitting buffer, leaving data_
 * inside the caller's memory, or flattens the object into a vector through append, which recurses
 * into sequences and passes buffers to appendBuffer and numbers to appendNumber. finish then
 * points data_ and count_ at that vector, so it must follow the last element added. Failures
 * travel up as false with a Python error set. Nothing is reset when a conversion starts, so use a
 * fresh Values for each one.
 */
#include "values.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace quillpy {

namespace {

// What an empty array points to, so that no value array is ever null.
RtFloat noValues[16] = {};

// Nesting deeper than any list of points, and short of the C stack's end.
constexpr int kMaxDepth = 32;

// Elements an RtInt can count.
constexpr long long kMaxElements = INT_MAX;

bool fitsInt(long long value) { return value >= INT_MIN && value <= INT_MAX; }

// The element of a buffer format: its code and whether it is stored in the
// machine's own byte order.
struct ElementFormat {
    // Zero stands for a format that is not a single element code; appendBuffer refuses it.
    char code = 0;
    bool native = true;
};

constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

ElementFormat elementFormat(const char *format) {
    ElementFormat element;
    // By the buffer protocol, a view without a format holds unsigned bytes.
    if (format == nullptr) {
        element.code = 'B';
        return element;
    }
    if (*format == '@' || *format == '=') {
        ++format;
    } else if (*format == '<') {
        element.native = kLittleEndian;
        ++format;
    } else if (*format == '>' || *format == '!') {
        element.native = !kLittleEndian;
        ++format;
    }
    // Exactly one character may follow the prefix: "<f" gives 'f', while "Zd" or "2f" gives 0.
    // Testing format[0] first keeps format[1] from being read past the terminator.
    element.code = format[0] != '\0' && format[1] == '\0' ? format[0] : 0;
    return element;
}

// The test for 0 is needed because strchr also finds the terminating NUL, which would make an
// unknown format count as an integer.
bool isIntegerCode(char code) { return code != 0 && std::strchr("bBhHiIlLqQnN?", code) != nullptr; }
bool isFloatCode(char code) { return code == 'f' || code == 'd' || code == 'e'; }

// A value of type T stored at `at`, which may be unaligned, in the machine's
// byte order or, unless `native`, the other one.
template <typename T>
T load(const char *at, bool native) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, at, sizeof bytes);
    // Swapping the ends inward reverses the bytes. For a one-byte type the loop runs zero times,
    // so byte order does not matter there.
    if (!native)
        for (size_t k = 0; k < sizeof bytes / 2; ++k) std::swap(bytes[k], bytes[sizeof bytes - 1 - k]);
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// A half-precision float (numpy's float16) as a double.
double halfValue(std::uint16_t bits) {
    // Five exponent bits biased by 15 and ten fraction bits. The normal case scales by exponent -
    // 25, the bias plus the ten fraction bits: 0x3C00 has exponent 15 and fraction 0, so 1024 *
    // 2^-10 = 1. Exponent 0 has no implied leading bit, so 0x0001 is 2^-24; exponent 31 is
    // infinity or NaN.
    const int exponent = (bits >> 10) & 0x1f;
    const double fraction = bits & 0x3ff;
    const double magnitude = exponent == 0    ? std::ldexp(fraction, -24)
                             : exponent == 31 ? (fraction == 0 ? HUGE_VAL : NAN)
                                              : std::ldexp(1024 + fraction, exponent - 25);
    return (bits & 0x8000) != 0 ? -magnitude : magnitude;
}

// One element of a buffer, read through its format.
bool readElement(const char *at, ElementFormat element, double *asFloat, long long *asInt) {
    const bool native = element.native;
    // Float codes return at once and leave *asInt untouched; integer codes break out, so that both
    // results are set. A caller wanting integers must therefore turn float codes away first, as
    // appendBuffer does.
    switch (element.code) {
        case 'e': *asFloat = halfValue(load<std::uint16_t>(at, native)); return true;
        case 'f': *asFloat = load<float>(at, native); return true;
        case 'd': *asFloat = load<double>(at, native); return true;
        case 'b': *asInt = load<signed char>(at, native); break;
        case 'B':
        case '?': *asInt = load<unsigned char>(at, native); break;
        case 'h': *asInt = load<short>(at, native); break;
        case 'H': *asInt = load<unsigned short>(at, native); break;
        case 'i': *asInt = load<int>(at, native); break;
        case 'I': *asInt = load<unsigned>(at, native); break;
        case 'l':
        case 'n': *asInt = load<long>(at, native); break;
        case 'q': *asInt = load<long long>(at, native); break;
        case 'L':
        case 'N':
        case 'Q': {
            // For an integer target the clamp matters: 2^64 - 1 cast straight to long long would
            // become -1 and pass fitsInt, whereas LLONG_MAX is refused there.
            const auto v = load<unsigned long long>(at, native);
            *asInt = v > static_cast<unsigned long long>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(v);
            break;
        }
        default: return false;
    }
    *asFloat = static_cast<double>(*asInt);
    return true;
}

}  // namespace

// A token is returned as it is; otherwise the text is formatted on the first call and kept. The
// pointer may lead into this object, so it is good only as long as the What lives.
const char *What::text() const {
    if (token_ != nullptr) return token_;
    if (!made_) std::snprintf(text_, sizeof text_, "%s() argument %d", procedure_, argument_);
    made_ = true;
    return text_;
}

// Ends the life of what data() and strings() point to, so the library must be done with them by
// then. Both releases touch Python objects and need the GIL.
Values::~Values() {
    if (hasView_) PyBuffer_Release(&view_);
    for (PyObject *object : held_) Py_DECREF(object);
}

// Growing the vectors can throw; here that becomes a MemoryError, so that the caller sees it like
// other failures, as false with an error set.
bool Values::convert(PyObject *object, Kind kind, const What &what) {
    try {
        return convertValues(object, kind, what);
    } catch (const std::bad_alloc &) {
        PyErr_Format(PyExc_MemoryError, "%s: no memory for the converted values", what.text());
        return false;
    }
}

// Strings never take the buffer way, and bytes and bytearray, which are buffers too, are kept off
// it so that append can refuse them instead of reading them as small integers. A C-contiguous
// float32 array of shape (2, 3) is borrowed as 6 values; the same shape in float64 is copied
// element by element.
bool Values::convertValues(PyObject *object, Kind kind, const What &what) {
    // The fast way: a C-contiguous buffer of exactly the library's element type.
    if (kind != Kind::String && PyObject_CheckBuffer(object) && !PyBytes_Check(object) && !PyByteArray_Check(object)) {
        // Asks for strides and format and accepts read-only memory, so nothing may be written
        // through data() while the view is borrowed.
        if (PyObject_GetBuffer(object, &view_, PyBUF_RECORDS_RO) != 0) return false;
        hasView_ = true;
        const ElementFormat element = elementFormat(view_.format);
        // Size, code and byte order must all match. Unsigned 'I' is four bytes too but is left to
        // the copying way, where each value is checked against the range of a signed integer.
        const bool exact = element.native && view_.itemsize == 4 &&
                           (kind == Kind::Float ? element.code == 'f'
                                                : element.code == 'i' || (element.code == 'l' && sizeof(long) == 4));
        // An unaligned view is read through copies, like a strided one.
        const bool aligned = reinterpret_cast<std::uintptr_t>(view_.buf) % alignof(RtFloat) == 0;
        if (exact && aligned && PyBuffer_IsContiguous(&view_, 'C')) {
            // len counts bytes: 24 bytes are 6 values. If the count is refused below, the view
            // stays held and the destructor releases it.
            count_ = view_.len / 4;
            if (count_ > kMaxElements) {
                PyErr_Format(PyExc_ValueError, "%s: %lld values are more than a request can count", what.text(), count_);
                return false;
            }
            data_ = count_ > 0 ? view_.buf : static_cast<RtPointer>(noValues);
            return true;
        }
        // The view is released on success and failure alike, and hasView_ cleared, so that
        // borrowed() tells the truth and the destructor does not release it a second time.
        const bool ok = appendBuffer(view_, kind, what);
        PyBuffer_Release(&view_);
        hasView_ = false;
        if (!ok) return false;
        finish(kind);
        return true;
    }
    if (!append(object, kind, what, 0)) return false;
    finish(kind);
    return true;
}

// Does nothing when the values are already in a vector. If the copy runs out of memory, the view
// is still held and data_ remains valid.
bool Values::ownCopy() {
    if (!hasView_) return true;
    try {
        if (view_.format != nullptr && elementFormat(view_.format).code == 'f')
            floats_.assign(floats(), floats() + count_);
        else
            ints_.assign(ints(), ints() + count_);
    } catch (const std::bad_alloc &) {
        PyErr_NoMemory();
        return false;
    }
    // Must be read before the release, after which the view's format is no longer to be used.
    const bool isFloat = view_.format != nullptr && elementFormat(view_.format).code == 'f';
    PyBuffer_Release(&view_);
    hasView_ = false;
    finish(isFloat ? Kind::Float : Kind::Int);
    return true;
}

void Values::finish(Kind kind) {
    switch (kind) {
        case Kind::Float: data_ = floats_.data(), count_ = static_cast<long long>(floats_.size()); break;
        case Kind::Int: data_ = ints_.data(), count_ = static_cast<long long>(ints_.size()); break;
        case Kind::String: data_ = strings_.data(), count_ = static_cast<long long>(strings_.size()); break;
    }
    // An empty vector's data() may be null, and data_ must not be.
    if (count_ == 0) data_ = noValues;
}

// Adds the elements of one view behind those already collected, in C order whatever the memory
// layout. It serves both a whole argument and an array inside a sequence; releasing the view is
// left to the caller.
bool Values::appendBuffer(const Py_buffer &view, Kind kind, const What &what) {
    const ElementFormat element = elementFormat(view.format);
    if (kind == Kind::String) {
        PyErr_Format(PyExc_TypeError, "%s: strings expected, not an array of numbers", what.text());
        return false;
    }
    // With suboffsets the elements lie behind further pointers, which the stride arithmetic below
    // does not follow.
    if (view.suboffsets != nullptr || !(isFloatCode(element.code) || isIntegerCode(element.code))) {
        PyErr_Format(PyExc_TypeError, "%s: arrays of element format '%s' are not taken", what.text(),
                     view.format != nullptr ? view.format : "B");
        return false;
    }
    // Integers widen to floats freely, but floats are refused for an integer array rather than
    // truncated.
    if (kind == Kind::Int && isFloatCode(element.code)) {
        PyErr_Format(PyExc_TypeError, "%s: integers expected, not an array of floats", what.text());
        return false;
    }
    const long long total = view.itemsize > 0 ? view.len / view.itemsize : 0;
    // Values from earlier items of the same sequence count as well, so a list of arrays is limited
    // as a whole.
    const long long already = kind == Kind::Float ? static_cast<long long>(floats_.size()) : static_cast<long long>(ints_.size());
    if (total + already > kMaxElements) {
        PyErr_Format(PyExc_ValueError, "%s: %lld values are more than a request can count", what.text(), total + already);
        return false;
    }
    if (kind == Kind::Float)
        floats_.reserve(static_cast<size_t>(already + total));
    else
        ints_.reserve(static_cast<size_t>(already + total));

    // Every index of every dimension, last dimension fastest.
    const int ndim = view.ndim;
    // A zero-dimensional view has an empty index and a total of 1, so its single element is read
    // straight at buf.
    std::vector<Py_ssize_t> index(static_cast<size_t>(ndim > 0 ? ndim : 0), 0);
    for (long long done = 0; done < total; ++done) {
        // The address is worked out afresh from buf for each element, which also suits negative
        // strides. With strides (48, 16), index (1, 2) lies 48 + 32 = 80 bytes in.
        const char *at = static_cast<const char *>(view.buf);
        for (int d = 0; d < ndim; ++d)
            at += index[static_cast<size_t>(d)] * (view.strides != nullptr ? view.strides[d] : view.itemsize);
        double asFloat = 0;
        long long asInt = 0;
        // The result can be ignored: the format check above has let through only codes that
        // readElement knows.
        readElement(at, element, &asFloat, &asInt);
        if (kind == Kind::Float) {
            floats_.push_back(toFloat(asFloat));
        } else {
            if (!fitsInt(asInt)) {
                PyErr_Format(PyExc_OverflowError, "%s: %lld does not fit a 32-bit integer", what.text(), asInt);
                return false;
            }
            ints_.push_back(static_cast<RtInt>(asInt));
        }
        // Counts up like an odometer. For shape (2, 3), index (0, 2) steps to 3 in the last place,
        // resets it to 0 and carries, giving (1, 0). After the last element the index wraps to
        // zeros and the outer count ends the loop.
        for (int d = ndim - 1; d >= 0; --d) {
            if (++index[static_cast<size_t>(d)] < view.shape[d]) break;
            index[static_cast<size_t>(d)] = 0;
        }
    }
    return true;
}

// Whatever is not Float is taken as Int here, so append must turn String away before calling.
bool Values::appendNumber(PyObject *object, Kind kind, const What &what) {
    if (kind == Kind::Float) {
        RtFloat value;
        if (!floatArgument(object, what, &value)) return false;
        floats_.push_back(value);
    } else {
        RtInt value;
        if (!intArgument(object, what, &value)) return false;
        ints_.push_back(value);
    }
    return true;
}

// Flattens depth first: [[1, 2], [3, 4]] adds 1, 2, 3, 4. The order of the tests matters, since
// str and bytes are sequences too and must be dealt with before the sequence branch.
bool Values::append(PyObject *object, Kind kind, const What &what, int depth) {
    // The argument itself is depth 0. This also ends the recursion for a list that contains
    // itself.
    if (depth > kMaxDepth) {
        PyErr_Format(PyExc_ValueError, "%s: sequences nested more than %d deep", what.text(), kMaxDepth);
        return false;
    }
    if (PyUnicode_Check(object)) {
        if (kind != Kind::String) {
            PyErr_Format(PyExc_TypeError, "%s: numbers expected, not str", what.text());
            return false;
        }
        RtString text;
        if (!stringArgument(object, what, &text)) return false;
        // The stored pointer leads into the str's own UTF-8 text, and the sequence loop drops its
        // reference to the item after this call, so a reference is kept until the destructor.
        Py_INCREF(object);
        held_.push_back(object);
        strings_.push_back(text);
        return true;
    }
    // bool is a subclass of int, so True is taken as 1.
    if (PyFloat_Check(object) || PyLong_Check(object)) {
        if (kind == Kind::String) {
            PyErr_Format(PyExc_TypeError, "%s: strings expected, not %.50s", what.text(), Py_TYPE(object)->tp_name);
            return false;
        }
        return appendNumber(object, kind, what);
    }
    if (PyBytes_Check(object) || PyByteArray_Check(object)) {
        PyErr_Format(PyExc_TypeError, "%s: bytes are neither numbers nor strings", what.text());
        return false;
    }
    // An array within a sequence is copied even if its element type fits, because the results of
    // all items must form one run.
    if (kind != Kind::String && PyObject_CheckBuffer(object)) {
        Py_buffer view;
        if (PyObject_GetBuffer(object, &view, PyBUF_RECORDS_RO) != 0) return false;
        const bool ok = appendBuffer(view, kind, what);
        PyBuffer_Release(&view);
        return ok;
    }
    if (PyList_Check(object) || PyTuple_Check(object) || PySequence_Check(object)) {
        // Gives a list or tuple back as itself, and a new list for other sequences; either way the
        // reference is dropped below, also after a failure.
        PyObject *fast = PySequence_Fast(object, "a sequence");
        if (fast == nullptr) return false;
        // An item's own conversion (its __float__ or __index__) may change
        // the list: each item is held while it converts, and the list must
        // keep its length for the next one to be read.
        const Py_ssize_t n = PySequence_Fast_GET_SIZE(fast);
        bool ok = true;
        for (Py_ssize_t i = 0; ok && i < n; ++i) {
            PyObject *item = PySequence_Fast_GET_ITEM(fast, i);
            Py_INCREF(item);
            ok = append(item, kind, what, depth + 1);
            Py_DECREF(item);
            if (ok && PySequence_Fast_GET_SIZE(fast) != n) {
                PyErr_Format(PyExc_RuntimeError, "%s: the sequence changed size while its items were converted", what.text());
                ok = false;
            }
            // One conversion fills only one of the three vectors, so the sum is its count. Single
            // numbers and strings have no other check that length() will fit an RtInt.
            const size_t size = floats_.size() + ints_.size() + strings_.size();
            if (ok && size > static_cast<size_t>(kMaxElements)) {
                PyErr_Format(PyExc_ValueError, "%s: more values than a request can count", what.text());
                ok = false;
            }
        }
        Py_DECREF(fast);
        return ok;
    }
    // None arrives here as well: stringArgument takes it as a single argument, but an array of
    // strings does not.
    if (kind == Kind::String) {
        PyErr_Format(PyExc_TypeError, "%s: strings expected, not %.50s", what.text(), Py_TYPE(object)->tp_name);
        return false;
    }
    // Anything else that says it is a number (numpy scalars among them).
    return appendNumber(object, kind, what);
}

// The result points into the str object, so the caller must keep that object alive as long as the
// pointer is used.
bool stringArgument(PyObject *object, const What &what, RtString *result) {
    if (object == Py_None) {
        *result = nullptr;
        return true;
    }
    if (!PyUnicode_Check(object)) {
        PyErr_Format(PyExc_TypeError, "%s: str or None expected, not %.50s", what.text(), Py_TYPE(object)->tp_name);
        return false;
    }
    Py_ssize_t size = 0;
    const char *text = PyUnicode_AsUTF8AndSize(object, &size);
    // Text that UTF-8 cannot encode, such as a lone surrogate, fails here with Python's own error.
    if (text == nullptr) return false;
    // C code would stop at the first NUL: "a\0b" has size 3 but strlen 1, and the rest would be
    // lost silently.
    if (std::strlen(text) != static_cast<size_t>(size)) {
        PyErr_Format(PyExc_ValueError, "%s: a string with a NUL character in it", what.text());
        return false;
    }
    *result = const_cast<RtString>(text);
    return true;
}

bool floatArgument(PyObject *object, const What &what, RtFloat *result) {
    if (PyFloat_CheckExact(object)) {
        *result = toFloat(PyFloat_AS_DOUBLE(object));
        return true;
    }
    if (PyUnicode_Check(object) || PyBytes_Check(object) || !(PyNumber_Check(object) || PyLong_Check(object))) {
        PyErr_Format(PyExc_TypeError, "%s: a number expected, not %.50s", what.text(), Py_TYPE(object)->tp_name);
        return false;
    }
    const double value = PyFloat_AsDouble(object);
    // -1.0 is also an ordinary value, so only a pending exception marks a failure. An int too
    // large for a double, such as 10**400, raises OverflowError here, while 1e39 fits a double and
    // becomes infinite in toFloat.
    if (value == -1.0 && PyErr_Occurred()) return false;
    *result = toFloat(value);
    return true;
}

// Requires __index__, so 2.0 is refused rather than cut to 2, while integer types other than int
// are welcome.
bool intArgument(PyObject *object, const What &what, RtInt *result) {
    if (!PyIndex_Check(object)) {
        PyErr_Format(PyExc_TypeError, "%s: an integer expected, not %.50s", what.text(), Py_TYPE(object)->tp_name);
        return false;
    }
    // An exception raised by the object's own __index__ goes on as itself.
    PyObject *index = PyNumber_Index(object);
    if (index == nullptr) return false;
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(index, &overflow);
    Py_DECREF(index);
    // Both tests are needed: beyond long long the call returns -1 with overflow set, and -1 alone
    // would pass fitsInt.
    if (overflow != 0 || !fitsInt(value)) {
        PyErr_Format(PyExc_OverflowError, "%s: the integer does not fit 32 bits", what.text());
        return false;
    }
    *result = static_cast<RtInt>(value);
    return true;
}

}  // namespace quillpy
