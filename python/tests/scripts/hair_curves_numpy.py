# Cubic hairs from a numpy array, with widths, in a Catmull-Rom basis.
import numpy as np
import quill as prman

roots = np.array([[0, 0, 0], [0.5, 0, 0], [1, 0, 0]], dtype=np.float32)
hairs = np.concatenate([roots + np.array([0, h, 0.1 * h], dtype=np.float32) for h in (0, 0.25, 0.5, 0.75)], axis=1)
ri = prman.Ri()
ri.Begin("hair.rib")
ri.WorldBegin()
ri.Basis(ri.CatmullRomBasis, ri.CATMULLROMSTEP, ri.CatmullRomBasis, ri.CATMULLROMSTEP)
ri.Curves("cubic", np.array([4, 4, 4]), "nonperiodic",
          {ri.P: hairs.reshape(-1, 3), ri.WIDTH: np.array([0.02, 0.01] * 3), "uniform color Cs": [[1, 0, 0], [0, 1, 0], [0, 0, 1]]})
ri.Curves(ri.LINEAR, [3], ri.PERIODIC, {"P": [0, 0, 0, 1, 0, 0, 0, 1, 0], "constantwidth": [0.01]})
ri.WorldEnd()
ri.End()
