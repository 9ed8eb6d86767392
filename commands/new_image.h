// What NEW, PUT and COPY share: the name of the new image, and writing a
// copy to it through the writer, read back before it gets its name.
#pragma once

#include <functional>

#include "commands/image_copy.h"
#include "dosdir/directory.h"
#include "image/disc_image.h"

namespace korlix {

// True when nothing has the name, not even a dangling link; otherwise
// false after "Disc image '%s' already exists".
bool new_image_name_free(const char* path);

// True for a 40-track single-sided disc, the one layout whose directory
// NEW and PUT know where to put; otherwise false after "Disc image '%s' is
// not a 40 track, single sided disc".
bool source_is_standard_disc(const DiscImage& image, const char* path);

// Prints the geometry line and creates the new image's file for the copy.
// Null after a report. Release with image_close (which abandons it).
DiscImagePtr new_image_start(const ImageCopy& copy, const char* path);

// A caller's judgement of the new image as read back: its directory and
// the image, loaded from the finished file.
using ReadBackCheck = std::function<bool(const Directory* dir, DiscImage* image)>;

// Writes the copy's file (handed on to the writer, not copied: the copy
// holds no bytes afterwards), reads the image back (the writer compares its
// bytes; here its directory is loaded, printing nothing, and handed to
// `matches` when given) and gives it its name. False after "Cannot create
// disc image '%s'"; no file is left then.
bool new_image_complete(DiscImage* image, ImageCopy&& copy, const char* path, const ReadBackCheck& matches);

}  // namespace korlix
