/*
 * quadrics.c - a lit scene of quadrics.
 *
 * Shows the shape of every RI program: options and the camera first (Format,
 * Projection with a field of view, the camera's own Translate and Rotate),
 * then the world with its lights, then one attribute block per object, each
 * with its own colour and a "plastic" surface.
 *
 *   quadrics [file.rib]     (standard output without a file name)
 */
#include <ri.h>

int main(int argc, char **argv) {
    RtFloat fov = 40;
    RtFloat ambient = 0.2f, key = 0.9f;
    RtPoint from = {-2, 4, -4}, to = {0, 0, 0};
    RtColor red = {1, 0.25f, 0.25f}, green = {0.25f, 1, 0.25f}, blue = {0.25f, 0.25f, 1};
    RtColor grey = {0.5f, 0.5f, 0.5f};
    RtFloat kd = 0.8f, ks = 0.5f, roughness = 0.1f;

    RiBegin(argc > 1 ? argv[1] : RI_NULL);

    /* The camera: a 640 x 480 picture seen through a 40 degree lens, placed
       7 units back from the scene and tilted down a little. */
    RiFormat(640, 480, 1);
    RiProjection("perspective", "fov", &fov, RI_NULL);
    RiTranslate(0, -0.5f, 7);
    RiRotate(-20, 1, 0, 0);

    RiWorldBegin();
    RiLightSource("ambientlight", "intensity", &ambient, RI_NULL);
    RiLightSource("distantlight", "intensity", &key, "from", from, "to", to, RI_NULL);

    /* Each attribute block keeps its transform, colour and surface to itself. */
    RiAttributeBegin();
    RiTranslate(-2, 0, 0);
    RiColor(red);
    RiSurface("plastic", "Kd", &kd, RI_NULL);
    RiSphere(1, -1, 1, 360, RI_NULL);
    RiAttributeEnd();

    RiAttributeBegin();
    RiRotate(-90, 1, 0, 0); /* quadrics stand on their z axis: turn it up */
    RiColor(green);
    RiSurface("plastic", "Kd", &kd, "Ks", &ks, "roughness", &roughness, RI_NULL);
    RiCone(1.5f, 0.75f, 360, RI_NULL);
    RiDisk(0, 0.75f, 360, RI_NULL);
    RiAttributeEnd();

    RiAttributeBegin();
    RiTranslate(2, 0, 0);
    RiRotate(60, 1, 0, 0);
    RiColor(blue);
    RiSurface("plastic", "Kd", &kd, RI_NULL);
    RiTorus(0.7f, 0.25f, 0, 360, 360, RI_NULL);
    RiAttributeEnd();

    /* The floor: a disk lying flat under the three objects. */
    RiAttributeBegin();
    RiTranslate(0, -1, 0);
    RiRotate(90, 1, 0, 0);
    RiColor(grey);
    RiSurface("matte", RI_NULL);
    RiDisk(0, 5, 360, RI_NULL);
    RiAttributeEnd();

    RiWorldEnd();
    RiEnd();
    return 0;
}
