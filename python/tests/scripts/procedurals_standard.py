# The standard procedurals, delayed archives and inline archives.
import quill as prman

ri = prman.Ri()
ri.Begin("procedurals.rib")
ri.ArchiveBegin("pebble")
ri.Sphere(0.1, -0.1, 0.1, 360)
ri.ArchiveEnd()
ri.WorldBegin()
ri.Procedural(["pebbles.rib"], [-1, 1, -1, 1, -1, 1], ri.ProcDelayedReadArchive, ri.ProcFree)
ri.Procedural(["grass", "density 4"], [-2, 2, 0, 1, -2, 2], ri.ProcRunProgram)
ri.Procedural(["./tree.so", "seed 12"], (-1, 1, 0, 4, -1, 1), ri.ProcDynamicLoad, None)
ri.Procedural2(ri.Proc2DelayedReadArchive, ri.SimpleBound,
               {"string filename": "rocks.rib", "float[6] bound": [-1, 1, -1, 1, -1, 1]})
ri.ReadArchive("pebble")
ri.ReadArchive("ground.rib")
ri.WorldEnd()
ri.End()
