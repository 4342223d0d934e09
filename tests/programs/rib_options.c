/* The "rib" options in their typed form: an indented stream of three digits, then a binary one. */
#include <ri.h>

static void scene(char *name) {
    RtPoint p[3] = {{0.123456f, 0, 0}, {1, 0.987654f, 0}, {0, 1, 0.5f}};
    RiBegin(name);
    RiWorldBegin();
    RiAttributeBegin();
    RiTranslate(0.333333f, 0, 2);
    RiPolygon(3, RI_P, (RtPointer)p, RI_NULL);
    RiAttributeEnd();
    RiWorldEnd();
    RiEnd();
}

int main(void) {
    RtString indented = "indented", binary = "binary", ascii = "ascii", plain = "plain";
    RtInt three = 3, six = 6;

    RiOption("rib", "string asciistyle", &indented, "int precision", &three, RI_NULL);
    scene("indented.rib");
    RiOption("rib", "string format", &binary, "string asciistyle", &plain, "int precision", &six, RI_NULL);
    scene("binary.rib");
    RiOption("rib", "string format", &ascii, RI_NULL);
    return 0;
}
