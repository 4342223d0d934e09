/* The standard procedurals with RiProcFree, and one of the program's own. */
#include <ri.h>
#include <stdio.h>

/* Draws a unit sphere whatever the data and detail are; main passes it to RiProcedural as a
   callback, after three standard procedurals given string arrays and the same bound. */
static RtVoid growTree(RtPointer data, RtFloat detail) {
    (void)data;
    (void)detail;
    RiSphere(1, -1, 1, 360, RI_NULL);
}

int main(void) {
    RtBound box = {-1, 1, -1, 1, -1, 1};
    static RtString archive[1] = {"forest.rib"};
    /* The program name comes first, then the text handed to it as its argument. */
    static RtString program[2] = {"grow_grass", "density 12"};
    static RtString plugin[2] = {"./rocks.so", "count 30"};

    RiBegin("procedurals.rib");
    RiWorldBegin();
    RiProcedural((RtPointer)archive, box, RiProcDelayedReadArchive, RiProcFree);
    RiProcedural((RtPointer)program, box, RiProcRunProgram, RiProcFree);
    RiProcedural((RtPointer)plugin, box, RiProcDynamicLoad, RiProcFree);
    RiProcedural(NULL, box, growTree, NULL);
    RiWorldEnd();
    RiEnd();
    return 0;
}
