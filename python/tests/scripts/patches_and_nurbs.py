# Bicubic patch meshes in a Bezier basis and a NURBS square, ints for floats.
import quill as prman

ri = prman.Ri()
ri.Begin("patches.rib")
ri.WorldBegin()
ri.Basis(ri.BezierBasis, ri.BEZIERSTEP, ri.BezierBasis, ri.BEZIERSTEP)
grid = []
for v in range(4):
    for u in range(4):
        grid += [u, v, (u - 1.5) * (v - 1.5) / 4]
ri.Patch(ri.BICUBIC, {ri.P: grid})
ri.PatchMesh(ri.BICUBIC, 4, ri.NONPERIODIC, 4, ri.NONPERIODIC, {ri.P: grid})
ri.PatchMesh("bilinear", 2, "nonperiodic", 2, "nonperiodic", {"P": [0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0]})
ri.NuPatch(2, 2, [0, 0, 1, 1], 0, 1, 2, 2, [0, 0, 1, 1], 0, 1, {ri.PW: [0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1]})
ri.TrimCurve([1], [2], [0, 0, 1, 1], [0], [1], [2], [0, 1], [0, 1], [1, 1])
ri.Hyperboloid([0, 1, 0], [1, 0, 1], 360)
ri.Torus(1, 0.25, 0, 360, 360)
ri.Paraboloid(1, 0, 2, 360)
ri.Geometry("teapot")
ri.WorldEnd()
ri.End()
