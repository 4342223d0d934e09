# Hair-like curves in a b-spline basis, and a cloud of points.
import random
import quill as rm

random.seed(7)
ri = rm.Ri()
ri.Begin("curves.rib")
ri.WorldBegin()
ri.Basis(ri.BSplineBasis, ri.BSPLINESTEP, ri.BSplineBasis, ri.BSPLINESTEP)
hairs = []
for i in range(3):
    x = i * 0.5
    hairs += [x, 0, 0, x, 0.3, 0.1, x + 0.1, 0.6, 0.1, x + 0.2, 1, 0]
ri.Curves(ri.CUBIC, [4, 4, 4], ri.NONPERIODIC, {ri.P: hairs, ri.WIDTH: [0.02, 0.01] * 3})
ri.Curves("linear", [2], "nonperiodic", {"P": [0, 0, 0, 1, 1, 1], "constantwidth": 0.01})
cloud = [round(random.uniform(-1, 1), 3) for _ in range(12)]
ri.Points({ri.P: cloud, ri.CONSTANTWIDTH: [0.05]})
ri.Basis("catmull-rom", 1, ri.CatmullRomBasis, ri.CATMULLROMSTEP)
ri.WorldEnd()
ri.End()
