/* A large mesh written gzip-compressed with helper threads, set by the typed "rib" options. */
#include <ri.h>
#include <stdlib.h>

/* Builds an N by N grid of quads in memory and writes it as one polygon mesh between two settings
   of the "rib" options. With N at 40 there are 1681 points, 1600 faces and 6400 indices, and the
   array sizes follow from N. */
#define N 40

int main(void) {
    static RtPoint P[(N + 1) * (N + 1)];
    static RtInt nverts[N * N], verts[4 * N * N];
    RtString gzip = "gzip", none = "none";
    RtInt threads = 3, single = 1;
    int u, v, f = 0;

    for (v = 0; v <= N; v++)
        for (u = 0; u <= N; u++) {
            P[v * (N + 1) + u][0] = (RtFloat)u / N;
            P[v * (N + 1) + u][1] = (RtFloat)v / N;
            P[v * (N + 1) + u][2] = (RtFloat)((u * v) % 7) / 70;
        }
    for (v = 0; v < N; v++)
        for (u = 0; u < N; u++, f++) {
            nverts[f] = 4;
            /* The indices go round the quad: face 0 uses points 0, 1, 42, 41. */
            verts[4 * f] = v * (N + 1) + u;
            verts[4 * f + 1] = v * (N + 1) + u + 1;
            verts[4 * f + 2] = (v + 1) * (N + 1) + u + 1;
            verts[4 * f + 3] = (v + 1) * (N + 1) + u;
        }
    /* Set before RiBegin, so that they are in force when the stream is opened. */
    RiOption("rib", "string compression", &gzip, "int threads", &threads, RI_NULL);
    RiBegin("terrain.rib.gz");
    RiWorldBegin();
    RiPointsPolygons(N * N, nverts, verts, RI_P, (RtPointer)P, RI_NULL);
    RiWorldEnd();
    RiEnd();
    RiOption("rib", "string compression", &none, "int threads", &single, RI_NULL);
    return EXIT_SUCCESS;
}
