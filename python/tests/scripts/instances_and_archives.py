# Retained objects and archive blocks, used through their handles and names.
import quill as rm

ri = rm.Ri()
ri.Begin("instances.rib")
ball = ri.ObjectBegin()
ri.Sphere(0.5, -0.5, 0.5, 360)
ri.ObjectEnd()
part = ri.ArchiveBegin("part")
ri.Cone(1, 0.5, 360)
ri.ArchiveEnd()
ri.ArchiveRecord(ri.COMMENT, "object " + ball + ", archive %s" % part)
ri.WorldBegin()
for i in range(3):
    ri.AttributeBegin()
    ri.Translate(i * 2, 0, 0)
    ri.ObjectInstance(ball)
    ri.AttributeEnd()
ri.ObjectInstance(str(ball))
ri.ReadArchive(part)
ri.ReadArchive("part")
ri.ReadArchive(f"{part}")
lights = {}
for name in ("key", "rim"):
    lights[name] = ri.LightSource("spotlight", {ri.HANDLEID: name, ri.CONEANGLE: 0.4})
ri.Illuminate(lights["rim"], False)
ri.Illuminate(str(lights["key"]), True)
ri.WorldEnd()
ri.End()
