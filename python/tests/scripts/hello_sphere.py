# The first scene of every tutorial: a shaded sphere in front of the camera.
import quill as rm

ri = rm.Ri()
ri.Begin("hello.rib")
ri.Display("hello.exr", "openexr", "rgba")
ri.Format(640, 480, 1)
ri.Projection(ri.PERSPECTIVE, {ri.FOV: 45})
ri.Translate(0, 0, 5)
ri.WorldBegin()
ri.LightSource("distantlight", {ri.HANDLEID: "sun", "intensity": 1.5, "from": [0, 0, 0], "to": [1, -1, 1]})
ri.Color([1, 0.5, 0])
ri.Surface("plastic", {ri.KD: 0.8, ri.KS: 0.2, ri.ROUGHNESS: 0.1})
ri.Sphere(1, -1, 1, 360)
ri.WorldEnd()
ri.End()
