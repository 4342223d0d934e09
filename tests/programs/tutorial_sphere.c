/* The first program of every tutorial: a lit plastic sphere, on standard output. */
#include <ri.h>

int main(void) {
    RtFloat fov = 45.0, intensity = 0.8;
    RtFloat kd = 0.6, ks = 0.4, roughness = 0.1;
    RtPoint from = {0, 0, -1}, to = {0, 0, 0};
    RtColor orange = {1.0, 0.5, 0.0};

    RiBegin(RI_NULL);
    RiDisplay("sphere.tif", RI_FILE, RI_RGBA, RI_NULL);
    RiFormat(320, 240, 1.0);
    RiProjection(RI_PERSPECTIVE, RI_FOV, &fov, RI_NULL);
    RiTranslate(0.0, 0.0, 5.0);
    RiWorldBegin();
    RiLightSource("ambientlight", RI_INTENSITY, &intensity, RI_NULL);
    RiLightSource("distantlight", RI_FROM, from, RI_TO, to, RI_NULL);
    RiColor(orange);
    RiSurface("plastic", RI_KD, &kd, RI_KS, &ks, RI_ROUGHNESS, &roughness, RI_NULL);
    RiSphere(1.0, -1.0, 1.0, 360.0, RI_NULL);
    RiWorldEnd();
    RiEnd();
    return 0;
}
