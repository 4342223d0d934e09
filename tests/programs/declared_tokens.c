/* Shader parameters declared first with RiDeclare, and inline. */
#include <ri.h>

/* Declares three parameter names, then passes them to a surface shader beside parameters typed
   inside their own tokens. */
int main(void) {
    RtToken frequency, tint;
    RtFloat freq = 4, offsets[2] = {0.25, 0.75};
    RtColor green = {0.2, 0.8, 0.3};
    RtString map = "bricks.tex";

    RiBegin("declared.rib");
    frequency = RiDeclare("frequency", "uniform float");
    tint = RiDeclare("tint", "color");
    RiDeclare("texturemap", "string");
    RiWorldBegin();
    /* A colour or float array is passed as it stands, a single float or string by its address;
       "float[2]" makes both offsets one value. */
    RiSurface("bricks", frequency, &freq, tint, green, "texturemap", &map, "uniform float[2] offsets", offsets, RI_NULL);
    RiDisplacement("bumpy", "float Km", &freq, RI_NULL);
    RiAttribute("user", "uniform string label", &map, RI_NULL);
    RiSphere(1, -1, 1, 360, RI_NULL);
    RiWorldEnd();
    RiEnd();
    return 0;
}
