# Output settings in their typed form, set before the stream begins.
import quill as rm

ri = rm.Ri()
ri.Option("rib", {"string asciistyle": "indented", "int precision": 3})
ri.Begin("settings.rib")
ri.ArchiveRecord(ri.COMMENT, "typed rib settings")
ri.FrameBegin(1)
ri.WorldBegin()
ri.AttributeBegin()
ri.Translate(0.123456, 2, -1)
ri.Rotate(33.3333, 0, 1, 0)
ri.Cylinder(1, -1, 1, 360)
ri.AttributeEnd()
ri.WorldEnd()
ri.FrameEnd()
ri.End()
ri.Option("rib", {"string asciistyle": "plain", "int precision": 6})
