# A tree of spheres made by a Python subdivide function, expanded at once.
import quill as rm

ri = rm.Ri()
ri.Begin("tree.rib")
ri.WorldBegin()


def branch(data, detail):
    level, radius = data
    ri.Sphere(radius, -radius, radius, 360)
    if level > 0:
        for side in (-1, 1):
            ri.TransformBegin()
            ri.Translate(side * radius * 1.5, radius * 1.5, 0)
            small = radius / 2
            ri.Procedural((level - 1, small), [-small, small, -small, small, -small, small], branch, None)
            ri.TransformEnd()


ri.Procedural((2, 1.0), [-4, 4, -1, 7, -1, 1], branch)
ri.Procedural(["leaf.rib"], [-1, 1, -1, 1, -1, 1], ri.ProcDelayedReadArchive)
ri.WorldEnd()
ri.End()
