// main: the entry routine (start-up dialogue, graphics start, pass loop,
// End prompt) and the plot pass. The executables install a backend, then
// call backplot_main.
#pragma once

// Runs the whole program on the installed backend and returns its exit
// status. name: null to read the file name from the standard input at the
// prompt, as an operator types it; otherwise the name used whole, as if it
// had been typed (backplot-render).
int backplot_main(const char* name);
