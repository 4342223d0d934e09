# Records, identifiers, search paths and visibility attributes.
import getpass
import quill as rm

ri = rm.Ri()
filename = "attributes.rib"
ri.Begin(filename)
ri.ArchiveRecord(ri.COMMENT, "File " + filename)
ri.ArchiveRecord("structure", "Scene %s", "attributes")
ri.ArchiveRecord(ri.VERBATIM, "# a line of the script's own\n")
ri.Option("searchpath", {"string shader": ["@:./shaders"], "string texture": "@:./textures"})
ri.Option("limits", {"int[2] bucketsize": [16, 16]})
ri.Hider("hidden", {"int jitter": [1]})
ri.PixelSamples(4, 4)
ri.PixelFilter(ri.GaussianFilter, 2, 2)
ri.ShadingRate(1)
ri.WorldBegin()
ri.AttributeBegin()
ri.Attribute("identifier", {"name": "ball"})
ri.Attribute("visibility", {"int camera": [1], "int transmission": [0]})
ri.Attribute("displacementbound", {"float sphere": [0.1], "string coordinatesystem": ["object"]})
ri.Sides(2)
ri.Sphere(1, -1, 1, 360)
ri.AttributeEnd()
ri.WorldEnd()
ri.End()
