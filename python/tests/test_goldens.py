"""Every golden call table of the C tests, replayed through the module in
every dumped output setting, writes the bytes the C calls wrote."""

import os
import pathlib

import pytest

import quill
import _quill_ribread
from fresh_thread import in_fresh_thread
from replay import NotExpressible, Replayer

DUMP = pathlib.Path(os.environ.get("QUILL_GOLDEN_DUMP", "/nonexistent"))
GOLDENS = sorted(p for p in DUMP.iterdir() if p.is_dir()) if DUMP.is_dir() else []


def settings_of(stem):
    """The Ri keywords of a dumped file name: format-style-precision[-gzip]."""
    parts = stem.split("-")
    return dict(format=parts[0], asciistyle=parts[1], precision=int(parts[2]),
                compression=parts[3] if len(parts) > 3 else "none")


def test_the_goldens_were_dumped():
    assert len(GOLDENS) > 100, f"goldens found in {DUMP}: {len(GOLDENS)}"


@pytest.mark.parametrize("golden", GOLDENS, ids=lambda p: p.name)
def test_golden_replays_to_the_same_bytes(golden, tmp_path):
    if (golden / "skip").exists():
        pytest.skip("odd on purpose: no reader judges it")
    # Binary numbers: the replay passes the very floats and integers C passed.
    requests = _quill_ribread.read((golden / "fullbinary-plain-6.rib").read_bytes())
    mismatched = []
    for expected in sorted(golden.glob("*.rib")):
        out = tmp_path / expected.name

        def replay():
            with quill.Ri(str(out), **settings_of(expected.stem)) as ri:
                Replayer(ri).replay(requests)

        try:
            in_fresh_thread(replay)
        except NotExpressible as reason:
            pytest.skip(str(reason))
        if out.read_bytes() != expected.read_bytes():
            mismatched.append(expected.name)
    assert mismatched == []
