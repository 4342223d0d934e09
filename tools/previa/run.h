#pragma once
// The whole program, callable with other limits.

#include "work_budget.h"

namespace quill::previa {

// Runs previa with the command line `argv`; returns the exit status.
int run(int argc, char **argv, const Limits &limits = Limits());

}  // namespace quill::previa
