/*
 * instances.c - one retained object, drawn several times.
 *
 * RiObjectBegin ... RiObjectEnd records the geometry of a tree once and
 * returns a handle for it; RiObjectInstance then places a copy wherever the
 * current transform is, with the current colour and surface. The definition
 * holds geometry only: every copy takes its position, size and colour from
 * the attribute block around its instance.
 *
 *   instances [file.rib]     (standard output without a file name)
 */
#include <ri.h>

#define TREES 5

int main(int argc, char **argv) {
    /* Where the trees stand along x, how big each is, and its shade of green. */
    RtFloat place[TREES] = {-4, -2, 0, 2, 4};
    RtFloat size[TREES] = {1, 1.5f, 0.75f, 1.25f, 1};
    RtColor shade[TREES] = {
        {0.1f, 0.5f, 0.1f},
        {0.2f, 0.6f, 0.1f},
        {0.1f, 0.4f, 0.2f},
        {0.2f, 0.5f, 0.2f},
        {0.1f, 0.6f, 0.1f},
    };
    RtPoint crownBase = {0.5f, 0, 0.6f}, crownTip = {0, 0, 1.2f};
    RtFloat fov = 30;
    RtObjectHandle tree;
    int i;

    RiBegin(argc > 1 ? argv[1] : RI_NULL);
    RiFormat(800, 300, 1);
    RiProjection("perspective", "fov", &fov, RI_NULL);
    RiTranslate(0, -0.5f, 12);

    RiWorldBegin();
    RiLightSource("ambientlight", RI_NULL);
    RiLightSource("distantlight", RI_NULL);
    RiRotate(-90, 1, 0, 0); /* the trees grow along z: make z point up */

    /* A trunk, the flat underside of the crown, and the crown. */
    tree = RiObjectBegin();
    RiCylinder(0.1f, 0, 0.6f, 360, RI_NULL);
    RiDisk(0.6f, 0.5f, 360, RI_NULL);
    RiHyperboloid(crownBase, crownTip, 360, RI_NULL);
    RiObjectEnd();

    RiSurface("plastic", RI_NULL);
    for (i = 0; i < TREES; ++i) {
        RiAttributeBegin();
        RiTranslate(place[i], 0, 0);
        RiScale(size[i], size[i], size[i]);
        RiColor(shade[i]);
        RiObjectInstance(tree);
        RiAttributeEnd();
    }

    RiWorldEnd();
    RiEnd();
    return 0;
}
