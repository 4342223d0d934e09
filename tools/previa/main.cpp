// previa: reads a RIB stream on standard input, or from the file named as
// its argument, and draws each world block into a PNG file.

#include "run.h"

int main(int argc, char **argv) { return quill::previa::run(argc, argv); }
