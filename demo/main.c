/* Sends one distant light and a constant-shaded square to the previewer. */
#include <ri.h>

int main(void) {
    RtFloat square[4][3] = {
        {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}};

    RiBegin("previa");
    RiLightSource("distantlight", RI_NULL);
    RiWorldBegin();
    RiSurface("constant", RI_NULL);
    RiPolygon(4, RI_P, (RtPointer)square, RI_NULL);
    RiWorldEnd();
    RiEnd();
    return 0;
}
