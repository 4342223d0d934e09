/* One object defined once and placed on a grid, each instance its own colour. */
#include <ri.h>

int main(void) {
    RtObjectHandle bolt;
    RtColor c;
    int x, y;

    RiBegin("instances.rib");
    RiWorldBegin();
    bolt = RiObjectBegin();
    RiCylinder(0.1, 0, 1, 360, RI_NULL);
    RiDisk(1, 0.2, 360, RI_NULL);
    RiObjectEnd();
    for (y = 0; y < 2; y++)
        for (x = 0; x < 2; x++) {
            c[0] = (RtFloat)x;
            c[1] = (RtFloat)y;
            c[2] = 0.5;
            RiAttributeBegin();
            RiTranslate(x * 2.0, y * 2.0, 0);
            RiColor(c);
            RiObjectInstance(bolt);
            RiAttributeEnd();
        }
    RiWorldEnd();
    RiEnd();
    return 0;
}
