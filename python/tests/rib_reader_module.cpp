// For the tests alone: the project's RIB reader as a Python function, so that
// a test can replay a stream the C library wrote through the Python module.
// read(bytes) gives a list of (keyword, arguments): numbers as int or float,
// strings as str, arrays as lists; a comment is ("#", [text]).
// is_request(keyword) tells a request from verbatim text read as a keyword.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string_view>

#include "quill/riblayouts.h"
#include "quill/ribreader.h"

namespace {

// Returns a new reference, or null with a Python error set. The two numeric kinds and the string
// return from the switch; any other kind falls through `default` to the list code below, where
// whatever is neither an integer nor a float array is read as strings.
PyObject *argument(const quill::RibRequest &request, size_t i) {
    using Kind = quill::RibValue::Kind;
    const quill::RibValue &value = request.argument(i);
    switch (value.kind()) {
        case Kind::Integer: return PyLong_FromLong(request.integers(i)[0]);
        case Kind::Float: return PyFloat_FromDouble(request.floats(i)[0]);
        case Kind::String: {
            const std::string_view text = request.string(i);
            // With "surrogateescape" a byte that is not valid UTF-8 does not raise: 0xFF becomes
            // U+DCFF, and encoding the text the same way gives the byte back.
            return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
        }
        default: break;
    }
    PyObject *list = PyList_New(static_cast<Py_ssize_t>(value.count()));
    if (list == nullptr) return nullptr;
    for (size_t k = 0; k < value.count(); ++k) {
        PyObject *element = nullptr;
        if (value.kind() == Kind::IntegerArray) {
            element = PyLong_FromLong(request.integers(i)[k]);
        } else if (value.kind() == Kind::FloatArray) {
            element = PyFloat_FromDouble(request.floats(i)[k]);
        } else {
            const std::string_view text = request.string(i, k);
            element = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
        }
        // The list may be dropped half filled, since slots not yet set are null and its
        // deallocation skips them.
        if (element == nullptr) {
            Py_DECREF(list);
            return nullptr;
        }
        PyList_SET_ITEM(list, static_cast<Py_ssize_t>(k), element);
    }
    return list;
}

PyObject *read(PyObject *, PyObject *data) {
    Py_buffer view;
    // `text` points into the caller's memory, so the view is held until the last call of next().
    if (PyObject_GetBuffer(data, &view, PyBUF_SIMPLE) != 0) return nullptr;
    const std::string_view text(static_cast<const char *>(view.buf), static_cast<size_t>(view.len));
    quill::RibReader reader(text);
    reader.keepComments(true);
    quill::RibRequest request;
    PyObject *requests = PyList_New(0);
    // Two things end the loop: the reader has no more to give, or a Python call failed and cleared
    // `requests`, leaving its error set.
    while (requests != nullptr && reader.next(request)) {
        PyObject *args = PyList_New(static_cast<Py_ssize_t>(request.argumentCount()));
        for (size_t i = 0; args != nullptr && i < request.argumentCount(); ++i) {
            PyObject *value = argument(request, i);
            if (value == nullptr)
                Py_CLEAR(args);
            else
                PyList_SET_ITEM(args, static_cast<Py_ssize_t>(i), value);
        }
        // "N" hands the reference to `args` over to the tuple, so it is not released here.
        PyObject *entry = args != nullptr ? Py_BuildValue("(sN)", request.keyword().c_str(), args) : nullptr;
        // PyList_Append takes a reference of its own, so ours is dropped below whether or not it
        // succeeded.
        if (entry == nullptr || PyList_Append(requests, entry) != 0) Py_CLEAR(requests);
        Py_XDECREF(entry);
    }
    PyBuffer_Release(&view);
    // A stream that fails part way raises ValueError and the requests read before the failure are
    // discarded. A Python error from the loop has already made `requests` null and is not
    // overwritten.
    if (requests != nullptr && reader.failed()) {
        Py_DECREF(requests);
        PyErr_SetString(PyExc_ValueError, reader.error().c_str());
        return nullptr;
    }
    return requests;
}

PyObject *isRequest(PyObject *, PyObject *keyword) {
    // The UTF-8 text is cached inside the str and must not be freed; an object that is not a str
    // raises TypeError.
    const char *text = PyUnicode_AsUTF8(keyword);
    if (text == nullptr) return nullptr;
    return PyBool_FromLong(quill::findRibRequestLayout(text) != nullptr);
}

PyMethodDef methods[] = {
    {"read", read, METH_O, "The requests of a RIB stream."},
    {"is_request", isRequest, METH_O, "Whether the keyword names a request the reader knows."},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef moduleDef = {PyModuleDef_HEAD_INIT, "_quill_ribread", nullptr, -1, methods,
                         nullptr, nullptr, nullptr, nullptr};

}  // namespace

PyMODINIT_FUNC PyInit__quill_ribread(void) { return PyModule_Create(&moduleDef); }
