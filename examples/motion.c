/*
 * motion.c - motion blur.
 *
 * The shutter stays open from time 0 to time 1 (RiShutter). A motion block
 * (RiMotionBegin ... RiMotionEnd) gives one transform for each of the times it
 * lists; the renderer moves the object from one to the next while the shutter
 * is open, and the picture shows it blurred along its path. Here a ball slides
 * to the right and a cone spins about its axis.
 *
 *   motion [file.rib]     (standard output without a file name)
 */
#include <ri.h>

int main(int argc, char **argv) {
    RtFloat fov = 35;
    RtFloat kd = 0.7f;
    RtColor orange = {1, 0.5f, 0}, teal = {0, 0.5f, 0.5f};

    RiBegin(argc > 1 ? argv[1] : RI_NULL);
    RiFormat(640, 360, 1);
    RiPixelSamples(4, 4); /* more samples per pixel make a smoother blur */
    RiShutter(0, 1);
    RiProjection("perspective", "fov", &fov, RI_NULL);
    RiTranslate(0, 0, 6);

    RiWorldBegin();
    RiLightSource("distantlight", RI_NULL);
    RiSurface("plastic", "Kd", &kd, RI_NULL);

    RiAttributeBegin();
    RiColor(orange);
    /* The times are passed as variable arguments: write them as floating-point
       numbers (0.0, not 0), one per transform inside the block. */
    RiMotionBegin(2, 0.0, 1.0);
    RiTranslate(-1.5f, 0.5f, 0);
    RiTranslate(0.5f, 0.5f, 0);
    RiMotionEnd();
    RiSphere(0.5f, -0.5f, 0.5f, 360, RI_NULL);
    RiAttributeEnd();

    RiAttributeBegin();
    RiColor(teal);
    RiTranslate(1.5f, -1, 0);
    RiRotate(-90, 1, 0, 0);
    RiMotionBegin(2, 0.0, 1.0);
    RiRotate(0, 0, 0, 1);
    RiRotate(45, 0, 0, 1);
    RiMotionEnd();
    RiCone(1, 0.5f, 300, RI_NULL); /* a cone with a slice cut out, so the spin shows */
    RiAttributeEnd();

    RiWorldEnd();
    RiEnd();
    return 0;
}
