/*
 * Passes the command line to run and returns its status.
 */
#include "converter.h"

int main(int argc, char **argv) { return quill::cat::run(argc, argv); }
