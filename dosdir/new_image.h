// What NEW, PUT and COPY share: the name of the new image, and writing a
// copy to it through the writer, read back before it gets its name.
#pragma once

#include <functional>

#include "dosdir/directory.h"
#include "image/image_copy.h"
#include "image/disc_image.h"

namespace korlix {

// The checks of a new image's name, in their order, and the layout it
// asks for in `layout`: nothing may have the name, not even a dangling
// link (else "Disc image '%s' already exists"); a name ending in .img or
// .raw (any case) makes a RAW dump, .dsk an extended DSK image, any other
// name an extended DSK image, or a RAW dump with -raw. A .dsk name with
// -raw is refused: "Disc image '%s' is named as a DSK image, but -raw asks
// for a RAW dump". False after the report.
bool new_image_name(const char* path, ImageFormat* layout);

// The one check of new_image_name on the name alone: a name ending in .dsk
// (any case) with -raw is refused, with its report; true otherwise.
bool new_image_layout_agrees(const char* path);

// True when a new image of `layout` holds the geometry of the source image
// at `source_path`; otherwise false after "A RAW dump cannot hold the
// geometry of '%s'" (a RAW dump holds 40 tracks on one side, 80 on one or
// 80 on two).
bool new_image_holds(ImageFormat layout, const DiscImage& source, const char* source_path);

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
// holds no bytes afterwards, only its losses), reads the image back (the writer compares its
// bytes; here its directory is loaded, printing nothing, and handed to
// `matches` when given) and gives it its name. False after "Cannot create
// disc image '%s'"; no file is left then.
bool new_image_complete(DiscImage* image, ImageCopy&& copy, const char* path, const ReadBackCheck& matches);

// The last of a run whose new image has its name, after all the command
// says of it: the image is made, and when the run named any of the copy's
// losses, the last line says it was made without them.
void new_image_made(const ImageCopy& copy, const char* path);

}  // namespace korlix
