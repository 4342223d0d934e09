/* Textures made before the frame, and a shadowed spotlight that reads one. */
#include <ri.h>

/* Writes the requests that make texture, shadow and environment maps, then a scene whose light and
   surface use two of the results by file name. */
int main(void) {
    RtString shadow = "key.shd", map = "wood.tex";
    RtFloat cone = 0.4, intensity = 10;
    RtPoint from = {0, 5, 0}, to = {0, 0, 0};

    RiBegin("textures.rib");
    RiMakeTexture("wood.tif", "wood.tex", RI_PERIODIC, RI_PERIODIC, RiGaussianFilter, 2, 2, RI_NULL);
    /* The output name matches the shadow string that the light passes below. */
    RiMakeShadow("key.z", "key.shd", RI_NULL);
    RiMakeCubeFaceEnvironment("px.tif", "nx.tif", "py.tif", "ny.tif", "pz.tif", "nz.tif", "room.env", 90, RiCatmullRomFilter,
                              2, 2, RI_NULL);
    RiWorldBegin();
    /* Points are arrays and pass as they stand; the floats and the string pass by address. */
    RiLightSource("shadowspot", RI_FROM, from, RI_TO, to, RI_CONEANGLE, &cone, RI_INTENSITY, &intensity, "string shadowname",
                  &shadow, RI_NULL);
    RiSurface("paintedplastic", RI_TEXTURENAME, &map, RI_NULL);
    RiSphere(1, -1, 1, 360, RI_NULL);
    RiWorldEnd();
    RiEnd();
    return 0;
}
