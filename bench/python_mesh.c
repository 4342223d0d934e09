/* The C side of the Python benchmark: reads what the Python benchmark made
 * (raw arrays), writes it through the library as a C program would, and
 * prints the best CPU time of the writing in seconds.
 *
 *   python-mesh-c MESH OUTPUT REPEATS
 *   python-mesh-c small CALLS OUTPUT REPEATS
 *
 * MESH holds npolys and nvertex as two int32, then nvertices[npolys],
 * vertices[sum], and P, N (3 floats each) and st (2) per vertex. CALLS holds
 * the number of calls as an int32, then four floats a call: call i is
 * RiTranslate, RiSphere or RiColor as i % 3 is 0, 1 or 2, each taking the
 * first of its four floats it needs. */
#define _POSIX_C_SOURCE 199309L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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

static int smallCalls(int argc, char **argv) {
    RtInt count;
    FILE *file;
    RtFloat *v;
    double best = 1e300;
    int repeats, r, i;
    if (argc != 5 || (file = fopen(argv[2], "rb")) == NULL || fread(&count, sizeof count, 1, file) != 1) {
        fprintf(stderr, "usage: python-mesh-c small CALLS OUTPUT REPEATS\n");
        return 2;
    }
    v = readArray(file, 4 * (size_t)count, sizeof(RtFloat));
    fclose(file);
    repeats = atoi(argv[4]);
    for (r = 0; r < repeats; ++r) {
        double start = cpuSeconds(), elapsed;
        RiBegin(argv[3]);
        for (i = 0; i < count; ++i) {
            const RtFloat *c = v + 4 * (size_t)i;
            if (i % 3 == 0) {
                RiTranslate(c[0], c[1], c[2]);
            } else if (i % 3 == 1) {
                RiSphere(c[0], c[1], c[2], c[3], RI_NULL);
            } else {
                RtColor color;
                color[0] = c[0], color[1] = c[1], color[2] = c[2];
                RiColor(color);
            }
        }
        RiEnd();
        elapsed = cpuSeconds() - start;
        if (elapsed < best) best = elapsed;
    }
    printf("%.6f\n", best);
    return 0;
}

int main(int argc, char **argv) {
    RtInt header[2];
    FILE *file;
    RtInt *nvertices, *vertices;
    RtFloat *P, *N, *st;
    long corners = 0;
    double best = 1e300;
    int repeats, i;
    if (argc > 1 && strcmp(argv[1], "small") == 0) return smallCalls(argc, argv);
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
