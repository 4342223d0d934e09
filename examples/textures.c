/*
 * textures.c - making textures and writing an archive.
 *
 * A RIB stream can do more than describe a picture. This one starts with
 * structure and comment records (RiArchiveRecord), asks the renderer to turn
 * two scanned images into textures (RiMakeTexture, filtered with the standard
 * Gaussian filter), and then describes a wall that uses one of them, reading
 * its lights from another RIB file at render time (RiReadArchive).
 *
 *   textures [file.rib]     (standard output without a file name)
 */
#include <ri.h>
#include <stddef.h>

int main(int argc, char **argv) {
    RtPoint wall[4] = {{-2, 0, 0}, {2, 0, 0}, {2, 2, 0}, {-2, 2, 0}};
    RtString brick = "brick.tex";

    RiBegin(argc > 1 ? argv[1] : RI_NULL);

    /* "structure" records start with ##, "comment" records with # on every
       line; the format and its arguments work as in printf. */
    RiArchiveRecord(RI_STRUCTURE, "Creator %s", "quill textures example");
    RiArchiveRecord(RI_COMMENT, "Textures for the wall: brick and mortar,\nmade from %d scans.", 2);

    /* Picture file, texture file, how s and t wrap, the filter and its widths. */
    RiMakeTexture("brick.tif", "brick.tex", "periodic", "periodic", RiGaussianFilter, 2, 2,
                  RI_NULL);
    RiMakeTexture("mortar.tif", "mortar.tex", "clamp", "clamp", RiGaussianFilter, 1.5f, 1.5f,
                  RI_NULL);

    RiArchiveRecord(RI_COMMENT, "The lights come from %s.", "lights.rib");
    RiWorldBegin();
    /* The renderer reads the archive in place of this request; no callback is
       needed, as the library only writes the request. */
    RiReadArchive("lights.rib", NULL, RI_NULL);
    RiSurface("paintedplastic", "texturename", &brick, RI_NULL);
    RiPolygon(4, RI_P, (RtPointer)wall, RI_NULL);
    RiWorldEnd();

    RiEnd();
    return 0;
}
