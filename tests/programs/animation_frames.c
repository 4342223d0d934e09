/* Three frames of a bouncing ball, each with its own picture. */
#include <ri.h>
#include <stdio.h>

/* Writes one stream of three frames; the format is set once before the loop, while display,
   projection and camera are given again inside each frame block. */
int main(void) {
    char picture[64];
    RtFloat fov = 30;
    int frame;

    RiBegin("frames.rib");
    RiFormat(160, 120, 1);
    for (frame = 1; frame <= 3; frame++) {
        sprintf(picture, "ball.%03d.tif", frame);
        RiFrameBegin(frame);
        RiDisplay(picture, RI_FILE, RI_RGB, RI_NULL);
        RiProjection(RI_PERSPECTIVE, RI_FOV, &fov, RI_NULL);
        RiClipping(0.1, 100);
        RiTranslate(0, 0, 8);
        RiWorldBegin();
        RiLightSource("pointlight", RI_NULL);
        /* The height is 1.25, 0.5, then -0.25 as frame goes from 1 to 3. */
        RiTranslate(0, 2.0 - frame * 0.75, 0);
        RiSphere(0.5, -0.5, 0.5, 360, RI_NULL);
        RiWorldEnd();
        RiFrameEnd();
    }
    RiEnd();
    return 0;
}
