"""What scripts written for other bindings rely on: every name of ri.h,
handles that behave as their names, numbers given as sequences of one,
Python subdivide functions, formatted records and Init."""

import copy
import os
import pathlib
import pickle
import re
import subprocess
import sys

import numpy as np
import pytest

import quill
from fresh_thread import in_fresh_thread
from test_interface import HEADER, requests

RI_H = pathlib.Path(os.environ.get("QUILL_RI_H", pathlib.Path(__file__).parents[2] / "ri" / "ri.h"))

# Procedures of ri.h that are no attribute of Ri: an Ri object is its own
# context, V forms take C's arrays of tokens and values, a va_list has no
# Python form.
NOT_ATTRIBUTES = {"RiGetContext", "RiContext", "RiCreateContext", "RiLastErrorLocation", "RiVArchiveRecord"}


def names_of_ri_h():
    """Each name of ri.h a script may use as an attribute, and the value it holds
    where the header gives one (None where it does not)."""
    text = re.sub(r"/\*.*?\*/", "", RI_H.read_text(), flags=re.S)
    names = {}
    for name, value in re.findall(r"#define (RIE?_\w+) (.*)", text):
        number = re.search(r"-?[\d.]+(e-?\d+)?", value)
        names[name[3:] if name.startswith("RI_") else name] = (
            None if "RtToken" in value else float(number.group()) if number else value)
    for block in re.findall(r"extern RtToken ([^;]*);", text):
        for token in re.findall(r"RI_(\w+)", block):
            names[token] = None
    for block in re.findall(r"extern RtBasis ([^;]*);", text):
        for basis in re.findall(r"Ri(\w+)", block):
            names[basis] = None
    procedures = set(re.findall(r"QUILL_API [\w *]+?\b(Ri\w+)\(", text))
    for procedure in procedures - NOT_ATTRIBUTES:
        if not (procedure.endswith("V") and procedure[:-1] in procedures):
            names[procedure[2:]] = None
    return names


def test_every_name_of_ri_h_is_an_attribute_of_ri():
    names = names_of_ri_h()
    # The header's own sections: the parse finds each kind of name.
    assert {"P", "INTERPOLATEBOUNDARY", "CATMULLROM", "BEZIERSTEP", "INFINITY", "NULL", "RIE_NOMEM", "RIE_SEVERE",
            "BSplineBasis", "GaussianFilter", "ProcDelayedReadArchive", "SimpleBound", "ErrorPrint", "Sphere"} <= names.keys()
    assert [name for name in names if not hasattr(quill.Ri, name)] == []
    for name, value in names.items():
        if name == "NULL":
            assert quill.Ri.NULL is None
        elif isinstance(value, float):
            assert getattr(quill.Ri, name) == pytest.approx(value), name
            assert not name.startswith("RIE_") or getattr(quill, name) == value
    tokens = re.findall(r"QUILL_TOKEN\(RI_(\w+), +\"([^\"]*)\"\)",
                        (RI_H.parent.parent / "declarations" / "token_variables.def").read_text())
    assert {name: getattr(quill.Ri, name) for name, _ in tokens} == dict(tokens)


@pytest.mark.parametrize("name, value", [("RENDER", "__render"), ("HANDLEID", "__handleid"),
                                         ("INTERPBOUNDARY", "interpolateboundary")])
def test_the_names_scripts_of_other_bindings_use(name, value):
    assert getattr(quill.Ri, name) == getattr(quill.Ri(), name) == value
    assert name == "INTERPBOUNDARY" or getattr(quill, name) == value


def test_init_takes_a_renderers_arguments_with_one_report(capfd):
    capfd.readouterr()
    assert quill.Init() is None and quill.Init([]) is None and quill.Init(None) is None and quill.Cleanup() is None
    assert capfd.readouterr().err == ""
    quill.Init(["-progress", "-t:4"])
    assert capfd.readouterr().err == \
        'quill: Init: a RIB writer renders nothing and takes no renderer arguments; "-progress" "-t:4" ignored\n'
    with pytest.raises(TypeError):
        quill.Init([4])


# ---- Handles ------------------------------------------------------------------------

# Each kind of handle, the call that gives it out, and its RIB form.
HANDLES = {
    "numbered light": (lambda ri: ri.LightSource("pointlight", {}), "1"),
    "named light": (lambda ri: ri.LightSource("spotlight", {ri.HANDLEID: "key"}), "key"),
    "area light": (lambda ri: ri.AreaLightSource("arealight", {}), "1"),
    "light of the later requests": (lambda ri: ri.Light("PxrDomeLight", "dome"), "dome"),
    "object": (lambda ri: ri.ObjectBegin(), "1"),
    "archive": (lambda ri: ri.ArchiveBegin("part"), "part"),
}


@pytest.mark.parametrize("give, form", HANDLES.values(), ids=HANDLES.keys())
def test_a_handle_behaves_as_its_name(tmp_path, give, form):
    with quill.Ri(str(tmp_path / "h.rib")) as ri:
        handle = give(ri)
    # As a str, after its stream has ended too.
    assert isinstance(handle, str) and isinstance(handle, quill.Handle)
    assert (str(handle), "%s" % handle, "x" + handle, handle + "x", f"<{handle}>", ",".join([handle, handle])) == \
        (form, form, "x" + form, form + "x", f"<{form}>", form + "," + form)
    assert handle == form and {form: 1}[handle] == 1
    assert copy.copy(handle) is handle and copy.deepcopy([handle])[0] is handle
    assert type(pickle.loads(pickle.dumps(handle))) is str and pickle.loads(pickle.dumps(handle)) == form


def test_every_procedure_that_takes_a_handle_takes_its_name(tmp_path):
    def calls(ri):
        lights = [ri.LightSource("pointlight", {}), ri.LightSource("spotlight", {ri.HANDLEID: "key"}),
                  ri.Light("PxrRectLight", "rect")]
        ball = ri.ObjectBegin()
        ri.ObjectEnd()
        part = ri.ArchiveBegin("part")
        ri.ArchiveEnd()
        for light in lights:
            ri.Illuminate(light, 0)
            ri.Illuminate(str(light), 1)
        ri.ObjectInstance(ball)
        ri.ObjectInstance(str(ball))
        ri.ReadArchive(part)
        ri.ReadArchive(str(part))
    assert requests(tmp_path, calls) == (
        'LightSource "pointlight" 1\nLightSource "spotlight" "key"\nLight "PxrRectLight" "rect"\n'
        'ObjectBegin 1\nObjectEnd\nArchiveBegin "part"\nArchiveEnd\n'
        'Illuminate 1 0\nIlluminate 1 1\nIlluminate "key" 0\nIlluminate "key" 1\nIlluminate "rect" 0\nIlluminate "rect" 1\n'
        'ObjectInstance 1\nObjectInstance 1\nReadArchive "part"\nReadArchive "part"\n')


def test_handles_cannot_be_made_in_python():
    with pytest.raises(TypeError, match="come from LightSource"):
        quill.Handle("1")
    with pytest.raises(TypeError):
        type("Forged", (quill.Handle,), {})


# A handle that the stream it is given to did not give out: each of another
# stream, or of this object's stream before it ended and began again.
FOREIGN = {
    "light": (lambda ri: ri.LightSource("pointlight", {}), lambda ri, h: ri.Illuminate(h, 1), "Illuminate", "light"),
    "named light": (lambda ri: ri.LightSource("spotlight", {ri.HANDLEID: "key"}), lambda ri, h: ri.Illuminate(h, 0),
                    "Illuminate", "light"),
    "light of the later requests": (lambda ri: ri.Light("PxrDomeLight", "dome"), lambda ri, h: ri.Illuminate(h, 1),
                                    "Illuminate", "light"),
    "object": (lambda ri: ri.ObjectBegin(), lambda ri, h: ri.ObjectInstance(h), "ObjectInstance", "object"),
    "archive": (lambda ri: ri.ArchiveBegin("part"), lambda ri, h: ri.ReadArchive(h), "ReadArchive", "archive"),
}


@pytest.mark.parametrize("give, use, keyword, kind", FOREIGN.values(), ids=FOREIGN.keys())
@pytest.mark.parametrize("where", ["another stream", "a stream that has ended"])
def test_a_handle_of_another_stream_is_refused(tmp_path, capfd, give, use, keyword, kind, where):
    message = f"{keyword}: the {kind} handle belongs to another stream, or to one that has ended; request left out"

    def write(errors):
        giver = quill.Ri(str(tmp_path / "giver.rib"))
        handle = give(giver)
        if where == "another stream":
            taker = quill.Ri(str(tmp_path / "taker.rib"), errors=errors)
        else:
            giver.End()
            giver = taker = quill.Ri(errors=errors)
            taker.Begin(str(tmp_path / "taker.rib"))
        # The same text as a name is this stream's own to judge.
        same = give(taker)
        assert same == handle
        if errors == "raise":
            with pytest.raises(quill.RiError) as raised:
                use(taker, handle)
            assert (raised.value.code, raised.value.severity, raised.value.request, raised.value.message) == \
                (quill.RIE_BADHANDLE, quill.RIE_ERROR, keyword, message)
        else:
            use(taker, handle)
        use(taker, str(handle))
        taker.End()
        if giver.isopen:
            giver.End()
        return (tmp_path / "taker.rib").read_text()

    capfd.readouterr()
    printed = in_fresh_thread(lambda: write("print"))
    assert capfd.readouterr().err == f"ERROR: Bad handle\n    --> {message}\n"
    assert printed == in_fresh_thread(lambda: write("raise"))
    # Only the use by name was written.
    body = printed[len(HEADER):]
    assert body.count(keyword) == 1 and body.startswith(("LightSource", "Light", "ObjectBegin", "ArchiveBegin"))


# ---- Numbers as sequences of one ------------------------------------------------------

FLOATS_OF_ONE = {
    "list": ([1], "1"),
    "tuple": ((2.5,), "2.5"),
    "float64 array of one": (np.array([0.75]), "0.75"),
    "float32 array of one": (np.array([3], dtype=np.float32), "3"),
    "int array of one": (np.array([4]), "4"),
    "array of no dimensions": (np.array(5.0), "5"),
}
INTEGERS_OF_ONE = {
    "list": [2],
    "tuple": (2,),
    "int32 array of one": np.array([2], dtype=np.int32),
    "int64 array of one": np.array([2]),
    "list of a numpy int": [np.int64(2)],
}


@pytest.mark.parametrize("number, text", FLOATS_OF_ONE.values(), ids=FLOATS_OF_ONE.keys())
def test_a_sequence_of_one_is_its_float(tmp_path, number, text):
    assert requests(tmp_path, lambda ri: (ri.Sphere(number, -1, 1, 360), ri.Translate(0, number, 0))) == \
        f"Sphere {text} -1 1 360\nTranslate 0 {text} 0 \n"


@pytest.mark.parametrize("number", INTEGERS_OF_ONE.values(), ids=INTEGERS_OF_ONE.keys())
def test_a_sequence_of_one_is_its_integer(tmp_path, number):
    assert requests(tmp_path, lambda ri: (ri.FrameBegin(number), ri.Sides(number),
                                          ri.Illuminate(ri.LightSource("pointlight", {}), number), ri.Illuminate("1", [True]))) == \
        'FrameBegin 2\nSides 2\nLightSource "pointlight" 1\nIlluminate 1 2\nIlluminate 1 1\n'


class Trouble(Exception):
    pass


class BadLength(list):
    def __len__(self):
        raise Trouble


@pytest.mark.parametrize("number, error", [
    ([1, 2], TypeError), ([], TypeError), (["1"], TypeError), ([[1]], TypeError), ("1", TypeError),
    (BadLength([1]), Trouble), ([2 ** 40], OverflowError),
], ids=["two", "none", "a string in it", "nested", "a string", "its length raises", "past 32 bits"])
def test_other_sequences_are_no_number(tmp_path, number, error):
    def calls(ri):
        with pytest.raises(error):
            ri.Sphere(number, -1, 1, 360) if error is not OverflowError else ri.Sides(number)
    assert requests(tmp_path, calls) == ""


# ---- The C binding's forms of counts and numbers --------------------------------------------

SQUARE = [-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0]
C_FORMS = {
    "Polygon with its count": (lambda ri: ri.Polygon(4, {ri.P: SQUARE}), lambda ri: ri.Polygon({ri.P: SQUARE})),
    "a numpy count, params by name": (lambda ri: ri.Polygon(np.int32(4), params={"P": SQUARE}),
                                      lambda ri: ri.Polygon(params={"P": SQUARE})),
    "Points with its count": (lambda ri: ri.Points(2, {ri.P: SQUARE[:6], ri.WIDTH: [1, 2]}),
                              lambda ri: ri.Points({ri.P: SQUARE[:6], ri.WIDTH: [1, 2]})),
    "a count and no parameters": (lambda ri: ri.Points(0), lambda ri: ri.Points()),
    "times one by one": (lambda ri: ri.MotionBegin(0, 1), lambda ri: ri.MotionBegin([0, 1])),
    "three times, numpy among them": (lambda ri: ri.MotionBegin(0, np.float32(0.5), 1), lambda ri: ri.MotionBegin((0, 0.5, 1))),
    "one time": (lambda ri: ri.MotionBegin(0), lambda ri: ri.MotionBegin([0])),
    "Color of three numbers": (lambda ri: ri.Color(1, 0.5, np.float64(0.25)), lambda ri: ri.Color([1, 0.5, 0.25])),
    "Opacity of three numbers": (lambda ri: ri.Opacity(0, 1, 0), lambda ri: ri.Opacity(np.array([0, 1, 0]))),
}


@pytest.mark.parametrize("c_form, table_form", C_FORMS.values(), ids=C_FORMS.keys())
def test_the_forms_of_the_c_binding_write_what_the_tables_do(tmp_path, c_form, table_form):
    written = requests(tmp_path, c_form)
    assert written != "" and written == requests(tmp_path, table_form)


COUNTS_THAT_DISAGREE = {
    "too few vertices": (lambda ri: ri.Polygon(3, {ri.P: SQUARE}), "Polygon: nvertices is 3, but the parameters give 4"),
    "too many points": (lambda ri: ri.Points(5, {"P": SQUARE, "Cs": [1] * 12}), "Points: npoints is 5, but the parameters give 4"),
}


@pytest.mark.parametrize("call, message", COUNTS_THAT_DISAGREE.values(), ids=COUNTS_THAT_DISAGREE.keys())
def test_a_count_the_parameters_disagree_with_is_reported(tmp_path, capfd, call, message):
    capfd.readouterr()
    assert requests(tmp_path, call) == ""
    assert capfd.readouterr().err == f"quill: {message}; request left out\n"
    with pytest.raises(quill.RiError) as raised:
        requests(tmp_path, call, errors="raise")
    assert raised.value.code == quill.RIE_CONSISTENCY and message in raised.value.message


def test_a_negative_count_is_taken_as_none(tmp_path, capfd):
    capfd.readouterr()
    assert requests(tmp_path, lambda ri: (ri.Polygon(-1, {"P": SQUARE}), ri.Polygon(-2))) == "Polygon\n"
    assert capfd.readouterr().err == ("quill: Polygon: negative nvertices -1 taken as 0\n"
                                      "quill: Polygon: nvertices is 0, but the parameters give 4; request left out\n"
                                      "quill: Polygon: negative nvertices -2 taken as 0\n")


@pytest.mark.parametrize("call, error", [
    (lambda ri: ri.Color(1, 0), ValueError), (lambda ri: ri.Opacity(1, 0, 0, 1), ValueError),
    (lambda ri: ri.MotionBegin(0, "1"), TypeError), (lambda ri: ri.Polygon(4.0, {"P": SQUARE}), TypeError),
    (lambda ri: ri.Polygon(4, {"P": SQUARE}, 1), TypeError), (lambda ri: ri.Points(2 ** 40, {"P": SQUARE}), OverflowError),
], ids=["two numbers of a colour", "four", "a string among the times", "a count that is no integer",
        "more after the parameters", "a count past 32 bits"])
def test_other_forms_are_refused(tmp_path, call, error):
    def calls(ri):
        with pytest.raises(error):
            call(ri)
    assert requests(tmp_path, calls) == ""


@pytest.mark.parametrize("begin", ['quill.Ri("")', "quill.Ri(None)", 'quill.Ri(); ri.Begin("")', "quill.Ri(); ri.Begin(None)",
                                   "quill.Ri(); ri.Begin()"])
def test_no_name_or_an_empty_one_is_standard_output(tmp_path, begin):
    path = os.pathsep.join(os.path.abspath(p) for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p)
    run = subprocess.run([sys.executable, "-c", f"import quill\nri = {begin}\nri.Sphere(1, -1, 1, 360)\nri.End()"],
                         env=dict(os.environ, PYTHONPATH=path), cwd=tmp_path, capture_output=True, text=True)
    assert (run.returncode, run.stderr, run.stdout) == (0, "", HEADER + "Sphere 1 -1 1 360\n\n")
    assert list(tmp_path.iterdir()) == []


# ---- Procedurals with Python subdivide functions ------------------------------------------

BOUND = [-1, 1, -1, 1, -1, 1]


def test_a_python_subdivide_function_is_called_in_place(tmp_path):
    calls = []

    def subdivide(data, detail):
        calls.append(("subdivide", data, detail))
        ri, depth = data
        ri.Sphere(depth, -depth, depth, 360)
        if depth > 1:
            ri.Procedural((ri, depth - 1), BOUND, subdivide, free)
            ri.Procedural((ri, 0), BOUND, subdivide, ri.ProcFree)

    def free(data):
        calls.append(("free", data[1]))

    def write(ri):
        ri.Procedural((ri, 2), BOUND, subdivide)
        ri.Procedural(["a.rib"], BOUND, ri.ProcDelayedReadArchive, ri.ProcFree)
        ri.Procedural(data=(ri, 1), bound=BOUND, subdivfunc=subdivide, freefunc=free)
    for errors in ("print", "raise"):
        calls.clear()
        assert requests(tmp_path, write, errors=errors) == (
            "AttributeBegin\nSphere 2 -2 2 360\nAttributeBegin\nSphere 1 -1 1 360\nAttributeEnd\n"
            "AttributeBegin\nSphere 0 0 0 360\nAttributeEnd\nAttributeEnd\n"
            'Procedural "DelayedReadArchive" ["a.rib"] [-1 1 -1 1 -1 1]\n'
            "AttributeBegin\nSphere 1 -1 1 360\nAttributeEnd\n")
        # Once each, with the largest detail, the free function after its block.
        detail = np.float32(quill.Ri.INFINITY)
        assert [(c[0], c[1][1], c[2]) if c[0] == "subdivide" else c for c in calls] == [
            ("subdivide", 2, detail), ("subdivide", 1, detail), ("free", 1), ("subdivide", 0, detail),
            ("subdivide", 1, detail), ("free", 1)]
    assert "freefunc=None" in str(quill.Ri.Procedural.__text_signature__)


class Stop(Exception):
    pass


def test_an_exception_in_a_subdivide_function_ends_the_call(tmp_path):
    def subdivide(ri, detail):
        ri.Sphere(1, -1, 1, 360)
        raise Stop

    def write(ri):
        with pytest.raises(Stop):
            ri.Procedural(ri, BOUND, subdivide, lambda data: data.Disk(0, 1, 360))
        ri.Cone(1, 1, 360)
    # The block is closed, and the free function still called.
    assert requests(tmp_path, write) == "AttributeBegin\nSphere 1 -1 1 360\nAttributeEnd\nDisk 0 1 360\nCone 1 1 360\n"


def test_a_report_within_a_subdivide_function_is_raised_through_it(tmp_path):
    def subdivide(ri, detail):
        ri.Sphere(1, -1, 1, 360, {"undeclared": 1})
        ri.Cone(1, 1, 360)

    def write(ri):
        with pytest.raises(quill.RiError) as raised:
            ri.Procedural(ri, BOUND, subdivide)
        assert raised.value.request == "Sphere" and raised.value.code == quill.RIE_BADTOKEN
    assert requests(tmp_path, write, errors="raise") == "AttributeBegin\nAttributeEnd\n"


def test_a_subdivide_function_cannot_end_its_stream(tmp_path):
    def subdivide(ri, detail):
        for method in (ri.End, ri.Begin, lambda: ri.__exit__(None, None, None)):
            with pytest.raises(RuntimeError, match="inside a procedural's subdivide function"):
                method()
        ri.Sphere(1, -1, 1, 360)
    assert requests(tmp_path, lambda ri: ri.Procedural(ri, BOUND, subdivide)) == \
        "AttributeBegin\nSphere 1 -1 1 360\nAttributeEnd\n"


def test_procedurals_within_each_other_stop_at_the_writers_depth(tmp_path, capfd):
    def subdivide(ri, detail):
        ri.Procedural(ri, BOUND, subdivide)
    text = requests(tmp_path, lambda ri: ri.Procedural(ri, BOUND, subdivide))
    assert text == "AttributeBegin\n" * 64 + "AttributeEnd\n" * 64
    assert "more than 64 procedurals within each other; the innermost is left out" in capfd.readouterr().err


def test_another_thread_waits_for_a_subdivide_function(tmp_path):
    import threading
    seen = []

    def subdivide(ri, detail):
        thread = threading.Thread(target=lambda: seen.append(pytest.raises(RuntimeError, ri.Sphere, 1, -1, 1, 360)))
        thread.start()
        thread.join()
        ri.Disk(0, 1, 360)
    assert requests(tmp_path, lambda ri: ri.Procedural(ri, BOUND, subdivide)) == "AttributeBegin\nDisk 0 1 360\nAttributeEnd\n"
    assert "two threads at once" in str(seen[0].value)


@pytest.mark.parametrize("call, error", [
    (lambda ri: ri.Procedural(None, BOUND, lambda d, detail: None, "free"), TypeError),
    (lambda ri: ri.Procedural(["a.rib"], BOUND, ri.ProcDelayedReadArchive, 0), TypeError),
    (lambda ri: ri.Procedural(None, [0, 1], lambda d, detail: None), ValueError),
    (lambda ri: ri.Procedural(None, BOUND), TypeError),
], ids=["a free function that is no callable", "a standard one's too", "a short bound", "no subdivide function"])
def test_a_procedural_that_cannot_be_called_writes_nothing(tmp_path, call, error):
    def write(ri):
        with pytest.raises(error):
            call(ri)
    assert requests(tmp_path, write) == ""


# ---- Records ------------------------------------------------------------------------------

@pytest.mark.parametrize("arguments, text", [
    ((quill.Ri.COMMENT, "frame %d of %s", 3, "shot"), "# frame 3 of shot\n"),
    ((quill.Ri.STRUCTURE, "Scene %s", "a"), "##Scene a\n"),
    (("comment", "100% %d"), "# 100% %d\n"),
    ((quill.Ri.VERBATIM, "%s\n", "Sphere 1 -1 1 360"), "Sphere 1 -1 1 360\n"),
], ids=["comment", "structure", "no arguments, no format", "verbatim"])
def test_a_record_is_formatted_by_its_arguments(tmp_path, arguments, text):
    assert requests(tmp_path, lambda ri: ri.ArchiveRecord(*arguments)) == text


def test_a_record_that_cannot_be_formatted_raises(tmp_path):
    def write(ri):
        with pytest.raises(TypeError):
            ri.ArchiveRecord("comment", "%d", "x")
        with pytest.raises(TypeError, match="a format str expected"):
            ri.ArchiveRecord("comment", 5, 1)
    assert requests(tmp_path, write) == ""
