# Shaders with typed parameters, the older shading requests and the newer ones.
import quill as rm

ri = rm.Ri()
ri.Begin("shaders.rib")
ri.Hider("raytrace", {"int incremental": [1]})
ri.Integrator("PxrPathTracer", "integrator", {"int maxPathLength": 4})
ri.WorldBegin()
ri.Light("PxrDomeLight", "dome", {"float intensity": [0.5], "string lightColorMap": "sky.tex"})
ri.AttributeBegin()
ri.Surface("mysurface", {"color basecolor": [0.8, 0.2, 0.1], "float roughness": 0.25,
                         "string texname": "brick.tex", "point center": (0, 0, 0), "uniform float[2] repeat": [4, 4]})
ri.Displacement("bumpy", {"float amplitude": 0.05})
ri.Atmosphere("fog", {"float distance": 20, "color background": [0.5, 0.5, 0.6]})
ri.Opacity([0.5, 0.5, 0.5])
ri.Torus(1, 0.25, 0, 360, 360)
ri.AttributeEnd()
ri.AttributeBegin()
ri.Pattern("PxrChecker", "checker", {"float frequency": [8]})
ri.Bxdf("PxrDisney", "bxdf", {"color baseColor": [0.9, 0.9, 0.9], "float roughness": [0.3]})
ri.Disk(0, 2, 360)
ri.AttributeEnd()
ri.WorldEnd()
ri.End()
