#!/usr/bin/env python3
"""A scene written from Python: a numpy mesh with face-varying texture
coordinates, lit by a light, written to a file.

    python3 python_mesh.py scene.rib
"""

import sys

import numpy as np

import quill


def grid(n):
    """An n by n grid of quads on a bumpy surface: points, faces, corners' uv."""
    u, v = np.meshgrid(np.linspace(-1, 1, n + 1), np.linspace(-1, 1, n + 1))
    points = np.stack([u, v, 0.2 * np.sin(3 * u) * np.cos(3 * v)], axis=-1)
    points = points.reshape(-1, 3).astype(np.float32)
    corner = np.arange(n * (n + 1)).reshape(n, n + 1)[:, :n].reshape(-1)
    # Each face counter-clockwise from its lower left corner.
    indices = np.stack([corner, corner + 1, corner + n + 2, corner + n + 1], axis=-1).astype(np.int32)
    nvertices = np.full(n * n, 4, dtype=np.int32)
    # Face-varying: one (s, t) per face corner, each face its own tile.
    tile = np.array([[0, 0], [1, 0], [1, 1], [0, 1]], dtype=np.float32)
    st = np.tile(tile, (n * n, 1))
    return points, nvertices, indices.reshape(-1), st


def main(path):
    points, nvertices, indices, st = grid(16)
    with quill.Ri(path) as ri:
        ri.Display("python_mesh.tiff", ri.FILE, ri.RGBA)
        ri.Format(320, 240, 1)
        ri.Projection(ri.PERSPECTIVE, {ri.FOV: 40})
        ri.Translate(0, 0, 4)
        ri.Rotate(-50, 1, 0, 0)
        ri.WorldBegin()
        light = ri.LightSource(ri.DISTANTLIGHT, {ri.INTENSITY: 1.2, ri.FROM: [0, 0, -2], ri.TO: [0, 0, 0]})
        ri.Illuminate(light, True)
        ri.Surface(ri.PLASTIC, {ri.KD: 0.8})
        ri.Color([0.9, 0.6, 0.3])
        ri.PointsPolygons(nvertices, indices, {ri.P: points, "facevarying float[2] st": st})
        ri.WorldEnd()


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "python_mesh.rib")
