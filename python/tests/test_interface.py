"""What the Python interface adds to the C binding: counts from arrays, values
in any Python form, handles as objects, per-stream settings, errors."""

import array
import gzip
import inspect
import os
import subprocess
import sys
import threading
import zlib

import numpy as np
import pytest

import quill
from fresh_thread import in_fresh_thread

HEADER = "##RenderMan RIB-Structure 1.0\nversion 3.03\n"


def written(tmp_path, calls, **settings):
    path = tmp_path / "out.rib"

    def write():
        with quill.Ri(str(path), **settings) as ri:
            calls(ri)
    in_fresh_thread(write)
    return path.read_bytes()


def requests(tmp_path, calls, **settings):
    """What stands between the header and the last line feed."""
    text = written(tmp_path, calls, **settings).decode()
    assert text.startswith(HEADER) and text.endswith("\n")
    return text[len(HEADER):-1]


# Each call as Python writes it and the whole text it must write.
CALLS = [
    ("handles", lambda ri: (ri.Illuminate(ri.LightSource("spotlight", {"intensity": 2}), 0),
                            ri.ObjectInstance(ri.ObjectBegin())),
     'LightSource "spotlight" 1 "intensity" [2]\nIlluminate 1 0\nObjectBegin 1\nObjectInstance 1\n'),
    ("handles by name", lambda ri: (ri.LightSource("spotlight", {ri.HANDLEID: "key"}), ri.Illuminate("key", 0),
                                    ri.ObjectBegin(), ri.ObjectEnd(), ri.ObjectInstance("1")),
     'LightSource "spotlight" "key"\nIlluminate "key" 0\nObjectBegin 1\nObjectEnd\nObjectInstance 1\n'),
    ("handles of later requests", lambda ri: (ri.Illuminate(ri.Light("domelight", "dome", {"float intensity": 2}), 0),
                                              part := ri.ArchiveBegin("part"), ri.ArchiveEnd(),
                                              ri.ReadArchive(part), ri.ReadArchive("part")),
     'Light "domelight" "dome" "float intensity" [2]\nIlluminate "dome" 0\n'
     'ArchiveBegin "part"\nArchiveEnd\nReadArchive "part"\nReadArchive "part"\n'),
    ("file lists and procedural functions", lambda ri: (ri.MakeBrickMap(("a.ptc", "b.ptc"), "c.bkm"),
                                                        ri.MakeOcclusion(np.array(["a.tif"]).tolist(), "o.sm"),
                                                        ri.Procedural2(ri.Proc2DelayedReadArchive, ri.SimpleBound,
                                                                       {"string filename": "t.rib"}),
                                                        ri.Procedural2("DynamicLoad", "DSOBound")),
     'MakeBrickMap ["a.ptc" "b.ptc"] "c.bkm"\nMakeOcclusion ["a.tif"] "o.sm"\n'
     'Procedural2 "DelayedReadArchive2" "SimpleBound" "string filename" ["t.rib"]\n'
     'Procedural2 "DynamicLoad" "DSOBound"\n'),
    ("counts from arrays", lambda ri: (ri.MotionBegin([0, 1]), ri.MotionEnd(),
                                       ri.Curves("linear", [2], "nonperiodic", {"P": [0, 0, 0, 1, 1, 1]})),
     'MotionBegin [0 1]\nMotionEnd\nCurves "linear"[2 ] "nonperiodic"  "P" [0 0 0 1 1 1]\n'),
    ("polygon vertices from P", lambda ri: ri.Polygon({ri.P: [[0, 0, 0], [1, 0, 0], [1, 1, 0]], "Cs": [1] * 9}),
     'Polygon "P" [0 0 0 1 0 0 1 1 0] "Cs" [1 1 1 1 1 1 1 1 1]\n'),
    ("inline declarations and types", lambda ri: ri.Surface("s", {"uniform integer n": 3,
                                                                  "string name": "a\"b", "float[2] w": (1, 2)}),
     'Surface "s" "uniform integer n" [3 ] "string name" ["a\\"b"] "float[2] w" [1 2]\n'),
    ("standard names", lambda ri: (ri.PixelFilter(ri.GaussianFilter, 2, 2),
                                   ri.Basis(ri.BezierBasis, ri.BEZIERSTEP, list(range(16)), 1),
                                   ri.Procedural([ "a.rib"], [0, 1, 0, 1, 0, 1], ri.ProcDelayedReadArchive)),
     'PixelFilter "gaussian" 2 2\nBasis "bezier" 3 [0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15] 1\n'
     'Procedural "DelayedReadArchive" ["a.rib"] [0 1 0 1 0 1]\n'),
    ("volumes, hierarchical meshes and edits", lambda ri: (
        ri.EditWorldBegin("scene.rib"), ri.EditAttributeBegin("smoke"),
        ri.Volume("box", np.array([-1, 1, -1, 1, -1, 1], dtype=np.float32), (2, 1, 1), {"varying float d": [0, 1]}),
        ri.EditAttributeEnd(), ri.EditWorldEnd(), ri.System("mktex a.tif a.tex"),
        ri.HierarchicalSubdivisionMesh("loop", [3], [0, 1, 2], ["faceedit"], [2, 0, 1], [1, 0], [], ["hole"],
                                       {ri.P: POINTS[:3]})),
     'EditWorldBegin "scene.rib"\nEditAttributeBegin "smoke"\n'
     'Volume "box" [-1 1 -1 1 -1 1] [2 1 1 ]  "varying float d" [0 1]\nEditAttributeEnd\nEditWorldEnd\n'
     'System "mktex a.tif a.tex"\n'
     'HierarchicalSubdivisionMesh "loop" [3 ] [0 1 2 ] ["faceedit" ][2 0 1 ][1 0 ][]["hole" ] "P" [0 0 0 1 0 0 1 1 0]\n'),
    ("records and declarations", lambda ri: (ri.ArchiveRecord(ri.COMMENT, "100% %d"),
                                             ri.Declare("k", "uniform float"), ri.Attribute("a", {"k": 1})),
     '# 100% %d\nDeclare "k" "uniform float"\nAttribute "a" "k" [1]\n'),
]


@pytest.mark.parametrize("calls, expected", [c[1:] for c in CALLS], ids=[c[0] for c in CALLS])
def test_calls_write_exactly(tmp_path, calls, expected):
    assert requests(tmp_path, calls) == expected


@pytest.mark.parametrize("calls, expected", [c[1:] for c in CALLS if c[0].startswith("handles")],
                         ids=[c[0] for c in CALLS if c[0].startswith("handles")])
def test_handles_pass_the_trial_of_errors_raise(tmp_path, calls, expected):
    # The trial stream gives out handles of its own, by the same names.
    assert requests(tmp_path, calls, errors="raise") == expected


def test_arguments_go_by_the_tables_names(tmp_path):
    assert requests(tmp_path, lambda ri: (ri.Sphere(radius=1, zmin=-1, zmax=1, thetamax=360),
                                          ri.Sphere(2, -2, thetamax=180, zmax=2, params={"Kd": 1}),
                                          ri.PointsPolygons(vertices=[0, 1, 2], nvertices=[3], params={"P": [0] * 9}),
                                          ri.MotionBegin(times=[0, 1]), ri.MotionEnd())) == \
        'Sphere 1 -1 1 360\nSphere 2 -2 2 180 "Kd" [1]\nPointsPolygons[3 ] [0 1 2 ]  "P" [0 0 0 0 0 0 0 0 0]\n' \
        'MotionBegin [0 1]\nMotionEnd\n'
    ri = quill.Ri(str(tmp_path / "bad.rib"))
    for call, message in [(lambda: ri.Sphere(1, -1, 1, 360, radius=2), "got multiple values for argument 'radius'"),
                          (lambda: ri.Sphere(1, -1, 1, colour=2), "got an unexpected keyword argument 'colour'"),
                          (lambda: ri.Sphere(zmin=-1, zmax=1, thetamax=360), "missing argument 'radius'"),
                          (lambda: ri.WorldBegin(params={}), "got an unexpected keyword argument 'params'")]:
        with pytest.raises(TypeError, match=message):
            call()
    ri.End()


def test_every_request_of_the_table_has_its_method():
    table = quill._quill._table
    assert {"Sphere", "LightSource", "Procedural", "TrimCurve"} <= table.keys()
    assert [name for name, tools in table.items() if tools != "none" and name not in quill._quill._signatures] == []


@pytest.mark.parametrize("method, signature", [
    ("Sphere", "(radius, zmin, zmax, thetamax, params=None)"),
    ("PointsPolygons", "(nvertices, vertices, params=None)"),
    ("ColorSamples", "(nRGB, RGBn)"),
    ("Illuminate", "(light, onoff)"),
    ("LightSource", "(name, params=None)"),
    ("WorldBegin", "()"),
])
def test_every_method_shows_its_signature_and_a_line(method, signature):
    function = getattr(quill.Ri, method)
    assert str(inspect.signature(function)) == signature
    assert function.__doc__.startswith("Writes the " + method + " request")
    assert all(getattr(quill.Ri, name).__doc__ for name in quill._quill._signatures)


POINTS = [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]]
# Every form a list of four points may take: each writes the same request.
POINT_FORMS = {
    "nested list": POINTS,
    "flat tuple": tuple(sum(POINTS, [])),
    "float32 (4, 3)": np.array(POINTS, dtype=np.float32),
    "float64": np.array(POINTS, dtype=np.float64),
    "int32": np.array(POINTS, dtype=np.int32),
    "int64": np.array(POINTS, dtype=np.int64),
    "every other row of 8": np.repeat(np.array(POINTS, dtype=np.float32), 2, axis=0)[::2],
    "fortran order": np.asfortranarray(np.array(POINTS, dtype=np.float32)),
    "transposed back": np.array(POINTS, dtype=np.float32).T.copy().T,
    "array.array": array.array("f", sum(POINTS, [])),
    "memoryview": memoryview(np.array(POINTS, dtype=np.float32)),
    "list of arrays": [np.array(p, dtype=np.float64) for p in POINTS],
    "numpy scalars": [np.float32(x) for x in sum(POINTS, [])],
    "big-endian float32": np.array(POINTS, dtype=">f4"),
    "big-endian int32": np.array(POINTS, dtype=">i4"),
    "big-endian float64": np.array(POINTS, dtype=">f8"),
    "float16": np.array(POINTS, dtype=np.float16),
    "unaligned float32": np.frombuffer(b"\0" + np.array(POINTS, dtype=np.float32).tobytes(), dtype=np.float32, offset=1),
}


@pytest.mark.parametrize("form", POINT_FORMS.values(), ids=POINT_FORMS.keys())
def test_every_value_form_writes_the_same(tmp_path, form):
    def calls(ri):
        ri.PointsPolygons(np.array([4], dtype=np.int32), [0, 1, 2, 3], {ri.P: form})
    assert requests(tmp_path, calls) == 'PointsPolygons[4 ] [0 1 2 3 ]  "P" [0 0 0 1 0 0 1 1 0 0 1 0]\n'


def test_a_value_array_of_the_wrong_length_is_reported_and_left_out(tmp_path, capfd):
    text = requests(tmp_path, lambda ri: ri.PointsPolygons([3], [0, 1, 2], {"P": [0] * 9, "Cs": [1] * 6}))
    assert text == 'PointsPolygons[3 ] [0 1 2 ]  "P" [0 0 0 0 0 0 0 0 0]\n'
    assert 'parameter "Cs" has 6 values where this request takes 9; left out' in capfd.readouterr().err


def handler_report(severity, text, message):
    return f"{severity}: {text}\n    --> {message}\n"


# A call, the report it makes (code, severity, request, message) and what it
# prints when the report is not raised.
REPORTS = {
    "value list of the wrong length": (
        lambda ri: ri.Polygon({"P": [0, 0, 0, 1]}),
        quill.RIE_CONSISTENCY, quill.RIE_ERROR, "Polygon",
        'parameter "P" has 4 values where this request takes 3; left out',
        handler_report("ERROR", "Parameters inconsistent", 'parameter "P" has 4 values where this request takes 3; left out')),
    "infinity": (
        lambda ri: ri.Sphere(float("inf"), -1, 1, 360),
        quill.RIE_RANGE, quill.RIE_ERROR, "Sphere",
        "Sphere: an infinity or NaN is written as inf or nan, which RIB readers reject",
        handler_report("ERROR", "Parameter out of range",
                       "Sphere: an infinity or NaN is written as inf or nan, which RIB readers reject")),
    "undeclared parameter": (
        lambda ri: ri.Sphere(1, -1, 1, 360, {"nope": 1}),
        quill.RIE_BADTOKEN, quill.RIE_ERROR, "Sphere",
        'quillcore error: undeclared parameter "nope"', 'quillcore error: undeclared parameter "nope"\n'),
    "declaration without a type": (
        lambda ri: ri.Sphere(1, -1, 1, 360, {"uniform bare": 1}),
        quill.RIE_BADTOKEN, quill.RIE_ERROR, "Sphere",
        'quill: parameter "uniform bare" has no value type; left out',
        'quill: parameter "uniform bare" has no value type; left out\n'),
    "unknown patch type": (
        lambda ri: ri.PatchMesh("trilinear", 2, "nonperiodic", 2, "nonperiodic", {"P": [0] * 12}),
        quill.RIE_BADTOKEN, quill.RIE_ERROR, "PatchMesh",
        "quill: unknown patch type trilinear", "quill: unknown patch type trilinear\n"),
    "basis step that divides nothing": (
        lambda ri: (ri.Basis("bezier", 0, "bezier", 0), ri.Curves("cubic", [4], "nonperiodic", {"P": [0] * 12})),
        quill.RIE_RANGE, quill.RIE_ERROR, "Curves",
        "quill: Curves: v basis step 0 cannot divide cubic curves; request left out",
        "quill: Curves: v basis step 0 cannot divide cubic curves; request left out\n"),
    "blobby leaf count": (
        lambda ri: ri.Blobby(2, [1000, 0], [1.0], []),
        quill.RIE_CONSISTENCY, quill.RIE_ERROR, "Blobby",
        "\nquillcore error: RiBlobby nleaf [2] !=  leaf count [1]",
        "\nquillcore error: RiBlobby nleaf [2] !=  leaf count [1]"),
    "precision out of range": (
        lambda ri: ri.Option("rib", {"precision": 12}),
        quill.RIE_RANGE, quill.RIE_WARNING, "Option",
        'quill: "rib" "precision" 12 is outside 0 to 9; precision stays 6',
        'quill: "rib" "precision" 12 is outside 0 to 9; precision stays 6\n'),
}


@pytest.mark.parametrize("call, code, severity, about, message, printed", REPORTS.values(), ids=REPORTS.keys())
def test_reports_carry_their_code(tmp_path, capfd, call, code, severity, about, message, printed):
    capfd.readouterr()
    requests(tmp_path, call)
    assert capfd.readouterr().err == printed

    def raising():
        with quill.Ri(str(tmp_path / "raise.rib"), errors="raise") as ri:
            with pytest.raises(quill.RiError) as raised:
                call(ri)
        return raised.value
    error = in_fresh_thread(raising)
    assert (error.code, error.severity, error.request, error.message) == (code, severity, about, message)
    # Checked before anything was written: the stream holds nothing of it.
    assert (tmp_path / "raise.rib").read_text() in (HEADER + "\n", HEADER + 'Basis "bezier" 0 "bezier" 0\n\n')


INF, NAN = float("inf"), float("nan")
# A call, the report it makes and the formats it makes it in: printed arrays
# of binary floats hold an infinity as any other float, printed numbers are
# text but in the fully binary format.
AGREEMENT = {
    "infinity in a colour": (lambda ri: ri.Color([INF, 0, 0]), "Color: an infinity or NaN is written as inf or nan, which RIB readers reject",
                             {"ascii"}),
    "infinity in a printed number": (lambda ri: ri.Scale(INF, 1, 1),
                                     "Scale: an infinity or NaN is written as inf or nan, which RIB readers reject", {"ascii", "binary"}),
    "infinity in a float of its own": (lambda ri: ri.Translate(INF, 0, 0),
                                       "Translate: an infinity or NaN is written as inf or nan, which RIB readers reject", {"ascii"}),
    "infinity in a pair": (lambda ri: ri.Sphere(1, -1, 1, 360, {"constant color Cs": [INF, 0, 0]}),
                           "Sphere: an infinity or NaN is written as inf or nan, which RIB readers reject", {"ascii"}),
    "NaN among the knots": (lambda ri: ri.NuPatch(2, 2, [0, 0, 1, NAN], 0, 1, 2, 2, [0, 0, 1, 1], 0, 1, {"P": [0] * 12}),
                            "NuPatch: an infinity or NaN is written as inf or nan, which RIB readers reject", {"ascii"}),
    "blobby code walk": (lambda ri: ri.Blobby(1, [1000, 0], [1.0, 2.0], []),
                         "\nquillcore error: RiBlobby nflt [2] != float count [1]", {"ascii", "binary", "fullbinary"}),
    "negative count": (lambda ri: ri.PatchMesh("bilinear", -2, "nonperiodic", 2, "nonperiodic"),
                       "quill: PatchMesh: negative nu -2 taken as 0", {"ascii", "binary", "fullbinary"}),
    "pair short in a mesh": (lambda ri: ri.PointsPolygons([3], [0, 1, 2], {"P": [0] * 9, "N": [0] * 3}),
                             'parameter "N" has 3 values where this request takes 9; left out', {"ascii", "binary", "fullbinary"}),
    "light named by a number": (lambda ri: ri.LightSource("spot", {"string __handleid": [""]}),
                                'quill: LightSource: "__handleid" takes one string, the light\'s name; the light is numbered',
                                {"ascii", "binary", "fullbinary"}),
}


@pytest.mark.parametrize("format", ["ascii", "binary", "fullbinary"])
@pytest.mark.parametrize("call, message, reported", AGREEMENT.values(), ids=AGREEMENT.keys())
def test_errors_raise_checks_what_the_write_reports(tmp_path, capfd, format, call, message, reported):
    # The check of errors="raise" and the write agree: a call raises where
    # the write reports, with the same report, and has then written nothing.
    capfd.readouterr()
    written(tmp_path, call, format=format)
    assert (message in capfd.readouterr().err) == (format in reported)
    path = tmp_path / "raise.rib"

    def raising():
        with quill.Ri(str(path), format=format, errors="raise") as ri:
            try:
                call(ri)
            except quill.RiError as error:
                return error.message
        return None
    assert in_fresh_thread(raising) == (message if format in reported else None)
    quiet = written(tmp_path, lambda ri: None, format=format)
    assert (path.read_bytes() == quiet) == (format in reported)


def test_errors_raise_with_the_report(tmp_path):
    path = tmp_path / "out.rib"
    ri = quill.Ri(str(path), errors="raise")
    with pytest.raises(quill.RiError):
        ri.Polygon({"P": [0, 0, 0, 1]})
    ri.Sphere(2, -2, 2, 360)
    ri.End()
    with pytest.raises(quill.RiError) as raised:
        ri.Sphere(1, -1, 1, 360)
    assert (raised.value.code, raised.value.severity) == (quill.RIE_NOTSTARTED, quill.RIE_SEVERE)
    with pytest.raises(quill.RiError):
        ri.End()
    # Nothing of a request that raised was written.
    assert path.read_text() == HEADER + "Sphere 2 -2 2 360\n\n"


def test_a_stream_that_cannot_open_raises(tmp_path):
    with pytest.raises(OSError):
        quill.Ri(str(tmp_path / "no" / "such" / "folder.rib"))


def test_settings_of_one_stream_leave_the_rib_option_alone(tmp_path):
    ri = quill.Ri()
    binary = written(tmp_path, lambda ri: ri.Color([0.5, 1, 2]), format="binary", compression="gzip")
    assert gzip.decompress(binary).startswith((HEADER + "Color").encode())
    assert b"[0.5 1 2]" not in gzip.decompress(binary)
    assert requests(tmp_path, lambda ri: ri.Color([0.5, 1, 2])) == "Color [0.5 1 2]\n"
    # The option itself applies to the streams begun after it, as in C.
    ri.Option("rib", {"asciistyle": "indented"})
    try:
        assert requests(tmp_path, lambda ri: (ri.WorldBegin(), ri.Identity(), ri.WorldEnd())) == \
            "WorldBegin\n    Identity\nWorldEnd\n"
    finally:
        ri.Option("rib", {"asciistyle": "plain"})


def test_helper_threads_write_what_one_writes(tmp_path):
    # Arrays large enough to be cut into pieces, compressed on the helpers.
    quads = 20000
    nvertices = [4] * quads
    vertices = [v for q in range(quads) for v in (2 * q, 2 * q + 1, 2 * q + 3, 2 * q + 2)]
    points = [(i % 977) * 0.37 - 100 for i in range(3 * (2 * quads + 2))]

    def mesh(ri):
        ri.PointsPolygons(nvertices, vertices, {"P": points})
    text = written(tmp_path, mesh)
    assert len(text) > 1000000
    assert written(tmp_path, mesh, threads=3) == text
    assert gzip.decompress(written(tmp_path, mesh, compression="gzip")) == text
    # Compressed in blocks side by side: other bytes, the same text, one member.
    member = zlib.decompressobj(wbits=31)
    assert member.decompress(written(tmp_path, mesh, compression="gzip", threads=3)) == text
    assert member.eof and member.unused_data == b""
    for bad in (0, 65):
        with pytest.raises(ValueError):
            quill.Ri(str(tmp_path / "bad.rib"), threads=bad)


SCRIPT = """
import sys, quill
if len(sys.argv) > 2:
    quill.Ri().Option("rib", eval(sys.argv[2]))
with quill.Ri(sys.argv[1]) as ri:
    ri.Option("trace", {"maxdepth": 3})
    ri.WorldBegin()
    ri.Translate(1.25, 0.1, 3)
    ri.WorldEnd()
"""


def scripted(tmp_path, options=None, environment=None):
    """The stream of SCRIPT in a process of its own: the "rib" option given
    before Begin, and QUILL_RIB."""
    path = tmp_path / "scripted.rib"
    env = dict(os.environ)
    env.pop("QUILL_RIB", None)
    if environment is not None:
        env["QUILL_RIB"] = environment
    run = subprocess.run([sys.executable, "-c", SCRIPT, str(path)] + ([repr(options)] if options else []),
                         env=env, capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    return path.read_text(), run.stderr


@pytest.mark.parametrize("typed, bare", [
    ({"string asciistyle": "indented", "int precision": 2}, {"asciistyle": "indented", "precision": 2}),
    ({"string declarations": "inline"}, {"declarations": "inline"}),
    ({"uniform string format": "ascii", "integer precision": 9}, {"format": "ascii", "precision": 9}),
])
def test_typed_rib_settings_are_the_bare_ones(tmp_path, typed, bare):
    plain, _ = scripted(tmp_path)
    rib, err = scripted(tmp_path, typed)
    assert (rib, err) == scripted(tmp_path, bare)
    assert rib != plain and err == ""


def test_an_unknown_rib_setting_is_reported(tmp_path):
    plain, _ = scripted(tmp_path)
    rib, err = scripted(tmp_path, {"bogus": 1})
    assert rib == plain
    assert err == 'WARNING: Invalid token\n    --> "rib" "bogus" is not a setting of this library; ignored\n'
    with pytest.raises(quill.RiError) as raised:
        quill.Ri(errors="raise").Option("rib", {"string precision": "2"})
    assert raised.value.code == quill.RIE_BADTOKEN


def test_a_rib_option_that_raises_changes_nothing(tmp_path):
    # Checked first with errors="raise": its good setting is not taken either.
    script = ("import sys, quill\ntry:\n"
              "    quill.Ri(errors='raise').Option('rib', {'string format': 'binary', 'int precision': 42})\n"
              "except quill.RiError as error:\n    print(error.code)\n"
              "with quill.Ri(sys.argv[1]) as ri:\n    ri.Translate(0.5, 1, 2)\n")
    path = tmp_path / "after.rib"
    env = dict(os.environ)
    env.pop("QUILL_RIB", None)
    run = subprocess.run([sys.executable, "-c", script, str(path)], env=env, capture_output=True, text=True)
    assert (run.returncode, run.stdout, run.stderr) == (0, f"{quill.RIE_RANGE}\n", "")
    assert path.read_text() == HEADER + "Translate 0.5 1 2 \n\n"


def test_quill_rib_stands_under_the_programs_settings(tmp_path):
    rib, err = scripted(tmp_path, {"precision": 9}, "asciistyle=indented precision=2 declarations=inline")
    assert err == ""
    assert rib == HEADER + ('Option "trace" "int maxdepth" [3 ]\nWorldBegin\n'
                            '    Translate 1.25 0.100000001 3 \nWorldEnd\n\n')
    # The keywords of Ri() are the program's own too.
    path = tmp_path / "keywords.rib"
    env = dict(os.environ, QUILL_RIB="asciistyle=indented precision=2")
    subprocess.run([sys.executable, "-c", "import sys, quill\nwith quill.Ri(sys.argv[1], precision=6) as ri:\n"
                    "    ri.WorldBegin(); ri.Translate(1.25, 0.1, 3); ri.WorldEnd()", str(path)], env=env, check=True)
    assert path.read_text() == HEADER + "WorldBegin\n    Translate 1.25 0.1 3 \nWorldEnd\n\n"


def test_begin_render_reaches_the_renderer_command(tmp_path):
    renderer = tmp_path / "previa"
    renderer.write_text('#!/bin/sh\ncat > "$(dirname "$0")/got"\n')
    renderer.chmod(0o700)
    # The child runs in tmp_path: the module's path, which may be relative, made absolute.
    path = os.pathsep.join(os.path.abspath(p) for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p)
    env = dict(os.environ, PATH=str(tmp_path) + os.pathsep + os.environ["PATH"], PYTHONPATH=path)
    env.pop("QUILL_RIB", None)
    script = ("import quill\nri = quill.Ri()\nri.Begin(ri.RENDER)\nri.WorldBegin()\n"
              "ri.LightSource('spotlight', {quill.HANDLEID: 'key'})\nri.Illuminate('key', 1)\nri.WorldEnd()\nri.End()")
    subprocess.run([sys.executable, "-c", script], env=env, cwd=tmp_path, check=True)
    assert (tmp_path / "got").read_text() == HEADER + 'WorldBegin\nLightSource "spotlight" "key"\nIlluminate "key" 1\nWorldEnd\n\n'
    assert not (tmp_path / "__render").exists()


def test_transform_points_with_the_setting(tmp_path):
    points = np.array([[0, 0, 0], [1, 1, 1]], dtype=np.float32)
    with quill.Ri(str(tmp_path / "t.rib"), transformpoints=1) as ri:
        ri.Format(200, 100, 1)
        ri.WorldBegin()
        ri.Translate(1, 2, 3)
        assert ri.TransformPoints("object", "world", points) == [[1, 2, 3], [2, 3, 4]]
        assert ri.TransformPoints("world", "NDC", [0.5, 0.5, 1]) == [[0.625, 0.25, 1]]
        assert ri.TransformPoints("object", "nowhere", points) is None
    assert points.tolist() == [[0, 0, 0], [1, 1, 1]]  # the caller's array stays
    with quill.Ri(str(tmp_path / "u.rib")) as ri:
        assert ri.TransformPoints("object", "world", [0, 0, 0]) is None
    # By the table's names, through the trial of errors="raise", which carries a copy too.
    with quill.Ri(str(tmp_path / "v.rib"), transformpoints=1, errors="raise") as ri:
        ri.Translate(1, 2, 3)
        assert ri.TransformPoints(fromspace="object", tospace="camera", points=points) == [[1, 2, 3], [2, 3, 4]]
        with pytest.raises(ValueError, match="three numbers a point"):
            ri.TransformPoints("object", "camera", [0, 0])
    assert str(inspect.signature(quill.Ri.TransformPoints)) == "(fromspace, tospace, points)"


def test_new_settings_are_keywords_of_ri(tmp_path):
    def calls(ri):
        ri.Option("trace", {"maxdepth": 3})
    assert requests(tmp_path, calls, declarations="inline") == 'Option "trace" "int maxdepth" [3 ]\n'
    with pytest.raises(ValueError):
        quill.Ri(declarations="everywhere")


# A program that handles SIGALRM every 100 microseconds with a Python handler,
# which interrupts a write instead of restarting it, while it writes a large
# stream into a reader that pauses after each read.
INTERRUPTED = """
import signal, sys
import numpy as np
import quill
command, compression, threads = sys.argv[1], sys.argv[2], int(sys.argv[3])
handled = 0
def count(signum, frame):
    global handled
    handled += 1
signal.signal(signal.SIGALRM, count)
signal.setitimer(signal.ITIMER_REAL, 0.0001, 0.0001)
points = (np.arange(3 * 200000, dtype=np.float32) * 7919 % 100003) / 64
with quill.Ri(command, compression=compression, threads=threads) as ri:
    for frame in range(8):
        ri.Translate(frame, 0, 0)
        ri.Points({ri.P: points})
signal.setitimer(signal.ITIMER_REAL, 0)
print(handled)
"""
SLOW_READER = """
import sys, time
with open(sys.argv[1], "wb") as out:
    while block := sys.stdin.buffer.read1(65536):
        out.write(block)
        time.sleep(0.001)
"""


@pytest.mark.parametrize("compression, threads", [("none", 1), ("gzip", 1), ("gzip", 4)])
def test_writes_that_signals_interrupt_are_resumed(tmp_path, compression, threads):
    reader = tmp_path / "reader.py"
    reader.write_text(SLOW_READER)
    received = tmp_path / "received.rib"
    command = f"|'{sys.executable}' '{reader}' '{received}'"
    run = subprocess.run([sys.executable, "-c", INTERRUPTED, command, compression, str(threads)],
                         capture_output=True, text=True, check=True)
    assert run.stderr == ""
    assert int(run.stdout) > 0
    expected = tmp_path / "expected.rib"
    subprocess.run([sys.executable, "-c", INTERRUPTED.replace("0.0001, 0.0001", "0, 0"), str(expected),
                    compression, str(threads)], check=True)
    assert received.read_bytes() == expected.read_bytes()
    assert len(expected.read_bytes()) > 1000000


@pytest.mark.parametrize("settings, error", [
    ({"format": "Binary"}, ValueError),
    ({"compression": "zip"}, ValueError),
    ({"asciistyle": None}, ValueError),
    ({"format": 1}, TypeError),
    ({"colour": "gzip"}, TypeError),
    ({"precision": 10}, ValueError),
])
def test_settings_outside_their_values_are_refused(tmp_path, settings, error):
    with pytest.raises(error):
        quill.Ri(str(tmp_path / "bad.rib"), **settings)
    assert not (tmp_path / "bad.rib").exists()


class Meddling:
    """A number whose conversion changes the list it is in."""

    def __init__(self, change, value):
        self.change, self.value, self.into = change, value, None

    def __float__(self):
        self.change(self.into)
        return float(self.value)

    def __index__(self):
        self.change(self.into)
        return self.value

    @staticmethod
    def list(length, change, value=1):
        first = Meddling(change, value)
        values = [first] + [value] * (length - 1)
        first.into = values
        return values


class Raising:
    def __float__(self):
        raise ZeroDivisionError("from __float__")

    def __index__(self):
        raise ZeroDivisionError("from __index__")


HOSTILE = {
    "too few arguments": (lambda ri: ri.Sphere(1, 2, 3), TypeError),
    "too many arguments": (lambda ri: ri.WorldBegin(1), TypeError),
    "string for a float": (lambda ri: ri.Translate("1", 0, 0), TypeError),
    "float for an integer": (lambda ri: ri.FrameBegin(1.5), TypeError),
    "list for a dict": (lambda ri: ri.Surface("s", [1]), TypeError),
    "key not a string": (lambda ri: ri.Surface("s", {1: 2}), TypeError),
    "NUL in a name": (lambda ri: ri.Surface("a\0b"), ValueError),
    "NUL in a value": (lambda ri: ri.Surface("s", {"string n": "a\0b"}), ValueError),
    "string for numbers": (lambda ri: ri.Polygon({"P": "abc"}), TypeError),
    "numbers for strings": (lambda ri: ri.Surface("s", {"string n": [1]}), TypeError),
    "bytes": (lambda ri: ri.Polygon({"P": b"\0" * 12}), TypeError),
    "complex dtype": (lambda ri: ri.Polygon({"P": np.zeros(3, dtype=np.complex64)}), TypeError),
    "floats for integers": (lambda ri: ri.PointsPolygons(np.array([3.0]), [0, 1, 2]), TypeError),
    "big-endian floats for integers": (lambda ri: ri.PointsPolygons(np.array([3.0], dtype=">f8"), [0, 1, 2]), TypeError),
    "__float__ that clears the list": (lambda ri: ri.Polygon({"P": Meddling.list(9, list.clear)}), RuntimeError),
    "__float__ that shrinks the list": (lambda ri: ri.Polygon({"P": Meddling.list(9, list.pop)}), RuntimeError),
    "__float__ that grows the list": (lambda ri: ri.Polygon({"P": Meddling.list(9, lambda l: l.extend([0.0] * 99))}), RuntimeError),
    "__index__ that clears the list": (lambda ri: ri.PointsPolygons(Meddling.list(1, list.clear, 3), [0, 1, 2]), RuntimeError),
    "__float__ in a colour that clears it": (lambda ri: ri.Color(Meddling.list(3, list.clear)), RuntimeError),
    "__index__ raising its own": (lambda ri: ri.FrameBegin(Raising()), ZeroDivisionError),
    "__index__ raising its own in an array": (lambda ri: ri.PointsPolygons([Raising()], [0]), ZeroDivisionError),
    "__float__ raising its own in a pair": (lambda ri: ri.Sphere(1, -1, 1, 360, {"Kd": Raising()}), ZeroDivisionError),
    "object array": (lambda ri: ri.Polygon({"P": np.array([object()] * 3)}), TypeError),
    "integer past 32 bits": (lambda ri: ri.Sides(2 ** 40), OverflowError),
    "int64 past 32 bits": (lambda ri: ri.PointsPolygons(np.array([2 ** 40]), [0]), OverflowError),
    "short colour": (lambda ri: ri.Color([1, 2]), ValueError),
    "number for a handle": (lambda ri: ri.Illuminate(1, 1), TypeError),
    "object handle for a light": (lambda ri: ri.Illuminate(ri.ObjectBegin(), 1), TypeError),
    "unknown filter": (lambda ri: ri.PixelFilter("mitchell", 2, 2), ValueError),
    "unknown procedural function": (lambda ri: ri.Procedural2("DelayedReadArchive", ri.SimpleBound), ValueError),
    "bound function for a subdivide one": (lambda ri: ri.Procedural2(ri.SimpleBound, ri.SimpleBound), ValueError),
    "numbers for a file list": (lambda ri: ri.MakeBrickMap([1, 2], "a.bkm"), TypeError),
    "list in itself": (lambda ri: ri.Polygon({"P": (lambda l: (l.append(l), l)[1])([])}), ValueError),
    "no value for the rib option": (lambda ri: ri.Option("rib", {"precision": []}), ValueError),
}


@pytest.mark.parametrize("errors", ["print", "raise"])
@pytest.mark.parametrize("call, error", HOSTILE.values(), ids=HOSTILE.keys())
def test_hostile_calls_raise_and_write_nothing(tmp_path, call, error, errors):
    def calls(ri):
        with pytest.raises(error):
            call(ri)
    # An object handle for a light leaves its ObjectBegin, which raised nothing.
    assert requests(tmp_path, calls, errors=errors) in ("", "ObjectBegin 1\n")


def test_a_call_from_inside_a_conversion_is_refused(tmp_path):
    class Again:
        def __init__(self, ri):
            self.ri = ri

        def __float__(self):
            self.ri.Sphere(1, -1, 1, 360)
            return 1.0

    def calls(ri):
        with pytest.raises(RuntimeError, match="called again from inside one of its calls"):
            ri.Translate(Again(ri), 0, 0)
        ri.Translate(2, 0, 0)  # the object is free again
    assert requests(tmp_path, calls) == "Translate 2 0 0 \n"


def test_a_conversion_without_memory_raises_memory_error(tmp_path):
    # Address space bounded, so that the 8 GiB of floats cannot be had; a
    # sanitized run reserves more than any bound for its shadow memory.
    if "asan" in os.environ.get("LD_PRELOAD", ""):
        pytest.skip("the address sanitizer cannot run in a bounded address space")
    script = ("import resource, numpy as np, quill\n"
              "resource.setrlimit(resource.RLIMIT_AS, (2 << 30, 2 << 30))\n"
              "ri = quill.Ri('/dev/null')\n"
              "try:\n"
              "    ri.Points({'P': np.broadcast_to(np.float64(1), (2**31 - 1,))})\n"
              "except MemoryError as error:\n"
              "    print('MemoryError', error)\n"
              "ri.Sphere(1, -1, 1, 360)\n")
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert run.stdout == "MemoryError P: no memory for the converted values\n"


def test_counts_another_thread_changes_are_read_once(tmp_path):
    # nvertices lent by numpy while the GIL is released: another thread
    # flips one face between 3 and 300000 corners. Each request is written
    # whole with the counts it was checked with, or reported and left out.
    faces = 4096
    nvertices = np.full(faces, 3, dtype=np.int32)
    vertices = np.zeros(3 * faces, dtype=np.int32)
    points = np.zeros((1, 3), dtype=np.float32)
    done = threading.Event()

    def flip():
        while not done.is_set():
            nvertices[0] = 300000
            nvertices[0] = 3

    path = tmp_path / "flipped.rib"
    flipper = threading.Thread(target=flip)
    flipper.start()
    try:
        for errors in ("print", "raise"):
            with quill.Ri(str(path), errors=errors) as ri:
                for _ in range(50):
                    try:
                        ri.PointsPolygons(nvertices, vertices, {"P": points})
                    except quill.RiError as error:
                        assert error.code == quill.RIE_CONSISTENCY
            lines = [line for line in path.read_text().splitlines()[2:] if line]
            assert all(line == lines[0] for line in lines) and lines[0].startswith("PointsPolygons[3 3 3 ")
    finally:
        done.set()
        flipper.join()


# Arrays that disagree with the counts that measure them: the writer's own
# rules, the report the C++ interface and quill-cat make of the same mistake.
ARRAY_MISTAKES = {
    "negative count": (lambda ri: ri.PointsPolygons([-3], [0, 1, 2]), quill.RIE_RANGE, quill.RIE_WARNING,
                       "quill: PointsPolygons: negative nvertices -3 taken as 0"),
    "count past the indices": (lambda ri: ri.PointsPolygons([2 ** 31 - 1], [0, 1, 2]), quill.RIE_CONSISTENCY, quill.RIE_ERROR,
                               "quill: PointsPolygons: nvertices adds up to 2147483647, not the 3 entries of vertices; "
                               "request left out"),
    "index past the points": (lambda ri: ri.PointsPolygons([4], [0, 1, 2, 4], {"P": [0] * 12}), quill.RIE_CONSISTENCY, quill.RIE_ERROR,
                              "quill: PointsPolygons: index 4 is past the 4 points given; request left out"),
    "negative order": (lambda ri: ri.NuPatch(100, -96, [0] * 4, 0, 1, 2, 2, [0, 0, 1, 1], 0, 1), quill.RIE_RANGE, quill.RIE_WARNING,
                       "quill: NuPatch: negative uorder -96 taken as 0"),
    "negative trim curve order": (lambda ri: ri.TrimCurve([1], [-3], [0], [0], [1], [4], [0] * 4, [0] * 4, [1] * 4),
                                  quill.RIE_RANGE, quill.RIE_WARNING, "quill: TrimCurve: negative order -3 taken as 0"),
    "knots short of nu + order": (lambda ri: ri.NuPatch(4, 4, [0] * 7, 0, 1, 2, 2, [0] * 4, 0, 1), quill.RIE_CONSISTENCY, quill.RIE_ERROR,
                                  "quill: NuPatch: the knot vectors take nu + uorder and nv + vorder knots; request left out"),
    "trim curve arrays apart": (lambda ri: ri.TrimCurve([1], [2], [0, 0, 1], [0], [1], [2], [0], [0, 1], [1, 1]),
                                quill.RIE_CONSISTENCY, quill.RIE_ERROR,
                                "quill: TrimCurve: the knots or the control points do not match the orders and point "
                                "counts; request left out"),
    "subdivision args short": (lambda ri: ri.SubdivisionMesh("catmull-clark", [3], [0, 1, 2], ["crease"], [2, 1],
                                                              [0], [1.0]), quill.RIE_CONSISTENCY, quill.RIE_ERROR,
                               "quill: SubdivisionMesh: nargs does not count the integer and float arguments given; "
                               "request left out"),
    "procedural data short": (lambda ri: ri.Procedural(["prog"], [0] * 6, ri.ProcRunProgram), quill.RIE_CONSISTENCY, quill.RIE_ERROR,
                              "quill: Procedural: the procedural takes one string of data for DelayedReadArchive, two "
                              "for the others; request left out"),
    "hierarchical strings short": (lambda ri: ri.HierarchicalSubdivisionMesh("loop", [3], [0, 1, 2], ["faceedit"], [2, 0, 2],
                                                                               [1, 0], [], ["hole"]), quill.RIE_CONSISTENCY, quill.RIE_ERROR,
                                   "quill: HierarchicalSubdivisionMesh: nargs does not count the integer, float and string "
                                   "arguments given; request left out"),
    "hierarchical two counts a tag": (lambda ri: ri.HierarchicalSubdivisionMesh("loop", [3], [0, 1, 2], ["faceedit"], [2, 0],
                                                                                  [1, 0], [], []), quill.RIE_CONSISTENCY, quill.RIE_ERROR,
                                      "quill: HierarchicalSubdivisionMesh: nargs takes three counts for each tag; request left out"),
    "two volume dimensions": (lambda ri: ri.Volume("box", [0] * 6, [2, 2]), quill.RIE_CONSISTENCY, quill.RIE_ERROR,
                              "quill: Volume: dimensions takes three values, nx ny nz; request left out"),
    "colour samples uneven": (lambda ri: ri.ColorSamples([0.5] * 9, [0.5] * 12), quill.RIE_CONSISTENCY, quill.RIE_ERROR,
                              "quill: ColorSamples: nRGB and RGBn hold three floats per sample each; request left out"),
}


@pytest.mark.parametrize("call, code, severity, report", ARRAY_MISTAKES.values(), ids=ARRAY_MISTAKES.keys())
def test_array_mistakes_are_the_writers_reports(tmp_path, capfd, call, code, severity, report):
    assert requests(tmp_path, call) == ""
    assert report + "\n" in capfd.readouterr().err

    def raised(ri):
        with pytest.raises(quill.RiError) as error:
            call(ri)
        assert (error.value.code, error.value.severity, error.value.message) == (code, severity, report)
    assert requests(tmp_path, raised, errors="raise") == ""


def test_two_threads_write_two_streams_at_once(tmp_path):
    points = np.random.default_rng(1).random((20000, 3), dtype=np.float32)

    def scene(path):
        with quill.Ri(str(path), format="binary") as ri:
            for _ in range(20):
                ri.Points({ri.P: points})

    scene(tmp_path / "alone.rib")
    threads = [threading.Thread(target=scene, args=(tmp_path / f"{k}.rib",)) for k in range(2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    alone = (tmp_path / "alone.rib").read_bytes()
    assert (tmp_path / "0.rib").read_bytes() == alone == (tmp_path / "1.rib").read_bytes()


def test_the_example_scene_reads_back(tmp_path):
    examples = os.environ.get("QUILL_EXAMPLES", os.path.join(os.path.dirname(__file__), "../../examples"))
    out = tmp_path / "scene.rib"
    subprocess.run([sys.executable, os.path.join(examples, "python_mesh.py"), str(out)], check=True)
    text = out.read_text()
    assert '"facevarying float[2] st"' in text and "LightSource" in text
    quill_cat = os.environ.get("QUILL_CAT")
    if quill_cat is None:
        pytest.skip("QUILL_CAT names no quill-cat")
    subprocess.run([quill_cat, "--check", str(out)], check=True)
