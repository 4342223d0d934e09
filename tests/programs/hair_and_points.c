/* B-spline hairs with tapering widths, and a cloud of points of one width. */
#include <ri.h>

/* Fills control points and widths for two hairs, writes them as one set of cubic curves, then
   writes four separate points. */
int main(void) {
    RtPoint cvs[2][5];
    /* Widths go to segment ends: five B-spline points make 5 - 3 = 2 segments, hence three widths
       a hair. */
    RtFloat widths[2][3];
    RtInt nverts[2] = {5, 5};
    RtPoint cloud[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    RtFloat width = 0.05;
    int h, k;

    for (h = 0; h < 2; h++) {
        for (k = 0; k < 5; k++) {
            cvs[h][k][0] = h * 0.5f;
            cvs[h][k][1] = k * 0.25f;
            cvs[h][k][2] = k * k * 0.02f;
        }
        widths[h][0] = 0.03f;
        widths[h][1] = 0.02f;
        widths[h][2] = 0.01f;
    }
    RiBegin("hair.rib");
    RiWorldBegin();
    RiBasis(RiBSplineBasis, RI_BSPLINESTEP, RiBSplineBasis, RI_BSPLINESTEP);
    RiCurves(RI_CUBIC, 2, nverts, RI_NONPERIODIC, RI_P, (RtPointer)cvs, RI_WIDTH, (RtPointer)widths, RI_NULL);
    /* A constant width is a single value for the whole cloud. */
    RiPoints(4, RI_P, (RtPointer)cloud, RI_CONSTANTWIDTH, (RtPointer)&width, RI_NULL);
    RiWorldEnd();
    RiEnd();
    return 0;
}
