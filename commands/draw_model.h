// DRAW's reading of a disc: every fact its picture shows (base/disc_picture.h),
// found as CHECK and DELDIR find them.
#pragma once

#include "base/disc_picture.h"

namespace korlix {

// Reads the image at `path` and gathers its picture. The reader's warnings
// and reports reach the run's sink as they arise, as for any command, and
// are kept in the picture too. `found_in_folder`: the path holds a part
// KORLIX found in a folder (it is shown as such).
DiscPicture draw_model_read(const char* path, bool found_in_folder);

// The picture of a place of an archive that is a folder KORLIX could not
// read: "Cannot read folder '%s'" is reported, and kept as its reason.
DiscPicture draw_model_unreadable_folder(const char* path);

}  // namespace korlix
