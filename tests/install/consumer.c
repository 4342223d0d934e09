/* A classic RI program, as a user would write it against the standard binding. */
#include <ri.h>
#include <stdio.h>

static RtFloat ground[4][3] = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};

int main(int argc, char **argv) {
    RtFloat fov = 40, intensity = 0.8f, kd = 0.7f;
    RtColor warm = {1, 0.8f, 0.6f};
    RtPoint from = {0, 5, -5};
    RtLightHandle key;

    /* The path is optional: without an argument RI_NULL leaves the destination to the library, and
       no file name is printed at the end. */
    RiBegin(argc > 1 ? argv[1] : RI_NULL);
    RiFormat(320, 240, 1);
    RiProjection(RI_PERSPECTIVE, RI_FOV, &fov, RI_NULL);
    RiPixelFilter(RiGaussianFilter, 2, 2);
    /* Set before the world begins, so it places the whole scene 8 units in front of the camera. */
    RiTranslate(0, -1, 8);
    RiWorldBegin();
    key = RiLightSource(RI_DISTANTLIGHT, RI_INTENSITY, &intensity, RI_FROM, from, RI_NULL);
    RiLightSource(RI_AMBIENTLIGHT, RI_NULL);
    RiAttributeBegin();
    RiColor(warm);
    RiSurface(RI_PLASTIC, RI_KD, &kd, RI_NULL);
    RiTransformBegin();
    RiRotate(30, 0, 1, 0);
    RiSphere(1, -1, 1, 360, RI_NULL);
    RiTransformEnd();
    /* Switches the distant light off for the ground alone: the sphere is already drawn, the
       ambient light stays on, and RiAttributeEnd restores the light list. */
    RiIlluminate(key, RI_FALSE);
    RiPolygon(4, RI_P, (RtPointer)ground, RI_NULL);
    RiAttributeEnd();
    RiWorldEnd();
    RiEnd();
    /* RiLastError reads and assigns like a variable. */
    RiLastError = RIE_NOERROR;
    RiErrorIgnore(RIE_NOMEM, RIE_ERROR, RI_NULL);
    if (RiLastError != RIE_NOMEM) return 1;
    if (argc > 1) printf("wrote %s\n", argv[1]);
    return 0;
}
