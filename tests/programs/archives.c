/* An archive written in a file of its own, then read by the scene; an inline archive too. */
#include <ri.h>
#include <stddef.h>

static void writeRock(void) {
    RiBegin("rock.rib");
    RiArchiveRecord(RI_STRUCTURE, "Archive rock");
    RiArchiveRecord(RI_COMMENT, "made %d times", 1);
    RiSphere(0.3, -0.3, 0.3, 360, RI_NULL);
    RiEnd();
}

int main(void) {
    int i;

    writeRock();
    RiBegin("scene.rib");
    RiArchiveRecord(RI_STRUCTURE, "Frames %d", 1);
    RiArchiveRecord(RI_VERBATIM, "# verbatim line\n");
    RiArchiveBegin("pebble", RI_NULL);
    RiDisk(0, 0.1, 360, RI_NULL);
    RiArchiveEnd();
    RiFrameBegin(1);
    RiWorldBegin();
    for (i = 0; i < 3; i++) {
        RiTransformBegin();
        RiTranslate((RtFloat)i, 0, 0);
        RiReadArchive("rock.rib", NULL, RI_NULL);
        RiReadArchive("pebble", NULL, RI_NULL);
        RiTransformEnd();
    }
    RiWorldEnd();
    RiFrameEnd();
    RiEnd();
    return 0;
}
