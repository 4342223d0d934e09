#pragma once
// Python objects as the value arrays the RI procedures take. A float32 or
// int32 buffer that lies C-contiguous is handed over as it is; anything else
// (other element types, strided buffers, sequences nested to any depth,
// single numbers and strings) is converted once into an array of its own.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "ri/ri.h"

namespace quillpy {

inline RtFloat toFloat(double value) {
    // Out of range is infinite, as a C cast would make it where it is defined.
    if (value > FLT_MAX) return HUGE_VALF;
    if (value < -FLT_MAX) return -HUGE_VALF;
    return static_cast<RtFloat>(value);
}

// What an error names: "Sphere() argument 2", or a parameter's token. The
// text is made only when an error is raised, so that a call converts its
// arguments without formatting anything.
class What {
public:
    What(const char *procedure, int argument) : procedure_(procedure), argument_(argument) {}
    explicit What(const char *token) : token_(token) {}
    const char *text() const;

private:
    const char *procedure_ = nullptr;
    int argument_ = 0;
    const char *token_ = nullptr;
    mutable bool made_ = false;
    mutable char text_[96];  // filled by text(), for an error only
};

enum class Kind { Float,
                  Int,
                  String };

class Values {
public:
    Values() = default;
    Values(const Values &) = delete;
    Values &operator=(const Values &) = delete;
    ~Values();

    // Takes the elements of `object` as `kind`; false with a Python error set.
    bool convert(PyObject *object, Kind kind, const What &what);

    // What the library reads: never null, even for no elements.
    RtPointer data() const { return data_; }
    RtFloat *floats() const { return static_cast<RtFloat *>(data_); }
    RtInt *ints() const { return static_cast<RtInt *>(data_); }
    RtString *strings() const { return static_cast<RtString *>(data_); }
    long long count() const { return count_; }
    RtInt length() const { return static_cast<RtInt>(count_); }
    // Whether the values are the caller's buffer, handed over as it is.
    bool borrowed() const { return hasView_; }
    // Copies the caller's buffer into an array of its own and lets it go;
    // false with MemoryError set.
    bool ownCopy();

private:
    bool convertValues(PyObject *object, Kind kind, const What &what);
    bool append(PyObject *object, Kind kind, const What &what, int depth);
    bool appendBuffer(const Py_buffer &view, Kind kind, const What &what);
    bool appendNumber(PyObject *object, Kind kind, const What &what);
    void finish(Kind kind);

    RtPointer data_ = nullptr;
    long long count_ = 0;
    Py_buffer view_{};
    bool hasView_ = false;
    std::vector<RtFloat> floats_;
    std::vector<RtInt> ints_;
    std::vector<RtString> strings_;
    // The strings keep their text alive until the call is over.
    std::vector<PyObject *> held_;
};

// A string argument as the library takes it: null for None. False with a
// Python error set for anything else, or for text with a NUL byte in it.
bool stringArgument(PyObject *object, const What &what, RtString *result);

// Float and integer arguments, with Python's own errors.
bool floatArgument(PyObject *object, const What &what, RtFloat *result);
bool intArgument(PyObject *object, const What &what, RtInt *result);

}  // namespace quillpy
