// outfile: opens the files backplot-render writes (the call log, the
// pictures, and any it may write later) so that none of them can be the
// program file it reads.
#pragma once

#include <cstdio>
#include <string>

namespace bgi {

// Opens path for writing, emptied, unless it is the file input names: the
// same device and inode, reached through any name or link. That is found
// out before anything is truncated, so then the input is untouched, and the
// result is null with err saying so; null with err on any other failure
// (render's --trace, writepng, every later output file).
std::FILE* openoutput(const char* input, const char* path, std::string& err);

}  // namespace bgi
