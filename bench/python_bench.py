#!/usr/bin/env python3
"""The Python module against the C program and against pure Python.

    PYTHONPATH=build/python python3 bench/python_bench.py --c build/bench/python-mesh-c [--dir /tmp]

Scenarios, each timed in CPU seconds of the process (best of --repeat runs,
every contender once per round), so that other programs on a busy machine
stretch no figure; the two-thread one needs wall time and says so:
  mesh     PointsPolygons of 1 M vertices from numpy float32 ("P", "N", "st"),
           text, against the C program writing the very same arrays
  small    1 M small requests (Translate, Sphere, Color in turn, ints among
           the floats) through the module, against the same text formatted in
           pure Python and written to the same file, against the module with
           errors="raise", and against the C program making the same calls
  threads  two threads writing two streams of the mesh, against one thread
           writing both, in wall time
  memory   peak resident memory added by writing the mesh from numpy
"""

import argparse
import os
import subprocess
import sys
import threading
import time

import numpy as np

import quill


def make_mesh(side):
    """A side x side grid of quads on a wavy surface, with unit normals and
    texture coordinates, as numpy float32 and int32 arrays."""
    s, t = np.meshgrid(np.linspace(0, 1, side, dtype=np.float32), np.linspace(0, 1, side, dtype=np.float32))
    x, z = 20 * s - 10, 20 * t - 10
    y = 0.75 * np.sin(x) * np.cos(0.5 * z)
    dx, dz = -0.75 * np.cos(x) * np.cos(0.5 * z), 0.375 * np.sin(x) * np.sin(0.5 * z)
    length = np.sqrt(dx * dx + 1 + dz * dz)
    P = np.stack([x, y, z], axis=-1).reshape(-1, 3).astype(np.float32)
    N = np.stack([dx / length, 1 / length, dz / length], axis=-1).reshape(-1, 3).astype(np.float32)
    st = np.stack([s, t], axis=-1).reshape(-1, 2).astype(np.float32)
    corner = (np.arange(side - 1)[:, None] * side + np.arange(side - 1)[None, :]).reshape(-1)
    vertices = np.stack([corner, corner + 1, corner + side + 1, corner + side], axis=-1).reshape(-1).astype(np.int32)
    nvertices = np.full(len(corner), 4, dtype=np.int32)
    return nvertices, vertices, P, N, st


def write_mesh(path, mesh, **settings):
    nvertices, vertices, P, N, st = mesh
    with quill.Ri(path, **settings) as ri:
        ri.WorldBegin()
        ri.PointsPolygons(nvertices, vertices, {ri.P: P, ri.N: N, ri.ST: st})
        ri.WorldEnd()


def best_cpu(repeats, contenders):
    """Best CPU seconds of each contender, each run once per round."""
    best = [float("inf")] * len(contenders)
    for _ in range(repeats):
        for k, run in enumerate(contenders):
            start = time.process_time()
            run()
            best[k] = min(best[k], time.process_time() - start)
    return best


def write_mesh_data(args, mesh):
    """The mesh's arrays in the file the C program reads; returns its path."""
    data = os.path.join(args.dir, "mesh.raw")
    nvertices, vertices, P, N, st = mesh
    with open(data, "wb") as out:
        out.write(np.array([len(nvertices), len(P)], dtype=np.int32).tobytes())
        for array in mesh:
            out.write(array.tobytes())
    return data


def mesh_scenario(args, mesh):
    rib_py, rib_c = (os.path.join(args.dir, name) for name in ("mesh-py.rib", "mesh-c.rib"))
    data = write_mesh_data(args, mesh)
    c_seconds = float(subprocess.run([args.c, data, rib_c, str(args.repeat)], check=True,
                                     capture_output=True, text=True).stdout)
    (py_seconds,) = best_cpu(args.repeat, [lambda: write_mesh(rib_py, mesh)])
    same = open(rib_py, "rb").read() == open(rib_c, "rb").read()
    ratio = py_seconds / c_seconds
    print(f"mesh     python {py_seconds:.3f} s, C {c_seconds:.3f} s: {ratio:.3f}x the C time "
          f"(<= 1.15x: {'yes' if ratio <= 1.15 else 'NO'}); same bytes: {'yes' if same else 'NO'}")
    for path in (data, rib_py, rib_c):
        os.remove(path)


def small_calls(count):
    """The calls as scripts write them: Translate(x, i, z) with an int in the
    middle, Sphere(r, -r, r, 360) with an int sweep and Color([r, g, b]); and
    the same values as four float32 a call, for the C program."""
    rng = np.random.default_rng(23)
    values = []
    floats = np.zeros((count, 4), dtype=np.float32)
    for i in range(count):
        if i % 3 == 0:
            x, z = (float(v) for v in rng.uniform(-50, 50, 2).astype(np.float32))
            values.append((x, i // 3, z))
        elif i % 3 == 1:
            r = float(np.float32(rng.uniform(0.05, 3)))
            values.append((r, -r, r, 360))
        else:
            values.append(tuple(float(v) for v in rng.uniform(0, 1, 3).astype(np.float32)))
        floats[i, :len(values[-1])] = values[-1]
    return values, floats


def small_through_quill(path, calls, **settings):
    with quill.Ri(path, **settings) as ri:
        translate, sphere, color = ri.Translate, ri.Sphere, ri.Color
        for i, v in enumerate(calls):
            k = i % 3
            if k == 0:
                translate(*v)
            elif k == 1:
                sphere(*v)
            else:
                color(v)


def small_in_pure_python(path, calls):
    with open(path, "w") as out:
        write = out.write
        write("##RenderMan RIB-Structure 1.0\nversion 3.03\n")
        for i, v in enumerate(calls):
            k = i % 3
            if k == 0:
                write("Translate %g %g %g\n" % v)
            elif k == 1:
                write("Sphere %g %g %g %g\n" % v)
            else:
                write("Color [%g %g %g]\n" % v)


def small_scenario(args):
    calls, floats = small_calls(1_000_000)
    path, rib_c = (os.path.join(args.dir, name) for name in ("small.rib", "small-c.rib"))
    contenders = [lambda: small_through_quill(path, calls), lambda: small_in_pure_python(path, calls),
                  lambda: small_through_quill(path, calls, errors="raise")]
    quill_seconds, python_seconds, raise_seconds = best_cpu(args.repeat, contenders)
    ratio = python_seconds / quill_seconds
    print(f"small    module {quill_seconds:.3f} s, pure Python {python_seconds:.3f} s: {ratio:.2f}x faster "
          f"(>= 3x: {'yes' if ratio >= 3 else 'NO'}); {1e9 * quill_seconds / len(calls):.0f} ns a call")
    ratio = raise_seconds / quill_seconds
    print(f"         errors=\"raise\" {raise_seconds:.3f} s: {ratio:.2f}x the default mode "
          f"(<= 1.2x: {'yes' if ratio <= 1.2 else 'NO'})")
    if args.c is not None:
        data = os.path.join(args.dir, "small.raw")
        with open(data, "wb") as out:
            out.write(np.array([len(calls)], dtype=np.int32).tobytes() + floats.tobytes())
        c_seconds = float(subprocess.run([args.c, "small", data, rib_c, str(args.repeat)], check=True,
                                         capture_output=True, text=True).stdout)
        small_through_quill(path, calls)
        same = open(path, "rb").read() == open(rib_c, "rb").read()
        ratio = quill_seconds / c_seconds
        print(f"         C {c_seconds:.3f} s, {1e9 * c_seconds / len(calls):.0f} ns a call: the module takes {ratio:.2f}x "
              f"the C time (<= 3x: {'yes' if ratio <= 3 else 'NO'}); same bytes: {'yes' if same else 'NO'}")
        for name in (data, rib_c):
            os.remove(name)
    os.remove(path)


def threads_scenario(args, mesh):
    paths = [os.path.join(args.dir, f"thread{k}.rib") for k in range(2)]

    def one_thread():
        for path in paths:
            write_mesh(path, mesh)

    def two_threads():
        threads = [threading.Thread(target=write_mesh, args=(path, mesh)) for path in paths]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()

    best = [float("inf")] * 2
    busy = 0.0  # CPU seconds per wall second of the best two-thread run
    for _ in range(args.repeat):
        for k, run in enumerate((one_thread, two_threads)):
            start, cpu = time.perf_counter(), time.process_time()
            run()
            wall = time.perf_counter() - start
            if wall < best[k]:
                best[k] = wall
                if k == 1:
                    busy = (time.process_time() - cpu) / wall
    ratio = best[0] / best[1]
    print(f"threads  one thread {best[0]:.3f} s, two threads {best[1]:.3f} s (wall): {ratio:.2f}x the throughput "
          f"(>= 1.6x: {'yes' if ratio >= 1.6 else 'NO'}; needs two idle cores); "
          f"two threads kept {busy:.2f} cores busy")
    if args.c is not None:
        print(f"         the machine's own figure: {c_processes_ratio(args, mesh, paths):.2f}x the throughput for "
              f"the C program writing the same two streams from two processes against one after the other")
    for path in paths:
        os.remove(path)


def c_processes_ratio(args, mesh, paths):
    """Wall time of the C program run twice in turn over twice at once: what
    two cores of this machine give the library itself, without Python."""
    data = write_mesh_data(args, mesh)
    commands = [[args.c, data, path, "1"] for path in paths]

    def in_turn():
        for command in commands:
            subprocess.run(command, check=True, capture_output=True)

    def at_once():
        for process in [subprocess.Popen(command, stdout=subprocess.DEVNULL) for command in commands]:
            if process.wait() != 0:
                raise RuntimeError("python-mesh-c failed")

    best = [float("inf")] * 2
    for _ in range(args.repeat):
        for k, run in enumerate((in_turn, at_once)):
            start = time.perf_counter()
            run()
            best[k] = min(best[k], time.perf_counter() - start)
    os.remove(data)
    return best[0] / best[1]


def status_kib(field):
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(field + " not in /proc/self/status")


def memory_scenario(args, mesh):
    path = os.path.join(args.dir, "memory.rib")
    array_kib = sum(array.nbytes for array in mesh) / 1024
    # Brings the peak down to what is resident now.
    with open("/proc/self/clear_refs", "w") as clear:
        clear.write("5")
    before = status_kib("VmHWM")
    write_mesh(path, mesh)
    added = status_kib("VmHWM") - before
    print(f"memory   arrays {array_kib / 1024:.1f} MiB, peak grew {added / 1024:.1f} MiB while writing: "
          f"{added / array_kib:.3f} of their size (< 0.1: {'yes' if added < 0.1 * array_kib else 'NO'})")
    os.remove(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("scenarios", nargs="*", default=["memory", "mesh", "small", "threads"])
    parser.add_argument("--c", help="the python-mesh-c program (bench/python_mesh.c)")
    parser.add_argument("--dir", default="/tmp")
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    mesh = make_mesh(1000)  # 1 M vertices
    for scenario in args.scenarios:
        if scenario == "mesh":
            if args.c is None:
                sys.exit("python_bench: the mesh scenario needs --c")
            mesh_scenario(args, mesh)
        elif scenario == "small":
            small_scenario(args)
        elif scenario == "threads":
            threads_scenario(args, mesh)
        elif scenario == "memory":
            memory_scenario(args, mesh)
        else:
            sys.exit("python_bench: unknown scenario " + scenario)


if __name__ == "__main__":
    main()
