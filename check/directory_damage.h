// Whether CHECK finds a disc's directory damaged, for a writer that must
// not place files by a directory that could be wrong about which blocks
// are free (PUT).
#pragma once

#include "dosdir/directory.h"
#include "image/disc_image.h"

namespace korlix {

// True when CHECK would find the directory `dir` of `image` damaged: a
// directory sector it could not read, extents that chain to no file, or a
// file problem other than a piece that could not be read (which damages
// the file, not the directory). Prints nothing.
bool directory_is_damaged(const Directory* dir, DiscImage* image);

}  // namespace korlix
