# Texture preparation before the frame: every Make request with its filter.
import quill as prman

ri = prman.Ri()
ri.Begin("maketex.rib")
ri.MakeTexture("wood.tif", "wood.tex", ri.PERIODIC, ri.CLAMP, ri.GaussianFilter, 2, 2)
ri.MakeTexture("grid.tif", "grid.tex", "black", "black", ri.BoxFilter, 1, 1, {"float fov": 45})
ri.MakeShadow("light.z", "light.shd")
ri.MakeLatLongEnvironment("sky.tif", "sky.env", ri.CatmullRomFilter, 3, 3)
ri.MakeCubeFaceEnvironment("px.tif", "nx.tif", "py.tif", "ny.tif", "pz.tif", "nz.tif", "cube.env", 95, ri.TriangleFilter, 2, 2)
ri.WorldBegin()
ri.Surface("paintedplastic", {"texturename": "wood.tex"})
ri.Patch(ri.BILINEAR, {ri.P: [-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0], ri.ST: [0, 0, 1, 0, 0, 1, 1, 1]})
ri.WorldEnd()
ri.End()
