/* A unit cube: six polygons from an RtPoint table, then the same cube as one mesh. */
#include <ri.h>

/* Writes a cube from shared tables twice: first as separately coloured polygons, then beside it as
   one indexed mesh with a colour per face. */
static RtPoint corners[8] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}};
/* Bits 0, 1 and 2 of a corner index select +1 in x, y and z: corner 5 is (1, -1, 1). */
static RtInt faces[6][4] = {{0, 1, 3, 2}, {2, 3, 7, 6}, {6, 7, 5, 4}, {4, 5, 1, 0}, {1, 5, 7, 3}, {4, 0, 2, 6}};
static RtColor colors[6] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};

int main(void) {
    RtPoint face[4];
    RtInt nverts[6] = {4, 4, 4, 4, 4, 4};
    int f, v;

    RiBegin("cube.rib");
    RiWorldBegin();
    RiAttributeBegin();
    for (f = 0; f < 6; f++) {
        for (v = 0; v < 4; v++) {
            /* RiPolygon takes no indices, so the four corners are copied into consecutive points. */
            face[v][0] = corners[faces[f][v]][0];
            face[v][1] = corners[faces[f][v]][1];
            face[v][2] = corners[faces[f][v]][2];
        }
        RiColor(colors[f]);
        RiPolygon(4, RI_P, (RtPointer)face, RI_NULL);
    }
    RiAttributeEnd();
    /* The first cube ends at x = 1 and this one starts at 2, so they stay apart. */
    RiTranslate(3, 0, 0);
    RiPointsPolygons(6, nverts, (RtInt *)faces, RI_P, (RtPointer)corners, "uniform color Cs", (RtPointer)colors, RI_NULL);
    RiWorldEnd();
    RiEnd();
    return 0;
}
