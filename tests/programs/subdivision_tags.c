/* A subdivision cube with an interpolated boundary, a crease, a corner and a hole. */
#include <ri.h>

/* Writes a cube as a Catmull-Clark mesh with four tags whose arguments lie end to end in shared
   arrays. */
int main(void) {
    RtPoint P[8] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}};
    RtInt nverts[6] = {4, 4, 4, 4, 4, 4};
    RtInt verts[24] = {0, 1, 3, 2, 2, 3, 7, 6, 6, 7, 5, 4, 4, 5, 1, 0, 1, 5, 7, 3, 4, 0, 2, 6};
    RtToken tags[4] = {RI_INTERPOLATEBOUNDARY, RI_CREASE, RI_CORNER, RI_HOLE};
    /* Pairs of integer and float counts, one per tag: the crease takes 0, 1 and 3.0, the corner 7
       and 10.0, the hole face 5. */
    RtInt nargs[8] = {0, 0, 2, 1, 1, 1, 1, 0};
    RtInt intargs[5] = {0, 1, 7, 5, 5};
    RtFloat floatargs[2] = {3.0, 10.0};

    (void)intargs;
    RiBegin("subdivision.rib");
    RiWorldBegin();
    RiSubdivisionMesh("catmull-clark", 6, nverts, verts, 4, tags, nargs, intargs, floatargs, RI_P, (RtPointer)P, RI_NULL);
    RiWorldEnd();
    RiEnd();
    return 0;
}
