"""Scripts written the way scripts for other bindings are written, run as a
user runs them: each writes the stream it means, which reads back, and a
stream sent to the renderer reaches the renderer command, never a file."""

import os
import pathlib
import subprocess
import sys

import pytest

SCRIPTS = pathlib.Path(__file__).parent / "scripts"
EXPECTED = SCRIPTS / "expected"
# What a script reports as it runs; the others report nothing.
REPORTS = {
    "render_now": 'quill: Init: a RIB writer renders nothing and takes no renderer arguments; "-progress" "-t:2" ignored\n',
    "reported_mistakes": 'quillcore error: undeclared parameter "roughnes"\n'
                         'quill: Polygon: nvertices is 3, but the parameters give 4; request left out\n'
                         'quill: PointsPolygons: index 5 is past the 3 points given; request left out\n'
                         'WARNING: Invalid token\n'
                         '    --> "rib" "colour" is not a setting of this library; ignored\n',
}


def run_script(script, folder):
    """Runs the script in `folder` with a renderer command that keeps what it reads."""
    renderer = folder / "bin" / "previa"
    renderer.parent.mkdir()
    renderer.write_text('#!/bin/sh\ncat > "$QUILL_TEST_RENDERED"\n')
    renderer.chmod(0o700)
    # The child runs in its folder: the module's path, which may be relative, made absolute.
    path = os.pathsep.join(os.path.abspath(p) for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p)
    env = dict(os.environ, PATH=str(renderer.parent) + os.pathsep + os.environ["PATH"], PYTHONPATH=path,
               QUILL_TEST_RENDERED=str(folder / "rendered.rib"))
    env.pop("QUILL_RIB", None)
    return subprocess.run([sys.executable, str(script)], cwd=folder, env=env, capture_output=True, text=True)


@pytest.mark.parametrize("script", sorted(SCRIPTS.glob("*.py")), ids=lambda p: p.stem)
def test_a_script_writes_the_stream_it_means(tmp_path, script):
    run = run_script(script, tmp_path)
    assert run.returncode == 0, run.stderr
    assert run.stderr == REPORTS.get(script.stem, "")
    assert not (tmp_path / "__render").exists()
    # The one stream: a file, or standard output for a script that writes no file.
    streams = sorted(tmp_path.glob("*.rib"))
    if run.stdout:
        assert streams == []
        streams = [tmp_path / "standard-output"]
        streams[0].write_text(run.stdout)
    assert len(streams) == 1, streams
    assert streams[0].read_text() == (EXPECTED / (script.stem + ".rib")).read_text()
    quill_cat = os.environ.get("QUILL_CAT")
    if quill_cat is None:
        pytest.skip("QUILL_CAT names no quill-cat")
    subprocess.run([quill_cat, "--check", str(streams[0])], check=True, capture_output=True)


def test_every_script_has_its_stream():
    assert sorted(p.stem for p in SCRIPTS.glob("*.py")) == sorted(p.stem for p in EXPECTED.glob("*.rib"))
