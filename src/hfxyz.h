// hfxyz: the extents pass. Reads the program once before the graphics start
// and leaves the X, Y and Z range of its motion lines in six globals.
#pragma once

// Results of the extents pass, written once at its end, read by fitview.
extern float xvmin, xvmax, yvmin, yvmax, zvmin, zvmax;

// The file name as typed, read by the extents pass, every pass and the title.
// Longer than any path the system takes, so a typed name is used whole.
constexpr int fnamecap = 8192;
extern char f[fnamecap + 1];
// The typed name was longer than f holds: it names no file we could open,
// and f, which holds only its start, must not be opened in its place.
extern bool fcut;

// Runs the extents pass over the file named f; on an open failure writes
// "Can't open file %s" and ends the program with status 1 (entry routine).
void hfxyz();
