/* Solids combined, and points carried between spaces with the "rib" setting transformpoints. */
#include <ri.h>
#include <stdio.h>

/* Sets up a camera and an object transform, prints two points carried from object to world and
   from world to camera, then writes a sphere with a cylinder cut out of it. */
int main(void) {
    RtInt one = 1;
    RtFloat fov = 90;
    RtPoint p[2] = {{0, 0, 0}, {1, 0, 0}};
    RtPoint *carried;

    RiOption("rib", "int transformpoints", &one, RI_NULL);
    RiBegin("csg.rib");
    RiFormat(200, 100, 1);
    RiProjection(RI_PERSPECTIVE, RI_FOV, &fov, RI_NULL);
    RiTranslate(0, 0, 5);
    RiWorldBegin();
    RiTranslate(1, 0, 0);
    /* The object space is moved by 1 in x, so the points become (1 0 0) and (2 0 0) in world
       space. */
    carried = RiTransformPoints(RI_OBJECT, RI_WORLD, 2, p);
    if (carried)
        printf("world: (%g %g %g) (%g %g %g)\n", carried[0][0], carried[0][1], carried[0][2], carried[1][0], carried[1][1],
               carried[1][2]);
    /* The translation before RiWorldBegin is the world-to-camera one, so this step adds 5 to z. */
    carried = RiTransformPoints(RI_WORLD, RI_CAMERA, 2, p);
    if (carried)
        printf("camera: (%g %g %g) (%g %g %g)\n", carried[0][0], carried[0][1], carried[0][2], carried[1][0], carried[1][1],
               carried[1][2]);
    RiSolidBegin(RI_DIFFERENCE);
    RiSolidBegin(RI_PRIMITIVE);
    RiSphere(1, -1, 1, 360, RI_NULL);
    RiSolidEnd();
    RiSolidBegin(RI_PRIMITIVE);
    /* Reaches from -2 to 2, past the sphere's -1 to 1, so the hole goes right through. */
    RiCylinder(0.5, -2, 2, 360, RI_NULL);
    RiSolidEnd();
    RiSolidEnd();
    RiWorldEnd();
    RiEnd();
    return 0;
}
