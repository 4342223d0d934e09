// The Python module quill. An Ri object owns one stream (one context of the
// library); its methods are the RI procedures, each made from its line of the
// library's table of requests, one converter per kind of argument, but for
// the few written by hand.
// Each call makes the object's context current in the calling thread, converts
// its arguments once and has the library write with the GIL released.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "context/lengths.h"
#include "context/request_macros.h"
#include "context/standard_functions.h"
#include "declarations/declaration.h"
#include "diagnostics/report.h"
#include "ri/current_context.h"
#include "ri/quill/ri.hpp"
#include "ri/ri.h"
#include "ribwriter/counts.h"
#include "ribwriter/handles.h"
#include "ribwriter/stream_settings.h"
#include "ribwriter/values_as_read.h"
#include "values.h"

namespace quillpy {

namespace {

// Stays null until PyInit__quill creates the class. That function keeps a reference for this
// pointer besides the one the module takes, so raise() can use it for as long as the process runs,
// even if a script deletes the name from the module.
PyObject *riErrorType = nullptr;  // quill.RiError
// The type behind every handle check below, also filled in by PyInit__quill. makeHandle allocates
// from it and convertArg compares against it, so neither may run before the module is initialised.
PyTypeObject *handleType = nullptr;

// ---- Handles ------------------------------------------------------------------

enum class HandleKind { Light,
                        Object,
                        Archive };

// The word serves both the repr and the "a light handle expected" messages. Any kind that is not
// Light or Object reads as "archive", so a new kind needs its own branch here.
const char *handleKindName(HandleKind kind) {
    return kind == HandleKind::Light ? "light" : kind == HandleKind::Object ? "object"
                                                                            : "archive";
}

// A handle is a str, its RIB form ("1", "key", the archive's name), so that
// it prints, formats and joins as the name scripts take it for. It keeps the
// stream that gave it out, and the library's handle, which only that stream
// takes: a handle is never read after its stream has ended.
struct HandleObject {
    PyUnicodeObject text;
    RtPointer pointer;
    HandleKind kind;
    RtContextHandle owner;  // the context of the stream that gave it out: a number never given again
};

HandleObject *asHandle(PyObject *object) {
    return PyObject_TypeCheck(object, handleType) ? reinterpret_cast<HandleObject *>(object) : nullptr;
}

PyObject *makeHandle(RtPointer pointer, HandleKind kind, RtContextHandle owner) {
    if (pointer == nullptr) Py_RETURN_NONE;
    // Both kinds of library handle are the address of their text, which is
    // copied here: an archive's lives only as long as its stream.
    PyObject *arguments = Py_BuildValue("(s)", static_cast<const char *>(pointer));
    if (arguments == nullptr) return nullptr;
    PyObject *object = PyUnicode_Type.tp_new(handleType, arguments, nullptr);
    Py_DECREF(arguments);
    if (object == nullptr) return nullptr;
    auto *handle = reinterpret_cast<HandleObject *>(object);
    handle->pointer = pointer;
    handle->kind = kind;
    handle->owner = owner;
    return object;
}

// Handles come from the requests that give them out; a name does the rest.
PyObject *handleNew(PyTypeObject *, PyObject *, PyObject *) {
    PyErr_SetString(PyExc_TypeError,
                    "quill.Handle objects come from LightSource, AreaLightSource, Light, ObjectBegin and ArchiveBegin; "
                    "give a handle's name as a str instead");
    return nullptr;
}

// A copy is the handle itself; pickled, it is its name.
PyObject *handleCopy(PyObject *self, PyObject *const *, Py_ssize_t) { return Py_NewRef(self); }
PyObject *handleReduce(PyObject *self, PyObject *) {
    return Py_BuildValue("(O(N))", reinterpret_cast<PyObject *>(&PyUnicode_Type), PyUnicode_FromObject(self));
}
PyObject *handleKindOf(PyObject *self, void *) { return PyUnicode_FromString(handleKindName(reinterpret_cast<HandleObject *>(self)->kind)); }

PyMethodDef handleMethods[] = {
    {"__copy__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(handleCopy)), METH_FASTCALL, nullptr},
    {"__deepcopy__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(handleCopy)), METH_FASTCALL, nullptr},
    {"__reduce__", handleReduce, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
PyGetSetDef handleGetSet[] = {
    {"kind", handleKindOf, nullptr, "'light', 'object' or 'archive'.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
PyType_Slot handleSlots[] = {
    {Py_tp_new, reinterpret_cast<void *>(handleNew)},
    {Py_tp_methods, handleMethods},
    {Py_tp_getset, handleGetSet},
    {Py_tp_doc, const_cast<char *>("A light, object or archive handle, as LightSource, Light, ObjectBegin and ArchiveBegin "
                                   "return it: a str, the handle's RIB form, that only the stream which gave it out takes.")},
    {0, nullptr},
};
// Without Py_TPFLAGS_BASETYPE, Python code cannot subclass Handle, unlike Ri. The basic size must
// be that of HandleObject, since makeHandle writes both of its fields into the allocated block.
PyType_Spec handleSpec = {"quill.Handle", sizeof(HandleObject), 0, Py_TPFLAGS_DEFAULT, handleSlots};

// ---- Reports -------------------------------------------------------------------

enum class ErrorMode { Print,
                       Raise };

// Takes the reports of one call: every one with errors="raise", else only
// those that would end the program, which become exceptions instead.
class CallReports final : public quill::ReportCatcher {
public:
    explicit CallReports(ErrorMode mode) : mode_(mode) {}
    bool caught(RtInt code, RtInt severity, const char *request, const char *message) override {
        if (mode_ == ErrorMode::Print && severity < RIE_SEVERE) return false;
        if (!any_) {
            any_ = true;
            code_ = code, severity_ = severity;
            hasRequest_ = request != nullptr;
            if (hasRequest_) request_ = request;
            message_ = message;
            while (!message_.empty() && message_.back() == '\n') message_.pop_back();
        }
        return true;
    }
    bool any() const { return any_; }
    // Sets quill.RiError for the first report taken.
    void raise() const {
        PyObject *error = PyObject_CallFunction(riErrorType, "s", message_.c_str());
        if (error == nullptr) return;
        PyObject *code = PyLong_FromLong(code_), *severity = PyLong_FromLong(severity_);
        PyObject *message = PyUnicode_DecodeUTF8(message_.data(), static_cast<Py_ssize_t>(message_.size()), "replace");
        PyObject *request = hasRequest_ ? PyUnicode_DecodeUTF8(request_.data(), static_cast<Py_ssize_t>(request_.size()), "replace")
                                        : Py_NewRef(Py_None);
        if (code != nullptr && severity != nullptr && message != nullptr && request != nullptr) {
            PyObject_SetAttrString(error, "code", code);
            PyObject_SetAttrString(error, "severity", severity);
            PyObject_SetAttrString(error, "message", message);
            PyObject_SetAttrString(error, "request", request);
            PyErr_SetObject(riErrorType, error);
        }
        Py_XDECREF(code);
        Py_XDECREF(severity);
        Py_XDECREF(message);
        Py_XDECREF(request);
        Py_DECREF(error);
    }

private:
    ErrorMode mode_;
    bool any_ = false;
    RtInt code_ = RIE_NOERROR, severity_ = RIE_INFO;
    bool hasRequest_ = false;
    std::string request_, message_;
};

void raiseRiError(RtInt code, RtInt severity, const char *request, const char *message) {
    CallReports reports(ErrorMode::Raise);
    reports.caught(code, severity, request, message);
    reports.raise();
}

// ---- The Ri object ---------------------------------------------------------------

struct RiObject {
    PyObject_HEAD RtContextHandle handle;
    quill::RenderContext *context;  // null while no stream is open
    quill::StreamSettings settings;
    bool hasSettings;  // given to the constructor; else the "rib" option at Begin
    ErrorMode errors;
    std::atomic<bool> busy;
    std::atomic<unsigned long> user;  // the thread that has it busy
    // While a procedural's Python subdivide function runs, the thread that
    // called it may call the object again; how deep, and which thread.
    int expanding;
    unsigned long expandingThread;
};

// Marks the object in use by the calling thread, or raises: a context is used
// by one thread at a time, and one call at a time, so that a call made from
// Python code that a conversion runs (an argument's __float__ or __index__)
// is refused rather than written into the middle of the call that converts.
// A call from inside a procedural's subdivide function is nested in the call
// that expands it.
class Using {
public:
    explicit Using(RiObject *self) : self_(self) {
        const unsigned long thread = PyThread_get_thread_ident();
        if (!self_->busy.exchange(true, std::memory_order_acquire)) {
            self_->user.store(thread, std::memory_order_relaxed);
            return;
        }
        if (self_->expanding > 0 && self_->expandingThread == thread) {
            nested_ = true;
            return;
        }
        if (self_->user.load(std::memory_order_relaxed) == thread)
            PyErr_SetString(PyExc_RuntimeError,
                            "quill.Ri called again from inside one of its calls (by Python code that converting an "
                            "argument ran, such as a __float__ or __index__); the inner call is refused");
        else
            PyErr_SetString(PyExc_RuntimeError, "quill.Ri used by two threads at once");
        self_ = nullptr;
    }
    ~Using() {
        if (self_ != nullptr && !nested_) self_->busy.store(false, std::memory_order_release);
    }
    explicit operator bool() const { return self_ != nullptr; }
    // Within a procedural's subdivide function, which cannot begin or end the
    // stream it writes into.
    bool nested() const { return nested_; }

private:
    RiObject *self_;
    bool nested_ = false;
};

void makeCurrent(RtContextHandle handle, quill::RenderContext *context) {
    // Several Ri objects, and the trial stream of each, may take turns on one thread, so the
    // current context can differ from the one wanted at any call. The comparison spares the
    // RiContext request when consecutive calls go to the same stream.
    if (quill::currentContext() != context) RiContext(handle);
}

void makeCurrent(RiObject *self) { makeCurrent(self->handle, self->context); }

// Whether a call hands the library enough values that releasing the GIL
// while it writes them pays. Two threads writing Points of n floats each
// (float32, AVX-512 machine): releasing for every call made them 0.61x one
// thread at n = 48 and 0.78x at 288, where handing the GIL back and forth
// costs more than the writing; 1.22x at 480, 1.45x at 576 and 1.85x at 768.
// Keeping it, they ran at 0.97x at every n. Below this a call keeps the GIL.
constexpr long long kReleaseFrom = 512;

enum class Gil { Keep,
                 Release };

// Runs `work` with the calling thread's reports going to `reports`, and the
// GIL released for a large call.
template <typename Work>
void inLibrary(CallReports &reports, Gil gil, Work &&work) {
    quill::ReportCatcher *const previous = quill::setThreadReportCatcher(&reports);
    if (gil == Gil::Release) {
        PyThreadState *const state = PyEval_SaveThread();
        work();
        PyEval_RestoreThread(state);
    } else {
        work();
    }
    quill::setThreadReportCatcher(previous);
}
template <typename Work>
void inLibrary(CallReports &reports, Work &&work) {
    inLibrary(reports, Gil::Release, work);
}

// ---- Arguments -------------------------------------------------------------------

// One converted argument: the value the procedure takes, or the array
// conversion it came from.
// Each converter sets what it reads; the arguments Python does not give are
// zeroed where they are met, so that a call's arguments cost no stores before.
struct Arg {
    RtFloat f;
    RtInt i;
    RtString s;
    RtPointer p;
    Values *v;
    RtFloat *fa;  // the floats of an array: `fixed` or v's
    RtFloat fixed[16];
};

// A list or tuple of exactly n Python floats or ints into `out`: the common
// colour, point or matrix, without the general conversion. False for anything
// else, which the general conversion then takes (and reports).
bool plainFloats(PyObject *object, Py_ssize_t n, RtFloat *out) {
    // Exact type checks keep subclasses, and any Python code they could run, out of the loop
    // below, so the item array cannot change while it is read. A wrong length also returns false
    // without setting an error: the general conversion then raises the message with the expected
    // and given counts.
    if (!(PyList_CheckExact(object) || PyTuple_CheckExact(object)) || PySequence_Fast_GET_SIZE(object) != n)
        return false;
    PyObject **items = PySequence_Fast_ITEMS(object);
    for (Py_ssize_t k = 0; k < n; ++k) {
        if (PyFloat_CheckExact(items[k])) {
            out[k] = toFloat(PyFloat_AS_DOUBLE(items[k]));
        } else if (PyLong_CheckExact(items[k])) {
            // An int too large for a double yields -1.0 with an error set. As -1 is also an
            // ordinary value, only PyErr_Occurred tells the two apart. The error is cleared
            // because false means "try the general way", which raises its own.
            const double value = PyLong_AsDouble(items[k]);
            if (value == -1.0 && PyErr_Occurred()) {
                PyErr_Clear();
                return false;
            }
            out[k] = toFloat(value);
        } else {
            // A bool lands here too, since it is a subclass of int and not exactly an int.
            // Elements already written to out do no harm, as the caller uses the array only after
            // true.
            return false;
        }
    }
    return true;
}

// The size of Call::a, which dispatch() fills without a bounds check, so no row of the table may
// have more letters than this before its L. The longest at present is MakeCubeFaceEnvironment with
// 11; the final L takes no slot.
constexpr int kMaxArgs = 12;

// Stores a function pointer as a data pointer, which the platforms with dynamic loading allow. It
// must be cast back to exactly the type it had before it is called, as the table rows do for
// RtFilterFunc, RtErrorHandler and the others.
template <typename F>
RtPointer asPointer(F function) {
    return reinterpret_cast<RtPointer>(function);
}

template <typename T, size_t N>
bool standardNamed(PyObject *object, const quill::StandardName<T> (&names)[N], const What &what, RtPointer *result) {
    RtString name = nullptr;
    if (!stringArgument(object, what, &name)) return false;
    if (T address = quill::standardAddress(names, name)) {
        *result = asPointer(address);
        return true;
    }
    PyErr_Format(PyExc_ValueError, "%s: no standard function or matrix is named '%s'", what.text(), name != nullptr ? name : "None");
    return false;
}

// A procedural whose subdivide function is a Python callable. The writer
// calls it in place, in a block of its own, with the data and the largest
// detail, then the free function, if any, with the data; what the callable
// calls is written there. The first exception either raises ends the call.
class Expansion {
public:
    Expansion() = default;
    Expansion(const Expansion &) = delete;
    Expansion &operator=(const Expansion &) = delete;
    ~Expansion() {
        // Most calls expand nothing and hold nothing.
        if (subdivide_ != nullptr) release();
    }

    // The free function is a callable or None.
    void take(RiObject *self, PyObject *data, PyObject *subdivide, PyObject *free) {
        self_ = self;
        data_ = Py_NewRef(data);
        subdivide_ = Py_NewRef(subdivide);
        free_ = free != Py_None ? Py_NewRef(free) : nullptr;
    }
    bool expands() const { return subdivide_ != nullptr; }

    // What the writer calls, with the GIL released.
    static RtVoid subdivideInPython(RtPointer expansion, RtFloat detail) {
        static_cast<Expansion *>(expansion)->run(static_cast<Expansion *>(expansion)->subdivide_, detail);
    }
    static RtVoid freeInPython(RtPointer expansion) {
        if (static_cast<Expansion *>(expansion)->free_ != nullptr)
            static_cast<Expansion *>(expansion)->run(static_cast<Expansion *>(expansion)->free_, std::nullopt);
    }

    // Raises the first exception the functions raised; false when there was none.
    bool raised() {
        if (error_[0] == nullptr) return false;
        PyErr_Restore(error_[0], error_[1], error_[2]);
        error_[0] = error_[1] = error_[2] = nullptr;
        return true;
    }

private:
    void run(PyObject *function, std::optional<RtFloat> detail) {
        const PyGILState_STATE state = PyGILState_Ensure();
        // Calls from the function into this object are nested in this one.
        const unsigned long outer = self_->expandingThread;
        self_->expandingThread = PyThread_get_thread_ident();
        ++self_->expanding;
        PyObject *result = detail ? PyObject_CallFunction(function, "Od", data_, double{*detail})
                                  : PyObject_CallOneArg(function, data_);
        --self_->expanding;
        self_->expandingThread = outer;
        if (result == nullptr && error_[0] == nullptr)
            PyErr_Fetch(&error_[0], &error_[1], &error_[2]);
        else if (result == nullptr)
            PyErr_Clear();
        Py_XDECREF(result);
        PyGILState_Release(state);
    }

    void release() {
        for (PyObject *object : {data_, subdivide_, free_, error_[0], error_[1], error_[2]}) Py_XDECREF(object);
    }

    RiObject *self_ = nullptr;
    PyObject *data_ = nullptr, *subdivide_ = nullptr, *free_ = nullptr;
    PyObject *error_[3] = {};
};

// The converted arguments of one call; what it owns lives until the call ends.
struct Call {
    Arg a[kMaxArgs];
    std::vector<std::unique_ptr<Values>> arrays;
    // The parameter list.
    std::vector<RtToken> tokens;
    std::vector<RtPointer> values;
    // The length and kind of each pair's values, which the writer checks.
    std::vector<quill::GivenValues> given;
    std::vector<PyObject *> held;
    RtInt n = 0;
    // The values each array argument holds, and the lengths the call passes.
    long long sizes[kMaxArgs];
    quill::Lengths lengths;
    // The points TransformPoints carries: a copy, so that the caller's array stays.
    std::vector<RtFloat> points;
    // The object called, and the stream it writes into: the owner the call's
    // handles must have.
    RiObject *self = nullptr;
    RtContextHandle stream = nullptr;
    // The kind of a handle the stream did not give out: the call is left
    // out instead, reported as a bad handle.
    const char *refused = nullptr;
    // The given arguments, the parameter list left out.
    Py_ssize_t count = 0;
    // A procedural whose subdivide function is Python's, called in place.
    Expansion expansion;
    ~Call() {
        for (PyObject *object : held) Py_DECREF(object);
    }
    Values *newValues() {
        arrays.push_back(std::make_unique<Values>());
        return arrays.back().get();
    }
    // Whether the library has enough values to write that the GIL is
    // released while it writes them.
    Gil gil() const {
        long long values = 0;
        for (const auto &array : arrays) values += array->count();
        return values >= kReleaseFrom ? Gil::Release : Gil::Keep;
    }
    // Whether the library reads an array of the caller's own (a buffer
    // handed over without a copy), which another thread may change.
    bool borrows() const {
        for (const auto &array : arrays)
            if (array->borrowed()) return true;
        return false;
    }
    // Takes copies of the integer arrays of the fixed arguments that the
    // caller's buffers would have lent: their values decide how much of the
    // other arrays the writer reads, so the check of them and the reading
    // must see the same numbers while another thread may change the buffer.
    // The vertex indices decide nothing read (the pairs' lengths are
    // checked). False with MemoryError set.
    template <typename Procedure>
    bool ownCounts(const Procedure &procedure) {
        for (int k = 0; k < procedure.fixed; ++k)
            if (std::strcmp(procedure.arguments[k].type, "RtInt *") == 0 && std::strcmp(procedure.arguments[k].name, "vertices") != 0 &&
                a[k].v != nullptr && a[k].v->borrowed() && !a[k].v->ownCopy())
                return false;
        return true;
    }
};

// A non-null address to stand in for the values of an undeclared token. Its given length is 0, so
// no element of it is announced to the writer.
RtFloat undeclaredValues[1] = {};

bool isRibOption(const char *name) { return name != nullptr && quill::StreamSettings::isRibOption(name); }

// The dict of a parameter list, in its order, typed as the stream declares
// each token. An undeclared token still goes to the library, which reports it.
bool convertParams(RiObject *self, PyObject *dict, bool ribOption, Call &call) {
    if (!PyDict_Check(dict)) {
        PyErr_Format(PyExc_TypeError, "the parameter list must be a dict, not %.50s", Py_TYPE(dict)->tp_name);
        return false;
    }
    const Py_ssize_t size = PyDict_Size(dict);
    call.tokens.reserve(static_cast<size_t>(size));
    call.values.reserve(static_cast<size_t>(size));
    call.given.reserve(static_cast<size_t>(size));
    call.held.reserve(static_cast<size_t>(2 * size));
    Py_ssize_t position = 0;
    PyObject *key = nullptr, *value = nullptr;
    while (PyDict_Next(dict, &position, &key, &value)) {
        // Held, as the dict may change while the GIL is released.
        Py_INCREF(key);
        Py_INCREF(value);
        call.held.push_back(key);
        call.held.push_back(value);
        if (!PyUnicode_Check(key)) {
            PyErr_Format(PyExc_TypeError, "parameter names are str, not %.50s", Py_TYPE(key)->tp_name);
            return false;
        }
        RtString token = nullptr;
        if (!stringArgument(key, What("parameter name"), &token)) return false;
        Kind kind = Kind::Float;
        bool declared = true;
        if (ribOption) {
            // The tokens of the "rib" option, which no stream declares; the
            // library reports one it does not know.
            const quill::StreamSettings::Kind setting = quill::StreamSettings::kindOf(token);
            declared = setting != quill::StreamSettings::Kind::Unknown;
            kind = setting == quill::StreamSettings::Kind::Integer ? Kind::Int : Kind::String;
        } else {
            const quill::TokenDeclaration *declaration =
                self->context != nullptr ? quill::declarationInContext(self->context, token) : nullptr;
            if (declaration == nullptr && quill::isHandleIdToken(token))
                kind = Kind::String;  // the light's name, which the library takes undeclared
            else if (declaration == nullptr)
                declared = false;
            else if (declaration->valueType == quill::TypeString)
                kind = Kind::String;
            else if (declaration->valueType == quill::TypeInteger)
                kind = Kind::Int;
            else if (quill::floatsPerElement(declaration->valueType) == 0)
                declared = false;
        }
        call.tokens.push_back(token);
        if (!declared) {
            // The library leaves it out with its report and reads none of it.
            call.values.push_back(undeclaredValues);
            call.given.push_back({0, quill::GivenValues::Floats});
            continue;
        }
        Values *values = call.newValues();
        if (!values->convert(value, kind, What(token))) return false;
        if (ribOption && values->count() != 1) {
            // The option reads one value of each token.
            PyErr_Format(PyExc_ValueError, "\"rib\" \"%s\": one value expected, %lld given", token, values->count());
            return false;
        }
        call.values.push_back(values->data());
        call.given.push_back({values->count(), kind == Kind::String ? quill::GivenValues::Strings
                                               : kind == Kind::Int  ? quill::GivenValues::Integers
                                                                    : quill::GivenValues::Floats});
    }
    call.n = static_cast<RtInt>(call.tokens.size());
    return true;
}

// ---- One converter per kind of argument ----------------------------------------------

// The kinds of argument of the table, as the C++ interface names them: the
// type's name in ri.h, a type of its own each, so that types ri.h makes the
// same (a light and an object handle, a matrix and a basis) convert apart.
namespace kind = quill::detail::kind;

// Each converter: take() converts a Python object into the Arg, false with a
// Python error set; c() gives the value the procedure takes; length() the
// values of an array (-1 for any other argument). Ints, floats and bools
// take the fast paths, and nothing is formatted unless an error is raised.
template <typename Kind>
struct Converter;

// Scripts often give a number as a sequence of one ([45], (1,), a numpy
// array of one element): 1 with its item in `item` (a new reference), 0 for
// anything else, -1 with the error that reading the sequence raised.
int onlyItem(PyObject *object, PyObject **item) {
    if (PyUnicode_Check(object) || PyBytes_Check(object) || PyByteArray_Check(object) || !PySequence_Check(object)) return 0;
    const Py_ssize_t size = PySequence_Size(object);
    if (size < 0) {
        // A numpy array of no dimensions has no length, and is a number.
        if (!PyErr_ExceptionMatches(PyExc_TypeError)) return -1;
        PyErr_Clear();
        return 0;
    }
    if (size != 1) return 0;
    *item = PySequence_GetItem(object, 0);
    return *item != nullptr ? 1 : -1;
}

// A number's slow path: any number Python converts, or a sequence of one.
template <typename T>
bool numberArgument(PyObject *object, const What &what, T *result, bool (*convert)(PyObject *, const What &, T *)) {
    PyObject *item = nullptr;
    switch (onlyItem(object, &item)) {
        case 1: {
            const bool ok = convert(item, what, result);
            Py_DECREF(item);
            return ok;
        }
        case 0: return convert(object, what, result);
        default: return false;
    }
}

template <>
struct Converter<kind::RtFloat> {
    static bool take(Call &, Arg &arg, PyObject *object, const What &what) {
        if (PyFloat_CheckExact(object)) {
            arg.f = toFloat(PyFloat_AS_DOUBLE(object));
            return true;
        }
        if (PyLong_CheckExact(object)) {
            const double value = PyLong_AsDouble(object);
            if (value != -1.0 || !PyErr_Occurred()) {
                arg.f = toFloat(value);
                return true;
            }
            PyErr_Clear();
        }
        return numberArgument(object, what, &arg.f, floatArgument);
    }
    static RtFloat c(const Arg &arg) { return arg.f; }
    static long long length(const Arg &) { return -1; }
};

// Integers, and booleans, which are 16 bits.
template <int Bits>
struct IntegerConverter {
    static bool take(Call &, Arg &arg, PyObject *object, const What &what) {
        constexpr long kLimit = 1L << (Bits - 1);
        if (PyLong_CheckExact(object)) {
            int overflow = 0;
            const long value = PyLong_AsLongAndOverflow(object, &overflow);
            if (overflow == 0 && value >= -kLimit && value < kLimit) {
                arg.i = static_cast<RtInt>(value);
                return true;
            }
        }
        if (!numberArgument(object, what, &arg.i, intArgument)) return false;
        if (arg.i >= -kLimit && arg.i < kLimit) return true;
        PyErr_Format(PyExc_OverflowError, "%s: a boolean is 16 bits", what.text());
        return false;
    }
    static long long length(const Arg &) { return -1; }
};
template <>
struct Converter<kind::RtInt> : IntegerConverter<32> {
    static RtInt c(const Arg &arg) { return arg.i; }
};
template <>
struct Converter<kind::RtBoolean> : IntegerConverter<16> {
    static RtBoolean c(const Arg &arg) { return static_cast<RtBoolean>(arg.i); }
};

// Whether `handle` is one the call's stream gave out; if not, the call is
// left out with a report that says why.
bool ownHandle(Call &call, const HandleObject *handle) {
    if (handle->owner == call.stream) return true;
    if (call.refused == nullptr) call.refused = handleKindName(handle->kind);
    return false;
}

// Names and strings, None for null; an archive handle stands for its name,
// the copy the handle keeps.
struct TextConverter {
    static bool take(Call &call, Arg &arg, PyObject *object, const What &what) {
        if (const HandleObject *handle = asHandle(object); handle != nullptr && handle->kind == HandleKind::Archive)
            (void)ownHandle(call, handle);
        return stringArgument(object, what, &arg.s);
    }
    static RtString c(const Arg &arg) { return arg.s; }
    static long long length(const Arg &) { return -1; }
};
template <>
struct Converter<kind::RtToken> : TextConverter {};
template <>
struct Converter<kind::RtString> : TextConverter {};

// Colours, points, bounds and matrices: exactly N numbers, in any form.
template <long long N>
struct FloatsConverter {
    static bool take(Call &call, Arg &arg, PyObject *object, const What &what) {
        if (plainFloats(object, N, arg.fixed)) {
            arg.fa = arg.fixed;
            return true;
        }
        arg.v = call.newValues();
        if (!arg.v->convert(object, Kind::Float, what)) return false;
        if (arg.v->count() != N) {
            PyErr_Format(PyExc_ValueError, "%s: %lld numbers expected, %lld given", what.text(), N, arg.v->count());
            return false;
        }
        arg.fa = arg.v->floats();
        return true;
    }
    static RtFloat *c(const Arg &arg) { return arg.fa; }
    static long long length(const Arg &) { return -1; }
};
template <>
struct Converter<kind::RtColor> : FloatsConverter<3> {};
template <>
struct Converter<kind::RtPoint> : FloatsConverter<3> {};
template <>
struct Converter<kind::RtBound> : FloatsConverter<6> {};
template <>
struct Converter<kind::RtMatrix> : FloatsConverter<16> {
    static RtFloat (*c(const Arg &arg))[4] { return reinterpret_cast<RtFloat(*)[4]>(arg.fa); }
};
// A basis: a standard one by name, or 16 numbers.
template <>
struct Converter<kind::RtBasis> : Converter<kind::RtMatrix> {
    static bool take(Call &call, Arg &arg, PyObject *object, const What &what) {
        if (!PyUnicode_Check(object)) return Converter<kind::RtMatrix>::take(call, arg, object, what);
        if (!standardNamed(object, quill::kStandardBases, what, &arg.p)) return false;
        arg.fa = static_cast<RtFloat *>(arg.p);
        return true;
    }
};

// Arrays of any length, which the writer checks against the request's counts.
template <Kind K>
struct ArrayConverter {
    static bool take(Call &call, Arg &arg, PyObject *object, const What &what) {
        arg.v = call.newValues();
        return arg.v->convert(object, K, what);
    }
    static long long length(const Arg &arg) { return arg.v->count(); }
};
template <>
struct Converter<kind::RtFloat *> : ArrayConverter<Kind::Float> {
    static RtFloat *c(const Arg &arg) { return arg.v->floats(); }
};
template <>
struct Converter<kind::RtInt *> : ArrayConverter<Kind::Int> {
    static RtInt *c(const Arg &arg) { return arg.v->ints(); }
};
template <>
struct Converter<kind::RtToken *> : ArrayConverter<Kind::String> {
    static RtString *c(const Arg &arg) { return arg.v->strings(); }
};
template <>
struct Converter<kind::RtString *> : Converter<kind::RtToken *> {};

// Handles the module made, or a handle's name, which the stream looks up
// among its own; None is null, which the library reports.
template <HandleKind K>
struct HandleConverter {
    static bool take(Call &call, Arg &arg, PyObject *object, const What &what) {
        arg.p = nullptr;
        if (object == Py_None) return true;
        const HandleObject *handle = asHandle(object);
        if (handle == nullptr && PyUnicode_Check(object))
            return stringArgument(object, what, reinterpret_cast<RtString *>(&arg.p));
        if (handle == nullptr || handle->kind != K) {
            PyErr_Format(PyExc_TypeError, "%s: a %s handle expected", what.text(), handleKindName(K));
            return false;
        }
        if (ownHandle(call, handle)) arg.p = handle->pointer;
        return true;
    }
    static RtPointer c(const Arg &arg) { return arg.p; }
    static long long length(const Arg &) { return -1; }
};
template <>
struct Converter<kind::RtLightHandle> : HandleConverter<HandleKind::Light> {};
template <>
struct Converter<kind::RtObjectHandle> : HandleConverter<HandleKind::Object> {};

// The standard functions, by name (the Ri type holds their names too).
template <typename Function, auto &Names>
struct FunctionConverter {
    static bool take(Call &, Arg &arg, PyObject *object, const What &what) { return standardNamed(object, Names, what, &arg.p); }
    static Function c(const Arg &arg) { return reinterpret_cast<Function>(arg.p); }
    static long long length(const Arg &) { return -1; }
};
template <>
struct Converter<kind::RtFilterFunc> : FunctionConverter<RtFilterFunc, quill::kStandardFilters> {};
template <>
struct Converter<kind::RtErrorHandler> : FunctionConverter<RtErrorHandler, quill::kStandardErrorHandlers> {};
template <>
struct Converter<kind::RtProc2SubdivFunc> : FunctionConverter<RtProc2SubdivFunc, quill::kStandardProcedurals2> {};
template <>
struct Converter<kind::RtProc2BoundFunc> : FunctionConverter<RtProc2BoundFunc, quill::kStandardBounds> {};
// No Python callable becomes a C callback: the argument is left out, null.
template <>
struct Converter<kind::RtArchiveCallback> {
    static bool take(Call &, Arg &, PyObject *, const What &) { return true; }
    static RtArchiveCallback c(const Arg &) { return nullptr; }
    static long long length(const Arg &) { return -1; }
};

// What a method returns for the procedure's result.
enum class Result { None,
                    Light,
                    Object,
                    Archive,
                    Token,
                    Points };
template <typename Kind>
constexpr Result kResult = Result::None;
template <>
constexpr Result kResult<kind::RtLightHandle> = Result::Light;
template <>
constexpr Result kResult<kind::RtObjectHandle> = Result::Object;
template <>
constexpr Result kResult<kind::RtArchiveHandle> = Result::Archive;
template <>
constexpr Result kResult<kind::RtToken> = Result::Token;

template <typename T>
RtPointer resultPointer(T result) {
    if constexpr (std::is_pointer_v<T>) return const_cast<void *>(static_cast<const void *>(result));
    return nullptr;
}

// ---- The procedures --------------------------------------------------------------

// One argument of a method's table line, as the table has it.
struct Argument {
    const char *name;
    const char *type;
    const char *slot;  // "" for one the stream does not hold: a count the writer takes from its array
};

// Forms of calls that scripts written for other bindings make, beside the
// table's: the count first, as the C procedure takes it (Polygon(4, params),
// Points(n, params)), which the request is then written with and its
// parameters checked against; and the numbers one by one where the line
// takes one array (MotionBegin(0, 1), Color(1, 0, 0)).
enum class Form { Table,
                  LeadingCount,
                  NumbersOneByOne };
struct OtherForm {
    const char *name;
    Form form;
};
constexpr OtherForm kOtherForms[] = {
    {"Polygon", Form::LeadingCount},
    {"Points", Form::LeadingCount},
    {"MotionBegin", Form::NumbersOneByOne},
    {"Color", Form::NumbersOneByOne},
    {"Opacity", Form::NumbersOneByOne},
};
constexpr Form otherForm(std::string_view name) {
    for (const OtherForm &other : kOtherForms)
        if (name == other.name) return other.form;
    return Form::Table;
}

struct Procedure;
using Convert = bool (*)(const Procedure &procedure, Call &c, PyObject *const *args);
using Body = RtPointer (*)(Call &c);

// Which arguments of a line are floats: single numbers, which a request
// prints, arrays of a fixed size (colours, points, bounds, matrices) and
// arrays of any length.
struct FloatArguments {
    unsigned numbers = 0, arrays = 0;    // a bit for each argument
    unsigned char sizes[kMaxArgs] = {};  // of each fixed-size array
};

struct Procedure {
    const char *name;
    const Argument *arguments;
    int fixed;    // arguments of the table line
    int taken;    // those Python gives
    bool params;  // a parameter list follows them, a dict
    Result result;
    Convert convert;    // the arguments Python gives into the Call
    Body body;          // the procedure's call
    int optional = 0;   // the last of those Python gives that may be left out: None
    bool rest = false;  // any further arguments follow them, which the converter takes
    // Whether the call passes lengths, so that the writer can check it
    // without writing.
    bool checks = false;
    FloatArguments floats{};
    Form form = Form::Table;  // another form the method also takes
};

template <size_t N>
FloatArguments floatArguments(const Argument (&arguments)[N]) {
    FloatArguments floats;
    for (size_t k = 0; k + 1 < N; ++k) {
        const std::string type = arguments[k].type;
        if (type == "RtFloat")
            floats.numbers |= 1U << k;
        else if (type == "RtFloat *")
            floats.arrays |= 1U << k;
        else
            floats.sizes[k] = type == "RtColor" || type == "RtPoint" ? 3 : type == "RtBound"                     ? 6
                                                                       : type == "RtMatrix" || type == "RtBasis" ? 16
                                                                                                                 : 0;
    }
    return floats;
}

// The arguments of a line Python gives: those with a slot.
template <size_t N>
constexpr int taken(const Argument (&arguments)[N]) {
    int count = 0;
    for (size_t k = 0; k + 1 < N; ++k) count += arguments[k].slot[0] != '\0' ? 1 : 0;
    return count;
}

// Whether Python gives argument k: a count the stream does not hold, or an
// argument of another kind the stream does not hold, it does not.
bool given(const Procedure &procedure, int k) { return procedure.arguments[k].slot[0] != '\0'; }

// The arguments of a line, each through the converter of its kind. The
// arguments Python does not give stay 0 or null; every array's length is
// kept for the writer.
template <typename... Kinds>
bool convertArguments(const Procedure &procedure, Call &c, PyObject *const *args) {
    int k = 0, taken = 0;
    bool ok = true;
    const auto one = [&](auto converter) {
        using C = decltype(converter);
        if (!ok) return;
        if (given(procedure, k)) {
            ok = C::take(c, c.a[k], args[taken], What(procedure.name, taken + 1));
            ++taken;
            if (ok) c.sizes[k] = C::length(c.a[k]);
        } else {
            c.a[k].f = 0, c.a[k].i = 0, c.a[k].s = nullptr, c.a[k].p = nullptr, c.a[k].v = nullptr, c.a[k].fa = nullptr;
            c.sizes[k] = -1;
        }
        ++k;
    };
    (one(Converter<Kinds>{}), ...);
    (void)one;  // a line without arguments
    return ok;
}

// The procedure's call with the converted arguments, the pairs and the lengths.
template <typename... Kinds, size_t... K, typename Procedure>
RtPointer callWithArguments(Call &c, std::index_sequence<K...>, Procedure procedure) {
    if constexpr (std::is_void_v<decltype(procedure(Converter<Kinds>::c(c.a[K])...))>) {
        procedure(Converter<Kinds>::c(c.a[K])...);
        return nullptr;
    } else {
        return resultPointer(procedure(Converter<Kinds>::c(c.a[K])...));
    }
}
template <typename... Kinds, typename Procedure>
RtPointer callFixed(Call &c, Procedure procedure) {
    return callWithArguments<Kinds...>(c, std::index_sequence_for<Kinds...>{}, procedure);
}
#define QUILL_PY_PAIRS c.n, c.tokens.data(), c.values.data()
#define QUILL_PY_CALL(...) [&](auto... argument) { return __VA_ARGS__; }

// Each line of the table the module takes (table and layout): its arguments,
// then its procedure. Those the table marks hand or none are written below.
#define QUILL_PY_ARGUMENTS_A(Type, name, slot) {#name, #Type, #slot}, QUILL_PY_ARGUMENTS_B
#define QUILL_PY_ARGUMENTS_B(Type, name, slot) {#name, #Type, #slot}, QUILL_PY_ARGUMENTS_A
#define QUILL_PY_ARGUMENTS_A_END
#define QUILL_PY_ARGUMENTS_B_END
#define QUILL_PY_KINDS(arguments) QUILL_END(QUILL_PY_KINDS_FIRST arguments)
#define QUILL_PY_KINDS_FIRST(Type, name, slot) kind::Type QUILL_PY_KINDS_A
#define QUILL_PY_KINDS_A(Type, name, slot) , kind::Type QUILL_PY_KINDS_B
#define QUILL_PY_KINDS_B(Type, name, slot) , kind::Type QUILL_PY_KINDS_A
#define QUILL_PY_KINDS_FIRST_END
#define QUILL_PY_KINDS_A_END
#define QUILL_PY_KINDS_B_END
#define QUILL_PY_table(...) __VA_ARGS__
#define QUILL_PY_layout(...) __VA_ARGS__
#define QUILL_PY_hand(...)
#define QUILL_PY_none(...)
#define QUILL_PY_LINE(Tools, Name, Params, Checks, ResultKind, Arguments, Invocation)                                        \
    QUILL_PY_##Tools(namespace line_##Name {                                                                                 \
        const Argument arguments[] = {QUILL_END(QUILL_PY_ARGUMENTS_A Arguments){nullptr, nullptr, nullptr}};                 \
        RtPointer body(Call &c) {                                                                                            \
            c.lengths.arguments = c.sizes;                                                                                   \
            return callFixed<QUILL_PY_KINDS(Arguments)>(c, QUILL_PY_CALL Invocation);                                        \
        }                                                                                                                    \
        const Procedure procedure = {#Name, arguments, static_cast<int>(std::size(arguments)) - 1, taken(arguments), Params, \
                                     kResult<kind::ResultKind>, convertArguments<QUILL_PY_KINDS(Arguments)>, body,           \
                                     0, false, Checks, floatArguments(arguments), otherForm(#Name)};                         \
    })
#define RI_REQUEST(Name, Block, Tools, Arguments) QUILL_PY_LINE(Tools, Name, false, false, RtVoid, Arguments, (Ri##Name(argument...)))
#define RI_ARRAY_REQUEST(Name, Block, Tools, Arguments) \
    QUILL_PY_LINE(Tools, Name, false, true, RtVoid, Arguments, (Quill##Name(argument..., &c.lengths)))
#define RI_VECTOR_REQUEST(Name, Block, Tools, Arguments) \
    QUILL_PY_LINE(Tools, Name, false, true, RtVoid, Arguments, (Quill##Name##V(argument..., &c.lengths)))
#define RI_PARAM_REQUEST(Name, Block, Tools, Arguments) \
    QUILL_PY_LINE(Tools, Name, true, true, RtVoid, Arguments, (Quill##Name##V(argument..., QUILL_PY_PAIRS, &c.lengths)))
#define RI_CUSTOM_REQUEST(Result, Name, Block, Tools, Arguments) \
    QUILL_PY_LINE(Tools, Name, false, false, Result, Arguments, (Ri##Name(argument...)))
#define RI_CUSTOM_PARAM_REQUEST(Result, Name, Block, Tools, Arguments) \
    QUILL_PY_LINE(Tools, Name, true, true, Result, Arguments, (Quill##Name##V(argument..., QUILL_PY_PAIRS, &c.lengths)))
#include "context/requests.def"

// The requests written by hand: lights, whose stream holds the number the
// writer gives them, objects, and procedurals, whose data are strings.
namespace hand {
const Argument light[] = {{"name", "RtToken", "s"}, {nullptr, nullptr, nullptr}};
RtPointer lightSource(Call &c) { return QuillLightSourceV(c.a[0].s, QUILL_PY_PAIRS, &c.lengths); }
RtPointer areaLightSource(Call &c) { return QuillAreaLightSourceV(c.a[0].s, QUILL_PY_PAIRS, &c.lengths); }
const Argument none[] = {{nullptr, nullptr, nullptr}};
RtPointer objectBegin(Call &) { return RiObjectBegin(); }
// Procedural(data, bound, subdivfunc, freefunc=None): a standard function by
// name, whose data are strings, or a Python callable, called in place.
const Argument proceduralArguments[] = {{"data", "RtString *", "S"},
                                        {"bound", "RtBound", "6f"},
                                        {"subdivfunc", "RtProcSubdivFunc", "s"},
                                        {"freefunc", "RtProcFreeFunc", "s"},
                                        {nullptr, nullptr, nullptr}};
bool convertProcedural(const Procedure &procedure, Call &c, PyObject *const *args) {
    if (!Converter<kind::RtBound>::take(c, c.a[1], args[1], What(procedure.name, 2))) return false;
    if (args[3] != Py_None && !PyCallable_Check(args[3])) {
        PyErr_Format(PyExc_TypeError, "%s: a callable or None expected, not %.50s", What(procedure.name, 4).text(),
                     Py_TYPE(args[3])->tp_name);
        return false;
    }
    if (PyCallable_Check(args[2])) {
        c.expansion.take(c.self, args[0], args[2], args[3]);
        return true;
    }
    if (!Converter<kind::RtString *>::take(c, c.a[0], args[0], What(procedure.name, 1)) ||
        !standardNamed(args[2], quill::kStandardProcedurals, What(procedure.name, 3), &c.a[2].p))
        return false;
    c.sizes[0] = c.a[0].v->count();
    c.lengths.arguments = c.sizes;
    return true;
}
RtPointer procedural(Call &c) {
    if (c.expansion.expands()) {
        c.lengths.expandOwn = true;
        QuillProcedural(&c.expansion, c.a[1].fa, Expansion::subdivideInPython, Expansion::freeInPython, &c.lengths);
    } else {
        QuillProcedural(c.a[0].v->strings(), c.a[1].fa, reinterpret_cast<RtProcSubdivFunc>(c.a[2].p), nullptr, &c.lengths);
    }
    return nullptr;
}
// TransformPoints(fromspace, tospace, points): three numbers a point; the
// method returns the points carried, or None.
const Argument transformArguments[] = {{"fromspace", "RtToken", "s"}, {"tospace", "RtToken", "s"}, {"points", "RtPoint *", "F"}, {nullptr, nullptr, nullptr}};
bool convertTransformPoints(const Procedure &procedure, Call &c, PyObject *const *args) {
    if (!convertArguments<kind::RtToken, kind::RtToken, kind::RtFloat *>(procedure, c, args)) return false;
    if (c.a[2].v->count() % 3 == 0) return true;
    PyErr_SetString(PyExc_ValueError, "TransformPoints: three numbers a point");
    return false;
}
RtPointer transformPoints(Call &c) {
    c.points.assign(c.a[2].v->floats(), c.a[2].v->floats() + c.a[2].v->count());
    return RiTransformPoints(c.a[0].s, c.a[1].s, static_cast<RtInt>(c.points.size() / 3), reinterpret_cast<RtPoint *>(c.points.data()));
}
// ArchiveRecord(type, text, *args): the text as it stands, never a format
// of the library's; with arguments, the text % args, as Python formats it.
const Argument record[] = {{"type", "RtToken", "s"}, {"text", "RtString", "s"}, {nullptr, nullptr, nullptr}};
bool convertArchiveRecord(const Procedure &procedure, Call &c, PyObject *const *args) {
    if (!Converter<kind::RtToken>::take(c, c.a[0], args[0], What(procedure.name, 1))) return false;
    if (c.count <= 2) return Converter<kind::RtString>::take(c, c.a[1], args[1], What(procedure.name, 2));
    PyObject *rest = PyTuple_New(c.count - 2);
    if (rest == nullptr) return false;
    for (Py_ssize_t k = 2; k < c.count; ++k) PyTuple_SET_ITEM(rest, k - 2, Py_NewRef(args[k]));
    PyObject *text = PyUnicode_Check(args[1]) ? PyUnicode_Format(args[1], rest) : nullptr;
    Py_DECREF(rest);
    if (text == nullptr) {
        if (!PyErr_Occurred())
            PyErr_Format(PyExc_TypeError, "%s: a format str expected before its arguments, not %.50s",
                         What(procedure.name, 2).text(), Py_TYPE(args[1])->tp_name);
        return false;
    }
    c.held.push_back(text);
    return Converter<kind::RtString>::take(c, c.a[1], text, What(procedure.name, 2));
}
RtPointer archiveRecord(Call &c) {
    RiArchiveRecord(c.a[0].s, const_cast<char *>("%s"), c.a[1].s != nullptr ? c.a[1].s : "");
    return nullptr;
}
}  // namespace hand

// Every method: the lines of the table in its order, those by hand beside them.
#define QUILL_PY_ENTRY(Tools, Name) QUILL_PY_##Tools(&line_##Name::procedure, )
#define RI_REQUEST(Name, Block, Tools, Arguments) QUILL_PY_ENTRY(Tools, Name)
#define RI_ARRAY_REQUEST(Name, Block, Tools, Arguments) QUILL_PY_ENTRY(Tools, Name)
#define RI_VECTOR_REQUEST(Name, Block, Tools, Arguments) QUILL_PY_ENTRY(Tools, Name)
#define RI_PARAM_REQUEST(Name, Block, Tools, Arguments) QUILL_PY_ENTRY(Tools, Name)
#define RI_CUSTOM_REQUEST(Result, Name, Block, Tools, Arguments) QUILL_PY_ENTRY(Tools, Name)
#define RI_CUSTOM_PARAM_REQUEST(Result, Name, Block, Tools, Arguments) QUILL_PY_ENTRY(Tools, Name)
const Procedure kHandProcedures[] = {
    {"LightSource", hand::light, 1, 1, true, Result::Light, convertArguments<kind::RtToken>, hand::lightSource, 0, false, true},
    {"AreaLightSource", hand::light, 1, 1, true, Result::Light, convertArguments<kind::RtToken>, hand::areaLightSource, 0, false, true},
    {"ObjectBegin", hand::none, 0, 0, false, Result::Object, convertArguments<>, hand::objectBegin},
    {"Procedural", hand::proceduralArguments, 4, 4, false, Result::None, hand::convertProcedural, hand::procedural, 1, false, true,
     floatArguments(hand::proceduralArguments)},
    {"ArchiveRecord", hand::record, 2, 2, false, Result::None, hand::convertArchiveRecord, hand::archiveRecord, 0, true},
    {"TransformPoints", hand::transformArguments, 3, 3, false, Result::Points, hand::convertTransformPoints, hand::transformPoints},
};
const Procedure *const kTableProcedures[] = {
#include "context/requests.def"
};
#undef QUILL_PY_ENTRY
#undef QUILL_PY_table
#undef QUILL_PY_layout
#undef QUILL_PY_hand
#undef QUILL_PY_none
#undef QUILL_PY_LINE
#undef QUILL_PY_PAIRS
#undef QUILL_PY_CALL

constexpr size_t kTableCount = std::size(kTableProcedures);
constexpr size_t kProcedureCount = kTableCount + std::size(kHandProcedures);

const Procedure &procedureAt(size_t k) { return k < kTableCount ? *kTableProcedures[k] : kHandProcedures[k - kTableCount]; }

PyObject *noStream(const char *procedure) {
    std::string message = std::string(procedure) + ": no stream is open (Begin first, or the stream has ended)";
    raiseRiError(RIE_NOTSTARTED, RIE_SEVERE, procedure, message.c_str());
    return nullptr;
}

// Puts keyword arguments in their places; false with a Python error set.
bool placeKeywords(const Procedure &procedure, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames, PyObject **placed,
                   Py_ssize_t &count) {
    const Py_ssize_t positional = procedure.taken;
    const Py_ssize_t most = positional + (procedure.params ? 1 : 0);
    for (Py_ssize_t k = 0; k < most; ++k) placed[k] = k < nargs ? args[k] : nullptr;
    const Py_ssize_t keywords = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t w = 0; w < keywords; ++w) {
        const char *keyword = PyUnicode_AsUTF8(PyTuple_GET_ITEM(kwnames, w));
        if (keyword == nullptr) return false;
        Py_ssize_t place = -1;
        for (int k = 0, at = 0; k < procedure.fixed && place < 0; ++k)
            if (given(procedure, k)) {
                if (std::strcmp(procedure.arguments[k].name, keyword) == 0) place = at;
                ++at;
            }
        if (place < 0 && procedure.params && std::strcmp(keyword, "params") == 0) place = positional;
        if (place < 0) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%s'", procedure.name, keyword);
            return false;
        }
        if (placed[place] != nullptr) {
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", procedure.name, keyword);
            return false;
        }
        placed[place] = args[nargs + w];
    }
    count = most;
    while (count > 0 && placed[count - 1] == nullptr) --count;
    for (int k = 0, at = 0; k < procedure.fixed; ++k)
        if (given(procedure, k) && at++ < count && placed[at - 1] == nullptr) {
            PyErr_Format(PyExc_TypeError, "%s() missing argument '%s'", procedure.name, procedure.arguments[k].name);
            return false;
        }
    return true;
}

// With errors="raise": whether the call would report nothing, checked by the
// writer without writing. A call that passes lengths is made as a check of
// the whole of itself (the array rules, its pairs and values, what else the
// request reports); the floats of its fixed arguments are checked as the
// request writes them. False with the first report in `verdict`, or caught.
bool checkCall(RiObject *self, const Procedure &procedure, Call &call, quill::Verdict &verdict) {
    verdict.whole = true;
    if (procedure.checks) {
        call.lengths.check = &verdict;
        procedure.body(call);
        call.lengths.check = nullptr;
        if (verdict) return false;
    }
    RtFloat numbers[kMaxArgs];
    quill::FloatSpan arrays[kMaxArgs];
    size_t count = 0, spans = 0;
    for (int k = 0; k < procedure.fixed; ++k) {
        if (!given(procedure, k)) continue;
        const Arg &arg = call.a[k];
        if ((procedure.floats.numbers >> k & 1U) != 0) numbers[count++] = arg.f;
        if ((procedure.floats.arrays >> k & 1U) != 0) arrays[spans++] = {arg.v->floats(), static_cast<size_t>(arg.v->count())};
        if (procedure.floats.sizes[k] > 0) arrays[spans++] = {arg.fa, procedure.floats.sizes[k]};
    }
    return (count == 0 && spans == 0) || !quill::reportsNonFiniteIn(self->context, procedure.name, numbers, count, arrays, spans);
}

// A list of [x, y, z], or None when the stream cannot carry the points.
PyObject *carriedPoints(const RtFloat *floats, size_t count) {
    if (floats == nullptr) Py_RETURN_NONE;
    const auto n = static_cast<Py_ssize_t>(count);
    PyObject *list = PyList_New(n);
    for (Py_ssize_t k = 0; list != nullptr && k < n; ++k) {
        PyObject *point = Py_BuildValue("[ddd]", double{floats[3 * k]}, double{floats[3 * k + 1]}, double{floats[3 * k + 2]});
        if (point == nullptr) {
            Py_CLEAR(list);
            break;
        }
        PyList_SET_ITEM(list, k, point);
    }
    return list;
}

// Whether a call's first argument is a count given as C gives it: an
// integer, Python's or numpy's, never a parameter list.
bool isLeadingCount(PyObject *object) { return PyLong_Check(object) || (!PyFloat_Check(object) && PyIndex_Check(object)); }

// The numbers of a call that gives them one by one, as the one sequence the
// line takes; they stay the caller's until the call ends.
struct NumbersOneByOne {
    PyObject *tuple = nullptr;
    NumbersOneByOne() = default;
    NumbersOneByOne(const NumbersOneByOne &) = delete;
    NumbersOneByOne &operator=(const NumbersOneByOne &) = delete;
    ~NumbersOneByOne() { Py_XDECREF(tuple); }
    bool take(PyObject *const *args, Py_ssize_t nargs) {
        tuple = PyTuple_New(nargs);
        if (tuple == nullptr) return false;
        for (Py_ssize_t k = 0; k < nargs; ++k) PyTuple_SET_ITEM(tuple, k, Py_NewRef(args[k]));
        return true;
    }
};

PyObject *dispatch(PyObject *selfObject, const Procedure &procedure, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    auto *self = reinterpret_cast<RiObject *>(selfObject);
    // A count first, as C gives it: the request is written with it.
    std::optional<RtInt> leadingCount;
    if (procedure.form == Form::LeadingCount && nargs > 0 && isLeadingCount(args[0])) {
        RtInt count = 0;
        if (!intArgument(args[0], What(procedure.name, 1), &count)) return nullptr;
        leadingCount = count;
        ++args, --nargs;
    }
    PyObject *placed[kMaxArgs + 1];
    if (kwnames != nullptr && PyTuple_GET_SIZE(kwnames) > 0) {
        if (!placeKeywords(procedure, args, nargs, kwnames, placed, nargs)) return nullptr;
        args = placed;
    }
    NumbersOneByOne numbers;
    if (procedure.form == Form::NumbersOneByOne && nargs > procedure.taken) {
        if (!numbers.take(args, nargs)) return nullptr;
        placed[0] = numbers.tuple;
        args = placed, nargs = 1;
    }
    const Py_ssize_t taken = procedure.taken, required = taken - procedure.optional;
    if (nargs < required || (!procedure.rest && nargs > taken + (procedure.params ? 1 : 0))) {
        if (procedure.rest)
            PyErr_Format(PyExc_TypeError, "%s() takes at least %zd arguments (%zd given)", procedure.name, required, nargs);
        else if (procedure.params || procedure.optional > 0)
            PyErr_Format(PyExc_TypeError, "%s() takes %zd to %zd arguments (%zd given)", procedure.name, required,
                         taken + (procedure.params ? 1 : 0), nargs);
        else
            PyErr_Format(PyExc_TypeError, "%s() takes %zd arguments (%zd given)", procedure.name, required, nargs);
        return nullptr;
    }
    if (nargs < taken) {
        // The optional arguments left out are None.
        if (args != placed) std::copy(args, args + nargs, placed);
        std::fill(placed + nargs, placed + taken, Py_None);
        args = placed;
    }
    const Using using_(self);
    if (!using_) return nullptr;

    Call call;
    call.self = self;
    call.stream = self->handle;
    call.count = nargs;
    if (!procedure.convert(procedure, call, args)) return nullptr;
    if (leadingCount) {
        // An entry of 0 or more tells the writer the count is the caller's.
        call.a[0].i = *leadingCount;
        call.sizes[0] = std::max(*leadingCount, RtInt{0});
    }
    // The "rib" option sets the streams to come and needs none open.
    const bool ribOption = &procedure == &line_Option::procedure && isRibOption(call.a[0].s);
    if (self->context == nullptr && !ribOption) return noStream(procedure.name);
    if (procedure.params && nargs > taken && args[taken] != Py_None && !convertParams(self, args[taken], ribOption, call))
        return nullptr;
    call.lengths.pairs = call.given.data();

    RtPointer result = nullptr;
    CallReports reports(self->errors);
    if (call.refused != nullptr) {
        // A handle of another stream, or of one that has ended: never written.
        const std::string message = std::string(procedure.name) + ": the " + call.refused +
                                    " handle belongs to another stream, or to one that has ended; request left out";
        inLibrary(reports, Gil::Keep, [&] { quill::reportError(RIE_BADHANDLE, RIE_ERROR, procedure.name, message.c_str()); });
        if (!reports.any()) Py_RETURN_NONE;
        reports.raise();
        return nullptr;
    }
    // A procedural expanded in place calls Python, whose calls are each
    // checked on their own; its own check only runs the array rules.
    // The "rib" option, which needs no stream, is checked without one.
    const bool checked = self->errors == ErrorMode::Raise && (self->context != nullptr || ribOption);
    Gil gil = call.gil();
    // A call checked first keeps the GIL while it reads arrays it borrows, so
    // that no other thread changes them between the check and the write; one
    // that releases it reads counts of its own, for the same reason.
    if (checked && call.borrows()) gil = Gil::Keep;
    if (gil == Gil::Release && !call.ownCounts(procedure)) return nullptr;
    if (self->context != nullptr) makeCurrent(self);
    quill::Verdict verdict;
    inLibrary(reports, gil, [&] {
        if (checked && !checkCall(self, procedure, call, verdict)) return;
        result = procedure.body(call);
    });
    if (verdict) reports.caught(verdict.code, verdict.severity, procedure.name, verdict.text.c_str());
    if (call.expansion.raised()) return nullptr;
    if (reports.any()) {
        reports.raise();
        return nullptr;
    }
    switch (procedure.result) {
        case Result::Light: return makeHandle(result, HandleKind::Light, self->handle);
        case Result::Object: return makeHandle(result, HandleKind::Object, self->handle);
        case Result::Archive: return makeHandle(result, HandleKind::Archive, self->handle);
        case Result::Token:
            if (result == nullptr) Py_RETURN_NONE;
            return PyUnicode_FromString(static_cast<const char *>(result));
        case Result::Points: return carriedPoints(static_cast<const RtFloat *>(result), call.points.size() / 3);
        case Result::None: break;
    }
    Py_RETURN_NONE;
}

template <size_t K>
PyObject *method(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    try {
        return dispatch(self, procedureAt(K), args, nargs, kwnames);
    } catch (const std::bad_alloc &) {
        return PyErr_NoMemory();
    }
}

// "Sphere(radius, zmin, zmax, thetamax, params=None)\n--\n\nWrites ...": the
// signature help() shows, and one line.
std::string docOf(const Procedure &procedure) {
    std::string doc = std::string(procedure.name) + "(";
    const char *comma = "";
    for (int k = 0, at = 0; k < procedure.fixed; ++k)
        if (given(procedure, k)) {
            doc += comma;
            doc += procedure.arguments[k].name;
            if (at++ >= procedure.taken - procedure.optional) doc += "=None";
            comma = ", ";
        }
    if (procedure.rest) doc += std::string(comma) + "*args";
    if (procedure.params) doc += std::string(comma) + "params=None";
    // TransformPoints writes nothing.
    if (procedure.result == Result::Points) return doc + ")\n--\n\nThe points carried into the other space, a list of [x, y, z], or None.";
    doc += ")\n--\n\nWrites the " + std::string(procedure.name) + " request";
    doc += procedure.params ? ", its parameter list a dict of token and values." : ".";
    if (procedure.form == Form::LeadingCount)
        doc += std::string(" The count ") + procedure.arguments[0].name + " may come first, as in C; the parameters must give as many.";
    if (procedure.form == Form::NumbersOneByOne)
        doc += std::string(" The numbers of ") + procedure.arguments[procedure.fixed - 1].name + " may also come one by one.";
    return doc;
}

// ---- Begin, End and the object's life ------------------------------------------------

// Sets `settings` from the keyword arguments; false with a Python error set.
bool takeSetting(quill::StreamSettings &settings, const char *key, PyObject *value) {
    using SettingKind = quill::StreamSettings::Kind;
    const SettingKind kind = quill::StreamSettings::kindOf(key);
    // Checked before the value, so that a misspelt keyword says so.
    if (kind == SettingKind::Unknown) {
        PyErr_Format(PyExc_TypeError, "quill.Ri() got an unexpected keyword argument '%s'", key);
        return false;
    }
    std::string why;
    if (kind == SettingKind::Integer) {
        RtInt number = 0;
        if (!intArgument(value, What(key), &number)) return false;
        why = settings.setInteger(key, number);
    } else {
        RtString name = nullptr;
        if (!stringArgument(value, What(key), &name)) return false;
        why = settings.setString(key, name);
    }
    if (why.empty()) return true;
    PyErr_Format(PyExc_ValueError, "%s", why.c_str());
    return false;
}

bool begin(RiObject *self, PyObject *name) {
    if (self->context != nullptr) {
        raiseRiError(RIE_NESTING, RIE_ERROR, "Begin", "Begin: the stream of this object is open (End it first)");
        return false;
    }
    RtString text = nullptr;
    if (!stringArgument(name, What("Begin() argument"), &text)) return false;
    // "" is standard output, as None is.
    if (text != nullptr && *text == '\0') text = nullptr;
    const quill::StreamSettings settings = (self->hasSettings ? self->settings : quill::ribOptionNow()).overEnvironment();
    CallReports reports(self->errors);
    RtContextHandle handle = nullptr;
    inLibrary(reports, [&] { handle = quill::beginWithSettings(text, settings); });
    if (handle == nullptr) {
        PyErr_Format(PyExc_OSError, "quill: cannot open the stream '%s'", text != nullptr ? text : "");
        return false;
    }
    self->handle = handle;
    self->context = quill::currentContext();
    if (reports.any()) {
        reports.raise();
        return false;
    }
    return true;
}

// Ends the object's stream, if open; false with a Python error set.
bool end(RiObject *self) {
    if (self->context == nullptr) return true;
    makeCurrent(self);
    self->context = nullptr;
    CallReports reports(self->errors);
    inLibrary(reports, [] { RiEnd(); });
    self->handle = nullptr;
    if (reports.any()) {
        reports.raise();
        return false;
    }
    return true;
}

// Whether a call from inside a procedural's subdivide function would begin
// or end the stream the procedural writes into: refused, with an error set.
bool refusedWithin(const Using &using_, const char *method) {
    if (!using_.nested()) return false;
    PyErr_Format(PyExc_RuntimeError, "%s() inside a procedural's subdivide function: the stream it writes into stays open until the procedural is done",
                 method);
    return true;
}

PyObject *riBegin(PyObject *selfObject, PyObject *const *args, Py_ssize_t nargs) {
    auto *self = reinterpret_cast<RiObject *>(selfObject);
    if (nargs > 1) {
        PyErr_Format(PyExc_TypeError, "Begin() takes 0 or 1 arguments (%zd given)", nargs);
        return nullptr;
    }
    const Using using_(self);
    if (!using_ || refusedWithin(using_, "Begin") || !begin(self, nargs == 1 ? args[0] : Py_None)) return nullptr;
    Py_RETURN_NONE;
}

PyObject *riEnd(PyObject *selfObject, PyObject *const *, Py_ssize_t nargs) {
    auto *self = reinterpret_cast<RiObject *>(selfObject);
    if (nargs != 0) {
        PyErr_Format(PyExc_TypeError, "End() takes 0 arguments (%zd given)", nargs);
        return nullptr;
    }
    const Using using_(self);
    if (!using_ || refusedWithin(using_, "End")) return nullptr;
    if (self->context == nullptr) return noStream("End");
    if (!end(self)) return nullptr;
    Py_RETURN_NONE;
}

PyObject *riEnter(PyObject *self, PyObject *) {
    // The with statement receives the same object, so it needs a new reference. No stream is
    // opened here: Ri() without a name still needs Begin inside the block.
    Py_INCREF(self);
    return self;
}

PyObject *riExit(PyObject *selfObject, PyObject *const *, Py_ssize_t) {
    auto *self = reinterpret_cast<RiObject *>(selfObject);
    const Using using_(self);
    if (!using_ || refusedWithin(using_, "__exit__") || !end(self)) return nullptr;
    Py_RETURN_FALSE;
}

int riInit(PyObject *selfObject, PyObject *args, PyObject *kwargs) {
    auto *self = reinterpret_cast<RiObject *>(selfObject);
    if (self->context != nullptr) {
        PyErr_SetString(PyExc_RuntimeError, "quill.Ri is initialised once");
        return -1;
    }
    PyObject *name = nullptr;
    if (!PyArg_UnpackTuple(args, "Ri", 0, 1, &name)) return -1;
    self->settings = quill::ribOptionNow();
    self->hasSettings = false;
    self->errors = ErrorMode::Print;
    if (kwargs != nullptr) {
        PyObject *key = nullptr, *value = nullptr;
        Py_ssize_t position = 0;
        while (PyDict_Next(kwargs, &position, &key, &value)) {
            const char *keyText = PyUnicode_AsUTF8(key);
            if (keyText == nullptr) return -1;
            if (std::strcmp(keyText, "errors") == 0) {
                RtString mode = nullptr;
                if (!stringArgument(value, What("errors"), &mode)) return -1;
                if (mode != nullptr && std::strcmp(mode, "raise") == 0) {
                    self->errors = ErrorMode::Raise;
                } else if (mode == nullptr || std::strcmp(mode, "print") != 0) {
                    PyErr_SetString(PyExc_ValueError, "errors is 'print' or 'raise'");
                    return -1;
                }
                continue;
            }
            if (!takeSetting(self->settings, keyText, value)) return -1;
            self->hasSettings = true;
        }
    }
    if (name == nullptr) return 0;
    const Using using_(self);
    if (!using_) return -1;
    return begin(self, name) ? 0 : -1;
}

PyObject *riNew(PyTypeObject *type, PyObject *, PyObject *) {
    auto *self = reinterpret_cast<RiObject *>(type->tp_alloc(type, 0));
    if (self == nullptr) return nullptr;
    self->handle = nullptr;
    self->context = nullptr;
    new (&self->settings) quill::StreamSettings();
    self->hasSettings = false;
    self->errors = ErrorMode::Print;
    new (&self->busy) std::atomic<bool>(false);
    new (&self->user) std::atomic<unsigned long>(0);
    self->expanding = 0;
    self->expandingThread = 0;
    return reinterpret_cast<PyObject *>(self);
}

void riDealloc(PyObject *selfObject) {
    auto *self = reinterpret_cast<RiObject *>(selfObject);
    // A stream left open is ended, so that its file is complete.
    if (self->context != nullptr && !self->busy.load()) {
        PyObject *type, *value, *traceback;
        // An object can be freed while an exception is on its way up. That exception is set aside,
        // since end() calls into Python and may set an error of its own, and it is put back
        // afterwards. An error from end() cannot be raised here and is only printed.
        PyErr_Fetch(&type, &value, &traceback);
        if (!end(self)) PyErr_WriteUnraisable(selfObject);
        PyErr_Restore(type, value, traceback);
    }
    // An instance of a type made by PyType_FromSpec owns a reference to its type. The type must be
    // read before the memory is freed and released after it, as tp_free is reached through it.
    PyTypeObject *type = Py_TYPE(selfObject);
    type->tp_free(selfObject);
    Py_DECREF(type);
}

PyObject *riIsOpen(PyObject *self, void *) {
    return PyBool_FromLong(reinterpret_cast<RiObject *>(self)->context != nullptr);
}

// The signatures and lines help() shows, for the life of the module.
const std::vector<std::string> &docs() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> texts;
        for (size_t k = 0; k < kProcedureCount; ++k) texts.push_back(docOf(procedureAt(k)));
        return texts;
    }();
    return all;
}

template <size_t... K>
std::vector<PyMethodDef> methodTable(std::index_sequence<K...>) {
    std::vector<PyMethodDef> methods = {
        {procedureAt(K).name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(method<K>)),
         METH_FASTCALL | METH_KEYWORDS, docs()[K].c_str()}...};
    methods.push_back({"Begin", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(riBegin)), METH_FASTCALL,
                       "Opens the stream: None or '' for standard output, '|command', a renderer's name or a file."});
    methods.push_back({"End", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(riEnd)), METH_FASTCALL,
                       "Ends the stream."});
    methods.push_back({"__enter__", riEnter, METH_NOARGS, nullptr});
    methods.push_back({"__exit__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(riExit)), METH_FASTCALL,
                       nullptr});
    methods.push_back({nullptr, nullptr, 0, nullptr});
    return methods;
}

std::vector<PyMethodDef> &riMethods() {
    // Static, because the type's method descriptors keep pointing at these entries; they must
    // neither move nor be freed while the type exists.
    static std::vector<PyMethodDef> methods = methodTable(std::make_index_sequence<kProcedureCount>());
    return methods;
}

// The null setter makes isopen read-only.
PyGetSetDef riGetSet[] = {
    {"isopen", riIsOpen, nullptr, "Whether the stream is open.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ---- Names on the Ri type ---------------------------------------------------------------

bool addName(PyObject *dict, const char *name, PyObject *value) {
    if (value == nullptr) return false;
    const int failed = PyDict_SetItemString(dict, name, value);
    Py_DECREF(value);
    return failed == 0;
}

struct NamedInteger {
    const char *name;
    long value;
};

// The integer constants of ri.h on the Ri type.
const NamedInteger kIntegers[] = {
    {"FALSE", RI_FALSE},
    {"TRUE", RI_TRUE},
    {"BEZIERSTEP", RI_BEZIERSTEP},
    {"BSPLINESTEP", RI_BSPLINESTEP},
    {"CATMULLROMSTEP", RI_CATMULLROMSTEP},
    {"HERMITESTEP", RI_HERMITESTEP},
    {"POWERSTEP", RI_POWERSTEP},
};

// The RIE_ codes and severities, on the module and the Ri type.
const NamedInteger kErrorCodes[] = {
    {"RIE_NOERROR", RIE_NOERROR},
    {"RIE_NOMEM", RIE_NOMEM},
    {"RIE_SYSTEM", RIE_SYSTEM},
    {"RIE_NOFILE", RIE_NOFILE},
    {"RIE_BADFILE", RIE_BADFILE},
    {"RIE_VERSION", RIE_VERSION},
    {"RIE_DISKFULL", RIE_DISKFULL},
    {"RIE_INCAPABLE", RIE_INCAPABLE},
    {"RIE_UNIMPLEMENT", RIE_UNIMPLEMENT},
    {"RIE_LIMIT", RIE_LIMIT},
    {"RIE_BUG", RIE_BUG},
    {"RIE_NOTSTARTED", RIE_NOTSTARTED},
    {"RIE_NESTING", RIE_NESTING},
    {"RIE_NOTOPTIONS", RIE_NOTOPTIONS},
    {"RIE_NOTATTRIBS", RIE_NOTATTRIBS},
    {"RIE_NOTPRIMS", RIE_NOTPRIMS},
    {"RIE_ILLSTATE", RIE_ILLSTATE},
    {"RIE_BADMOTION", RIE_BADMOTION},
    {"RIE_BADSOLID", RIE_BADSOLID},
    {"RIE_BADTOKEN", RIE_BADTOKEN},
    {"RIE_RANGE", RIE_RANGE},
    {"RIE_CONSISTENCY", RIE_CONSISTENCY},
    {"RIE_BADHANDLE", RIE_BADHANDLE},
    {"RIE_NOSHADER", RIE_NOSHADER},
    {"RIE_MISSINGDATA", RIE_MISSINGDATA},
    {"RIE_SYNTAX", RIE_SYNTAX},
    {"RIE_MATH", RIE_MATH},
    {"RIE_INFO", RIE_INFO},
    {"RIE_WARNING", RIE_WARNING},
    {"RIE_ERROR", RIE_ERROR},
    {"RIE_SEVERE", RIE_SEVERE},
};

// RiProcFree's Python form: Python frees a procedural's data itself, so the
// free function is a callable that does nothing.
PyObject *procFree(PyObject *, PyObject *) { Py_RETURN_NONE; }
PyMethodDef procFreeDef = {"ProcFree", procFree, METH_O,
                           "ProcFree(data)\n--\n\nThe standard free function of a procedural's data: Python frees them itself."};

bool addNames(PyObject *dict) {
#define QUILL_TOKEN(variable, name) \
    if (!addName(dict, #variable + 3, PyUnicode_FromString(name))) return false;
#include "declarations/token_variables.def"
#undef QUILL_TOKEN
    // Each standard function or matrix by its name in the binding, less "Ri",
    // as the name the module takes for it.
    const auto addStandardNames = [dict](const auto &table) {
        for (const auto &entry : table)
            if (!addName(dict, entry.procedure + 2, PyUnicode_FromString(entry.name))) return false;
        return true;
    };
    if (!addStandardNames(quill::kStandardFilters) || !addStandardNames(quill::kStandardProcedurals) ||
        !addStandardNames(quill::kStandardProcedurals2) || !addStandardNames(quill::kStandardBounds) ||
        !addStandardNames(quill::kStandardErrorHandlers) || !addStandardNames(quill::kStandardBases))
        return false;
    const auto addIntegers = [dict](const auto &table) {
        for (const NamedInteger &integer : table)
            if (!addName(dict, integer.name, PyLong_FromLong(integer.value))) return false;
        return true;
    };
    if (!addIntegers(kIntegers) || !addIntegers(kErrorCodes) || !addName(dict, "ProcFree", PyCFunction_New(&procFreeDef, nullptr)))
        return false;
    // The older spelling scripts of other bindings still use.
    if (!addName(dict, "INTERPBOUNDARY", PyUnicode_FromString(RI_INTERPOLATEBOUNDARY))) return false;
    Py_INCREF(Py_None);
    return addName(dict, "NULL", Py_None) && addName(dict, "INFINITY", PyFloat_FromDouble(RI_INFINITY)) &&
           addName(dict, "EPSILON", PyFloat_FromDouble(RI_EPSILON));
}

bool addErrorCodes(PyObject *module) {
    for (const auto &code : kErrorCodes)
        if (PyModule_AddIntConstant(module, code.name, code.value) != 0) return false;
    return true;
}

// For the tests: each method's arguments as (name, type, slot) of the table
// and whether a parameter list follows, and every line of the table by its
// Tools column, so that a request without a method is found.
bool addSignatures(PyObject *module) {
    PyObject *signatures = PyDict_New();
    if (signatures == nullptr) return false;
    for (size_t k = 0; k < kProcedureCount; ++k) {
        const Procedure &procedure = procedureAt(k);
        PyObject *arguments = PyList_New(0);
        for (int a = 0; arguments != nullptr && a < procedure.fixed; ++a) {
            if (!given(procedure, a)) continue;
            const Argument &argument = procedure.arguments[a];
            PyObject *triple = Py_BuildValue("(sss)", argument.name, argument.type, argument.slot);
            if (triple == nullptr || PyList_Append(arguments, triple) != 0) Py_CLEAR(arguments);
            Py_XDECREF(triple);
        }
        if (arguments == nullptr || !addName(signatures, procedure.name, Py_BuildValue("(NO)", arguments, procedure.params ? Py_True : Py_False))) {
            Py_DECREF(signatures);
            return false;
        }
    }
    PyObject *table = PyDict_New();
    if (table == nullptr) {
        Py_DECREF(signatures);
        return false;
    }
    bool ok = true;
#define RI_REQUEST(Name, Block, Tools, Arguments) ok = ok && addName(table, #Name, PyUnicode_FromString(#Tools));
#define RI_PARAM_REQUEST RI_REQUEST
#define RI_VECTOR_REQUEST RI_REQUEST
#define RI_CUSTOM_REQUEST(Result, Name, Block, Tools, Arguments) RI_REQUEST(Name, Block, Tools, Arguments)
#define RI_CUSTOM_PARAM_REQUEST RI_CUSTOM_REQUEST
#include "context/requests.def"
    if (!ok || PyModule_AddObject(module, "_table", table) != 0) {
        Py_DECREF(table);
        Py_DECREF(signatures);
        return false;
    }
    return PyModule_AddObject(module, "_signatures", signatures) == 0;
}

// ---- The module's own procedures ---------------------------------------------------------

// Init(arguments=None): the start of scripts written for a renderer's own
// binding. A RIB writer renders nothing, so it takes none of a renderer's
// command-line arguments: they are ignored, with one report that names them.
PyObject *moduleInit(PyObject *, PyObject *const *args, Py_ssize_t nargs) {
    if (nargs > 1) {
        PyErr_Format(PyExc_TypeError, "Init() takes 0 or 1 arguments (%zd given)", nargs);
        return nullptr;
    }
    if (nargs == 0 || args[0] == Py_None) Py_RETURN_NONE;
    Values arguments;
    if (!arguments.convert(args[0], Kind::String, What("Init() argument 1"))) return nullptr;
    if (arguments.count() == 0) Py_RETURN_NONE;
    std::string names;
    for (long long k = 0; k < arguments.count(); ++k)
        names += std::string(k > 0 ? " \"" : "\"") + (arguments.strings()[k] != nullptr ? arguments.strings()[k] : "") + "\"";
    quill::reportLine(RIE_INCAPABLE, RIE_WARNING, "Init",
                      "quill: Init: a RIB writer renders nothing and takes no renderer arguments; %s ignored\n", names.c_str());
    Py_RETURN_NONE;
}

// Cleanup(): nothing to do; each stream ends with its object.
PyObject *moduleCleanup(PyObject *, PyObject *) { Py_RETURN_NONE; }

PyMethodDef moduleMethods[] = {
    {"Init", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(moduleInit)), METH_FASTCALL,
     "Init(arguments=None)\n--\n\nAccepted for scripts that begin with it; a renderer's arguments are ignored, with one report."},
    {"Cleanup", moduleCleanup, METH_NOARGS, "Cleanup()\n--\n\nAccepted for scripts that end with it; does nothing."},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef moduleDef = {PyModuleDef_HEAD_INIT, "_quill", "Writes RIB through the Quill library.", -1,
                         moduleMethods, nullptr, nullptr, nullptr, nullptr};

}  // namespace

}  // namespace quillpy

PyMODINIT_FUNC PyInit__quill(void) {
    using namespace quillpy;
    PyObject *module = PyModule_Create(&moduleDef);
    if (module == nullptr) return nullptr;

    riErrorType = PyErr_NewExceptionWithDoc(
        "quill.RiError", "A report of the library, with its code, severity, message and request.", PyExc_RuntimeError, nullptr);
    handleType = reinterpret_cast<PyTypeObject *>(PyType_FromSpecWithBases(&handleSpec, reinterpret_cast<PyObject *>(&PyUnicode_Type)));
    static PyType_Slot riSlots[] = {
        {Py_tp_new, reinterpret_cast<void *>(riNew)},
        {Py_tp_init, reinterpret_cast<void *>(riInit)},
        {Py_tp_dealloc, reinterpret_cast<void *>(riDealloc)},
        {Py_tp_methods, riMethods().data()},
        {Py_tp_getset, riGetSet},
        {Py_tp_doc, const_cast<char *>("An interface with a stream of its own: Ri(name=None, format=..., "
                                       "compression=..., precision=..., asciistyle=..., threads=..., any other \"rib\" setting=..., errors='print').")},
        {0, nullptr},
    };
    static PyType_Spec riSpec = {"quill.Ri", sizeof(RiObject), 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE, riSlots};
    PyObject *riType = PyType_FromSpec(&riSpec);
    if (riErrorType == nullptr || handleType == nullptr || riType == nullptr ||
        !addNames(reinterpret_cast<PyTypeObject *>(riType)->tp_dict)) {
        Py_XDECREF(riType);
        Py_DECREF(module);
        return nullptr;
    }
    PyType_Modified(reinterpret_cast<PyTypeObject *>(riType));
    Py_INCREF(riErrorType);
    Py_INCREF(handleType);
    if (PyModule_AddObject(module, "Ri", riType) != 0 || PyModule_AddObject(module, "RiError", riErrorType) != 0 ||
        PyModule_AddObject(module, "Handle", reinterpret_cast<PyObject *>(handleType)) != 0 ||
        !addErrorCodes(module) || !addSignatures(module)) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
