# A script with mistakes of its own: each is reported, the rest written.
import quill as prman

ri = prman.Ri()
ri.Begin("mistakes.rib")
ri.WorldBegin()
ri.Surface("plastic", {"roughnes": 0.1, "Kd": 0.5})
ri.Polygon(3, {ri.P: [0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0]})
ri.PointsPolygons([3], [0, 1, 5], {ri.P: [0, 0, 0, 1, 0, 0, 1, 1, 0]})
ri.Option("rib", {"colour": 1})
ri.Sphere(1, -1, 1, 360)
ri.WorldEnd()
ri.End()
