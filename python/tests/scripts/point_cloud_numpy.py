# A cloud of points from numpy float64 arrays, coloured by height.
import numpy as np
import quill as prman

rng = np.random.default_rng(3)
points = np.round(rng.uniform(-1, 1, size=(6, 3)), 3)
colors = np.column_stack([points[:, 1] * 0.5 + 0.5, np.zeros(6), 1 - (points[:, 1] * 0.5 + 0.5)])
widths = np.full(6, 0.05)

ri = prman.Ri()
ri.Begin("cloud.rib")
ri.WorldBegin()
ri.Attribute("identifier", {"string name": ["cloud"]})
ri.Points(len(points), {ri.P: points, ri.CS: colors, ri.WIDTH: widths})
ri.Points({"P": points[:2].ravel().tolist(), "constantwidth": np.float64(0.1), "uniform float id": [7]})
ri.WorldEnd()
ri.End()
