/* Motion blur: a moving transform, a spinning one, and a sphere that grows. */
#include <ri.h>

int main(void) {
    RiBegin("motion.rib");
    RiShutter(0, 1);
    RiWorldBegin();
    RiAttributeBegin();
    RiMotionBegin(2, 0.0, 1.0);
    RiTranslate(-1, 0, 0);
    RiTranslate(1, 0, 0);
    RiMotionEnd();
    RiSphere(0.5, -0.5, 0.5, 360, RI_NULL);
    RiAttributeEnd();
    RiAttributeBegin();
    RiMotionBegin(3, 0.0, 0.5, 1.0);
    RiRotate(0, 0, 1, 0);
    RiRotate(30, 0, 1, 0);
    RiRotate(60, 0, 1, 0);
    RiMotionEnd();
    RiMotionBegin(2, 0.0, 1.0);
    RiSphere(1, -1, 1, 360, RI_NULL);
    RiSphere(1.5, -1.5, 1.5, 360, RI_NULL);
    RiMotionEnd();
    RiAttributeEnd();
    RiWorldEnd();
    RiEnd();
    return 0;
}
