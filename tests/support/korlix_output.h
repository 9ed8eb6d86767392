// KORLIX's output taken apart (listing fields, map cells, warning lines),
// and the reports that a disc's files imply, for comparing the two.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/einstein_facts.h"

namespace korlix::testing {

// The lines of an output, without their line ends.
std::vector<std::string> output_lines(const std::string& output);

// The lines in which the image reader warns about a track or a sector.
std::vector<std::string> warning_lines(const std::string& output);

// One field of a DIR or DELDIR listing.
struct ListedFile {
  bool read_only = false;
  std::string name;  // "NAME.EXT" without the padding spaces
  std::int32_t kilobytes = 0;
  bool operator==(const ListedFile&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ListedFile& file);

// The listing fields in the order printed: " NAME    .EXT (12k)   ".
std::vector<ListedFile> parse_listing(const std::string& output);

// The cells of a MAP by block number: "** ", "-- " or a file number.
std::map<std::int32_t, std::string> parse_map(const std::string& output);

// The map that a directory's files imply for `block_count` blocks: each
// file's blocks under its number in hexadecimal (a later file wins a shared
// block), block 0 "**" when free, every other free block "--".
std::map<std::int32_t, std::string> expected_map(const std::vector<CpmFile>& files, std::int32_t block_count);

// What CHECK prints for a file it finds sound: its name as the listings
// show it, its size in bytes, and OK (or empty for a file without records).
std::string sound_file_line(const CpmFile& file);

// What COMP prints for two images of the same disc: every section the
// same, and each file with records the same (one without records has no
// block list to compare).
std::string comp_same_report(const std::vector<CpmFile>& files);

}  // namespace korlix::testing
