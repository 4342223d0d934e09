# Quadrics with ints for floats, bilinear and bicubic patches, a trimmed NURBS.
import quill as rm

ri = rm.Ri()
ri.Begin("quadrics.rib")
ri.WorldBegin()
ri.Cylinder(1, 0, 2, 360)
ri.Cone(2, 1, 360)
ri.Paraboloid(1, 0, 2, 360)
ri.Hyperboloid([1, 0, 0], [0, 1, 2], 360)
ri.Disk(0, 1, 180)
ri.Torus(2, 0.5, 0, 360, 270)
ri.Patch(ri.BILINEAR, {ri.P: [0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0]})
ri.Basis(ri.BezierBasis, ri.BEZIERSTEP, ri.BezierBasis, ri.BEZIERSTEP)
ri.PatchMesh(ri.BICUBIC, 4, ri.NONPERIODIC, 4, ri.NONPERIODIC, {ri.P: [float(i % 4) for i in range(48)]})
ri.TrimCurve([1], [3], [0, 0, 0, 1, 1, 1], [0], [1], [3], [0, 1, 0], [0, 0, 1], [1, 1, 1])
ri.NuPatch(2, 2, [0, 0, 1, 1], 0, 1, 2, 2, [0, 0, 1, 1], 0, 1, {ri.P: [0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0]})
ri.WorldEnd()
ri.End()
