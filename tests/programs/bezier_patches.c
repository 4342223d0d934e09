/* A wavy sheet of bicubic Bezier patches, and a bilinear patch under it. */
#include <ri.h>

/* Fills a 7 by 7 control mesh, writes it under a Bezier basis, then writes one bilinear patch. */
int main(void) {
    RtPoint mesh[7][7];
    RtPoint floor[4] = {{-4, -1, -4}, {4, -1, -4}, {-4, -1, 4}, {4, -1, 4}};
    int u, v;

    for (v = 0; v < 7; v++)
        for (u = 0; u < 7; u++) {
            mesh[v][u][0] = u - 3.0f;
            /* Neighbouring control points alternate between 0.5 and -0.5. */
            mesh[v][u][1] = ((u + v) % 2) ? 0.5f : -0.5f;
            mesh[v][u][2] = v - 3.0f;
        }

    RiBegin("patches.rib");
    RiWorldBegin();
    RiBasis(RiBezierBasis, RI_BEZIERSTEP, RiBezierBasis, RI_BEZIERSTEP);
    /* Bezier patches share edge points: 7 = 3 * 2 + 1, which gives 2 by 2 patches. */
    RiPatchMesh(RI_BICUBIC, 7, RI_NONPERIODIC, 7, RI_NONPERIODIC, RI_P, (RtPointer)mesh, RI_NULL);
    RiBasis(RiBSplineBasis, RI_BSPLINESTEP, RiCatmullRomBasis, RI_CATMULLROMSTEP);
    RiPatch(RI_BILINEAR, RI_P, (RtPointer)floor, RI_NULL);
    RiWorldEnd();
    RiEnd();
    return 0;
}
