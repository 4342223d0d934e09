# A stream on standard output, for a pipe into another program.
import quill as rm

ri = rm.Ri("")
ri.WorldBegin()
ri.Sphere(1, -1, 1, 360)
ri.WorldEnd()
ri.End()
ri = rm.Ri(None)
ri.WorldBegin()
ri.Cone(1, 1, 360)
ri.WorldEnd()
ri.End()
ri.Begin("")
ri.WorldBegin()
ri.Disk(0, 1, 360)
ri.WorldEnd()
ri.End()
