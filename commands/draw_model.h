// DRAW's reading of a disc: every fact its picture shows (base/disc_picture.h),
// found as CHECK and DELDIR find them.
#pragma once

#include <cstdint>

#include "base/disc_picture.h"

namespace korlix {

// Which discs' sectors are gathered: those of every disc, or only of a
// disc with errors (a page of a large archive draws no other).
enum class SectorsWanted : std::int32_t { Always, OnlyWithErrors };

// Reads the image at `path` and gathers its picture. The reader's warnings
// and reports reach the run's sink as they arise, as for any command, and
// are kept in the picture too. `found_in_folder`: the path holds a part
// KORLIX found in a folder (it is shown as such). Without its sectors the
// picture's track_sides stay empty.
DiscPicture draw_model_read(const char* path, bool found_in_folder, SectorsWanted sectors);

// The picture of a place of an archive that is a folder KORLIX could not
// read: "Cannot read folder '%s'" is reported, and kept as its reason.
DiscPicture draw_model_unreadable_folder(const char* path);

}  // namespace korlix
