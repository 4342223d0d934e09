/* The C side of the Python benchmark: reads a mesh the Python benchmark made
 * (raw arrays), writes it through the library as a C program would, and
 * prints the best CPU time of the writing in seconds.
 *
 *   python-mesh-c MESH OUTPUT REPEATS
 *
 * MESH holds npolys and nvertex as two int32, then nvertices[npolys],
 * vertices[sum], and P, N (3 floats each) and st (2) per vertex. */
#define _POSIX_C_SOURCE 199309L
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "ri.h"

static double cpuSeconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

static void *readArray(FILE *file, size_t count, size_t size) {
    void *data = malloc(count * size + 1);
    if (data == NULL || fread(data, size, count, file) != count) {
        fprintf(stderr, "python-mesh-c: short mesh file\n");
        exit(1);
    }
    return data;
}

int main(int argc, char **argv) {
    RtInt header[2];
    FILE *file;
    RtInt *nvertices, *vertices;
    RtFloat *P, *N, *st;
    long corners = 0;
    double best = 1e300;
    int repeats, i;
    if (argc != 4 || (file = fopen(argv[1], "rb")) == NULL || fread(header, sizeof header[0], 2, file) != 2) {
        fprintf(stderr, "usage: python-mesh-c MESH OUTPUT REPEATS\n");
        return 2;
    }
    nvertices = readArray(file, (size_t)header[0], sizeof(RtInt));
    for (i = 0; i < header[0]; ++i) corners += nvertices[i];
    vertices = readArray(file, (size_t)corners, sizeof(RtInt));
    P = readArray(file, 3 * (size_t)header[1], sizeof(RtFloat));
    N = readArray(file, 3 * (size_t)header[1], sizeof(RtFloat));
    st = readArray(file, 2 * (size_t)header[1], sizeof(RtFloat));
    fclose(file);
    repeats = atoi(argv[3]);
    for (i = 0; i < repeats; ++i) {
        double start = cpuSeconds(), elapsed;
        RiBegin(argv[2]);
        RiWorldBegin();
        RiPointsPolygons(header[0], nvertices, vertices, "P", P, "N", N, "st", st, RI_NULL);
        RiWorldEnd();
        RiEnd();
        elapsed = cpuSeconds() - start;
        if (elapsed < best) best = elapsed;
    }
    printf("%.6f\n", best);
    return 0;
}
