/* Rendered at once: the stream goes to the renderer command, which draws it. */
#include <ri.h>

int main(void) {
    RtPoint square[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    RtColor red = {1, 0, 0};
    RtFloat fov = 40;

    RiBegin("__render");
    RiDisplay("render_now.tif", "file", "rgb", RI_NULL);
    RiFormat(64, 48, 1);
    RiProjection("perspective", "fov", &fov, RI_NULL);
    RiTranslate(0, 0, 4);
    RiWorldBegin();
    RiSurface("constant", RI_NULL);
    RiColor(red);
    RiPolygon(4, RI_P, (RtPointer)square, RI_NULL);
    RiWorldEnd();
    RiEnd();
    return 0;
}
