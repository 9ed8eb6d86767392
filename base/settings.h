// Run-wide settings and option flags of KORLIX.
#pragma once

#include <cstdint>

namespace korlix {

// System tracks before the data area: the directory cylinder, the linear
// track on which block 0 starts, and the size of the data area in MAP.
inline constexpr std::int32_t RESERVED_TRACKS = 2;
// Directory entries taken from an image: four 512-byte sectors of 16 entries.
inline constexpr std::int32_t DIRECTORY_ENTRIES = 64;
// Drive character used when a file name has no "D:" prefix.
inline constexpr const char* DEFAULT_DRIVE = "0";

// Option flags, 0 until an option word flips them (the option table in cli/command_table.cc flips them).
extern std::int32_t json_mode;       // -json: one JSON object in place of the text
extern std::int32_t text_mode;       // -text: GET/DELGET stop at the first 0x1A
extern std::int32_t raw_mode;        // -raw: NEW, PUT and COPY make a RAW dump
extern std::int32_t help_requested;  // -?: help instead of running

}  // namespace korlix
