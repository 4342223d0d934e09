# Colours given three ways: three numbers, a list, a numpy array.
import numpy as np
import quill as rm

ri = rm.Ri()
ri.Begin("colors.rib")
ri.WorldBegin()
ri.Color(1, 0, 0)
ri.Opacity(0.5, 0.5, 0.5)
ri.Sphere(1, -1, 1, 360)
ri.Color([0, 1, 0])
ri.Opacity((1, 1, 1))
ri.Sphere(0.5, -0.5, 0.5, 360)
ri.Color(np.array([0.2, 0.4, 0.6]))
ri.Color(np.float32(0.25), 0.5, 1)
ri.Disk(0, 1, 360)
ri.WorldEnd()
ri.End()
