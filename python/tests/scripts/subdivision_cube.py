# A subdivision cube with a creased edge, a sharp corner and a hole.
import quill as rm

points = [-1, -1, -1, 1, -1, -1, -1, 1, -1, 1, 1, -1, -1, -1, 1, 1, -1, 1, -1, 1, 1, 1, 1, 1]
faces = [0, 2, 3, 1, 4, 5, 7, 6, 0, 1, 5, 4, 2, 6, 7, 3, 0, 4, 6, 2, 1, 3, 7, 5]

ri = rm.Ri()
ri.Begin("cube.rib")
ri.WorldBegin()
ri.SubdivisionMesh("catmull-clark", [4] * 6, faces,
                   [ri.INTERPBOUNDARY, ri.CREASE, ri.CORNER, ri.HOLE],
                   [0, 0, 2, 1, 1, 1, 1, 0],
                   [0, 1, 7, 5],
                   [3.5, 10],
                   {ri.P: points})
ri.SubdivisionMesh("loop", [3], [0, 1, 2], [ri.INTERPOLATEBOUNDARY], [1, 0], [1], [], {"P": points[:9]})
ri.WorldEnd()
ri.End()
