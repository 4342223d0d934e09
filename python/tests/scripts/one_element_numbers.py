# Numbers given as sequences of one, numpy scalars and arrays of one, and ints.
import numpy as np
import quill as rm

ri = rm.Ri()
ri.Begin("numbers.rib")
ri.Format([640], (480,), 1)
ri.Projection(ri.PERSPECTIVE, {"float fov": [45]})
ri.Clipping(np.float32(0.1), np.array([1000.0]))
ri.FrameBegin(np.int64(1))
ri.WorldBegin()
ri.Sphere([1], -1, 1, 360)
ri.Sides(np.array([2], dtype=np.int32))
ri.Translate(np.float64(1.5), 2, [-2.25])
ri.Color(np.array([1, 0, 0]))
ri.Illuminate(ri.LightSource("pointlight", {}), [True])
ri.WorldEnd()
ri.FrameEnd()
ri.End()
