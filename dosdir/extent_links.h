// The links between the entries of a directory: each extent to the next
// extent of its file, and the name index that finds an entry by name and
// extent number without a scan. The directory keeps them as entries are
// added (dir_add); the rest of the system reaches them through the
// directory's own functions.
#pragma once

#include <cstdint>

#include "dosdir/directory.h"
#include "dosdir/name_key.h"

namespace korlix {

// Sizes the name index for dir.capacity entries. Throws std::bad_alloc or
// std::length_error when memory is short.
void links_reserve(Directory& dir);

// Links the entry just added at `added`, the highest index so far, into
// its file's chain and the name index.
void links_add_entry(Directory& dir, EntryIndex added);

// The lowest entry index whose name is the same as key (name_equal) and
// whose extent number is ex, or None.
EntryIndex links_first(const Directory& dir, NameKeyView key, std::int32_t ex);

}  // namespace korlix
