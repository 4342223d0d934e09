# A grid of quads from numpy arrays, with normals and texture coordinates.
import numpy as np
import quill as rm

n = 3
u, v = np.meshgrid(np.linspace(0, 1, n + 1), np.linspace(0, 1, n + 1))
points = np.stack([u.ravel(), v.ravel(), np.zeros(u.size)], axis=1).astype(np.float32)
normals = np.tile(np.array([0, 0, 1], dtype=np.float32), (u.size, 1))
st = np.stack([u.ravel(), v.ravel()], axis=1)
faces = [[r * (n + 1) + c, r * (n + 1) + c + 1, (r + 1) * (n + 1) + c + 1, (r + 1) * (n + 1) + c]
         for r in range(n) for c in range(n)]

ri = rm.Ri()
ri.Begin("grid.rib")
ri.WorldBegin()
ri.PointsPolygons([4] * len(faces), np.array(faces).ravel(),
                  {ri.P: points, ri.N: normals, "facevarying float[2] st": np.repeat(st, 1, axis=0)[np.array(faces).ravel()]})
ri.Polygon({ri.P: [0, 0, 0, 1, 0, 0, 1, 1, 0], ri.CS: [1, 0, 0] * 3})
ri.GeneralPolygon([4, 3], {ri.P: [0, 0, 0, 3, 0, 0, 3, 3, 0, 0, 3, 0, 1, 1, 0, 2, 1, 0, 1, 2, 0]})
ri.PointsGeneralPolygons([1], [3], [0, 1, 2], {ri.P: points[:3]})
ri.WorldEnd()
ri.End()
