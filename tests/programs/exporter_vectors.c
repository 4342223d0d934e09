/* An exporter's way: parameter lists built at run time and passed to the V forms. */
#include <ri.h>
#include <stdlib.h>

/* Gathers shader parameters as token and value pairs, splits them into the two parallel arrays
   that the V calls take, and reuses those arrays for the light, the surface and the mesh. */
struct Param {
    char *token;
    RtPointer value;
};

int main(void) {
    RtFloat kd = 0.7f, ks = 0.3f, intensity = 5;
    RtColor spec = {1, 1, 0.9f};
    RtString map = "skin.tex";
    struct Param shader[4];
    RtToken tokens[4];
    RtPointer values[4];
    RtPoint P[6] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    /* Two quads of one loop each, so without holes; they share the edge between points 1 and 2. */
    RtInt npolys = 2, nloops[2] = {1, 1}, nverts[2] = {4, 4}, verts[8] = {0, 1, 2, 3, 1, 4, 5, 2};
    RtLightHandle light;
    int n = 0, k;

    /* The comma operator finishes the token assignment before n++ runs, so both halves land in the
       same element. */
    shader[n].token = "Kd", shader[n++].value = &kd;
    shader[n].token = "Ks", shader[n++].value = &ks;
    shader[n].token = "specularcolor", shader[n++].value = spec;
    shader[n].token = "string texturename", shader[n++].value = &map;
    for (k = 0; k < n; k++) {
        tokens[k] = shader[k].token;
        values[k] = shader[k].value;
    }

    RiBegin("exported.rib");
    RiWorldBegin();
    tokens[0] = RI_INTENSITY;
    values[0] = &intensity;
    light = RiLightSourceV("pointlight", 1, tokens, values);
    /* The light's intensity has overwritten slot 0, so the arrays are filled again before the
       surface is written. */
    for (k = 0; k < n; k++) {
        tokens[k] = shader[k].token;
        values[k] = shader[k].value;
    }
    RiSurfaceV("plastic", n, tokens, values);
    RiIlluminate(light, RI_FALSE);
    tokens[0] = RI_P;
    values[0] = (RtPointer)P;
    RiPointsGeneralPolygonsV(npolys, nloops, nverts, verts, 1, tokens, values);
    /* With a count of 0 there are no parameters to read, so both arrays may be null. */
    RiSphereV(1, -1, 1, 360, 0, NULL, NULL);
    RiWorldEnd();
    RiEnd();
    return EXIT_SUCCESS;
}
