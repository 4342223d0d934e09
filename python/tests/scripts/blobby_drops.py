# Three blobs of water, an ellipsoid each, added together.
import quill as prman

ri = prman.Ri()
ri.Begin("blobby.rib")
ri.WorldBegin()
ident = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0]
floats = []
for x in (-0.6, 0, 0.6):
    floats += ident + [x, 0, 0, 1]
code = [1001, 0, 1001, 16, 1001, 32, 0, 3, 0, 1, 2]
ri.Blobby(3, code, floats, [], {ri.CS: [1, 0, 0, 0, 1, 0, 0, 0, 1]})
ri.WorldEnd()
ri.End()
