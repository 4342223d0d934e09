/*
 * mesh.c - a polygon mesh with a colour at every vertex.
 *
 * A cube made of six quadrilaterals that share eight corner points
 * (RiPointsPolygons). Besides the positions "P", each corner carries its own
 * colour "Cs", so the renderer blends the colours across every face. Both
 * tokens are predeclared, so no RiDeclare is needed: "P" takes one point per
 * vertex and "Cs" (a "varying color") one colour per vertex.
 *
 *   mesh [file.rib]     (standard output without a file name)
 */
#include <ri.h>

int main(int argc, char **argv) {
    /* Corner i sits at x = bit 0, y = bit 1, z = bit 2 of i (0 for -1, 1 for +1). */
    RtPoint corners[8] = {
        {-1, -1, -1},
        {1, -1, -1},
        {-1, 1, -1},
        {1, 1, -1},
        {-1, -1, 1},
        {1, -1, 1},
        {-1, 1, 1},
        {1, 1, 1},
    };
    /* ... and is coloured by where it is: black at (-1,-1,-1), white at (1,1,1). */
    RtColor colours[8] = {
        {0, 0, 0},
        {1, 0, 0},
        {0, 1, 0},
        {1, 1, 0},
        {0, 0, 1},
        {1, 0, 1},
        {0, 1, 1},
        {1, 1, 1},
    };
    /* Six faces of four corners each, listed by corner number. */
    RtInt nvertices[6] = {4, 4, 4, 4, 4, 4};
    RtInt vertices[24] = {
        0, 2, 3, 1, /* z = -1 */
        4, 5, 7, 6, /* z = +1 */
        0, 4, 6, 2, /* x = -1 */
        1, 3, 7, 5, /* x = +1 */
        0, 1, 5, 4, /* y = -1 */
        2, 6, 7, 3, /* y = +1 */
    };
    RtFloat fov = 30;

    RiBegin(argc > 1 ? argv[1] : RI_NULL);
    RiFormat(512, 512, 1);
    RiProjection("perspective", "fov", &fov, RI_NULL);
    RiTranslate(0, 0, 8);
    RiRotate(-30, 1, 0, 0);
    RiRotate(45, 0, 1, 0);

    RiWorldBegin();
    RiLightSource("distantlight", RI_NULL);
    RiSurface("matte", RI_NULL);
    RiPointsPolygons(6, nvertices, vertices, RI_P, (RtPointer)corners, RI_CS, (RtPointer)colours,
                     RI_NULL);
    RiWorldEnd();

    RiEnd();
    return 0;
}
