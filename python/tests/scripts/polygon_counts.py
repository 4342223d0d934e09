# Polygons and points with their counts given first, as in C.
import quill as rm

ri = rm.Ri()
ri.Begin("counted.rib")
ri.WorldBegin()
square = [-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0]
ri.Polygon(4, {ri.P: square, ri.ST: [0, 0, 1, 0, 1, 1, 0, 1]})
ri.Polygon(3, {"P": [0, 0, 1, 1, 0, 1, 0, 1, 1], "Cs": [1, 0, 0, 0, 1, 0, 0, 0, 1]})
ri.Points(2, {ri.P: [0, 0, 0, 1, 1, 1], ri.WIDTH: [0.1, 0.2]})
ri.Points(1, params={"P": [2, 2, 2], "constantwidth": 0.5})
ri.Polygon({ri.P: square})
ri.WorldEnd()
ri.End()
