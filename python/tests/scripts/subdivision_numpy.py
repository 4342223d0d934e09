# A subdivision cube from numpy arrays: int64 faces, a crease, face-varying st.
import numpy as np
import quill as prman

P = np.array([[-1, -1, -1], [1, -1, -1], [-1, 1, -1], [1, 1, -1],
              [-1, -1, 1], [1, -1, 1], [-1, 1, 1], [1, 1, 1]], dtype=np.float64)
faces = np.array([[0, 1, 3, 2], [2, 3, 7, 6], [6, 7, 5, 4], [4, 5, 1, 0], [1, 5, 7, 3], [4, 0, 2, 6]], dtype=np.int64)
nverts = np.full(len(faces), 4, dtype=np.int64)
st = np.tile(np.array([0, 0, 1, 0, 1, 1, 0, 1], dtype=np.float32), len(faces))

ri = prman.Ri()
ri.Begin("subdiv.rib")
ri.WorldBegin()
ri.AttributeBegin()
ri.Attribute("identifier", {"name": "box"})
ri.SubdivisionMesh("catmull-clark", nverts, faces.ravel(), [ri.INTERPBOUNDARY, "crease"], [0, 0, 2, 1], [0, 1], [2.5],
                   {ri.P: P, "facevarying float[2] st": st})
ri.AttributeEnd()
ri.WorldEnd()
ri.End()
