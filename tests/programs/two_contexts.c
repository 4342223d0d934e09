/* Two streams written side by side, switched with RiGetContext and RiContext. */
#include <ri.h>

int main(void) {
    RtContextHandle left, right;

    RiBegin("left.rib");
    left = RiGetContext();
    RiBegin("right.rib");
    right = RiGetContext();
    RiContext(left);
    RiWorldBegin();
    RiContext(right);
    RiWorldBegin();
    RiContext(left);
    RiSphere(1, -1, 1, 360, RI_NULL);
    RiContext(right);
    RiCone(1, 1, 360, RI_NULL);
    RiWorldEnd();
    RiEnd();
    RiContext(left);
    RiWorldEnd();
    RiEnd();
    return 0;
}
