# Rendered at once: the stream goes to the renderer command, never to a file.
import quill as rm

rm.Init(["-progress", "-t:2"])
ri = rm.Ri()
ri.Begin(ri.RENDER)
ri.Format(320, 240, 1)
ri.Projection("perspective", {"fov": [40]})
ri.WorldBegin()
ri.LightSource("pointlight", {ri.HANDLEID: "key", "point from": [2, 4, -3], "float intensity": [20]})
ri.LightSource("ambientlight", {ri.HANDLEID: "fill", "intensity": 0.1})
ri.AttributeBegin()
ri.Illuminate("fill", 0)
ri.Translate(0, 0, 4)
ri.Sphere(1, -1, 1, 360)
ri.AttributeEnd()
ri.WorldEnd()
ri.End()
rm.Cleanup()
