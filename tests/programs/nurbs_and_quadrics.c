/* A trimmed NURBS square and the quadrics, RtPoint arguments included. */
#include <ri.h>

/* Writes a flat NURBS patch with a square trim loop, followed by four quadrics. */
int main(void) {
    RtFloat knots[4] = {0, 0, 1, 1};
    RtFloat Pw[16] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1};
    RtInt nloops = 1, ncurves[1] = {1}, order[1] = {2}, n[1] = {5};
    /* A knot vector holds points plus order: 5 + 2 = 7 here, and 2 + 2 = 4 for the patch. */
    RtFloat tknots[7] = {0, 0, 1, 2, 3, 4, 4}, tmin[1] = {0}, tmax[1] = {4};
    /* The last point repeats the first to close the loop. */
    RtFloat u[5] = {0.2f, 0.8f, 0.8f, 0.2f, 0.2f}, v[5] = {0.2f, 0.2f, 0.8f, 0.8f, 0.2f}, w[5] = {1, 1, 1, 1, 1};
    RtPoint p1 = {0.5, 0, -1}, p2 = {1, 0, 1};

    RiBegin("nurbs.rib");
    RiWorldBegin();
    /* Must come before RiNuPatch, since trim curves apply to the patches that follow. */
    RiTrimCurve(nloops, ncurves, order, tknots, tmin, tmax, n, u, v, w);
    RiNuPatch(2, 2, knots, 0, 1, 2, 2, knots, 0, 1, RI_PW, (RtPointer)Pw, RI_NULL);
    RiHyperboloid(p1, p2, 360, RI_NULL);
    RiTorus(1, 0.3, 0, 360, 360, RI_NULL);
    RiCone(2, 1, 360, RI_NULL);
    RiParaboloid(1, 0, 1, 270, RI_NULL);
    RiWorldEnd();
    RiEnd();
    return 0;
}
