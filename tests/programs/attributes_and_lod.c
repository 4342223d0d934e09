/* Attributes an exporter sets on every object: names, sides, level of detail. */
#include <ri.h>

/* Writes one object with its attributes inside a single attribute block, then gives it two models
   that trade places by level of detail. */
int main(void) {
    RtString name = "teapot_lid";
    RtBound bound = {-1, 1, -1, 1, -1, 1};
    RtInt on = 1;
    RtFloat sphere = 0.2;

    RiBegin("attributes.rib");
    RiWorldBegin();
    RiAttributeBegin();
    /* RtString is itself a pointer, so the parameter list takes its address. */
    RiAttribute("identifier", "name", &name, RI_NULL);
    RiAttribute("visibility", "int transmission", &on, RI_NULL);
    RiAttribute("displacementbound", "sphere", &sphere, RI_NULL);
    RiSides(1);
    RiOrientation(RI_RH);
    RiReverseOrientation();
    RiShadingRate(0.5);
    RiShadingInterpolation(RI_SMOOTH);
    RiGeometricApproximation("flatness", 0.5);
    RiBound(bound);
    RiDetail(bound);
    RiDetailRange(0, 0, 10, 20);
    RiSphere(1, -1, 1, 360, RI_NULL);
    /* The ranges share 10 to 20, so the sphere fades out there while the teapot fades in. */
    RiDetailRange(10, 20, 1000, 1000);
    RiGeometry("teapot", RI_NULL);
    RiAttributeEnd();
    RiWorldEnd();
    RiEnd();
    return 0;
}
