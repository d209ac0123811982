// main: the entry routine: start-up dialogue, the extents pass, graphics
// start, pass loop and End prompt, for the reading the command line chose.
// The executables install a backend, then call backplot_main.
#pragma once

#include "run.h"

// Runs the whole program on the installed backend and returns its exit
// status. opt.name: null to read the file name from the standard input at
// the prompt, as an operator types it; otherwise the name used whole, as if
// it had been typed.
int backplot_main(const runoptions& opt);
// The letters reading with the name used whole, or read at the prompt when null.
int backplot_main(const char* name);
