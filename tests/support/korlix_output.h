// What KORLIX finds and prints about a disc (its listing and its block map
// from the records of a run in process, its warning lines), and what a
// disc's files imply, for comparing the two.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/einstein_facts.h"
#include "tests/support/record_log.h"

namespace korlix::testing {

// The geometry line of a new 40-track single-sided image, as NEW, PUT and
// COPY print it before anything else.
inline const std::string NEW_DSK_LINE = " + Disc image 40 track, single sided (extended .DSK format)\n";
inline const std::string NEW_RAW_LINE = " + Disc image 40 track, single sided (RAW disc dump)\n";

// The output with the words that name an image's layout (in the geometry
// line, and in -json's "layout") made one, so that the runs of one disc in
// two layouts can be set side by side.
std::string without_layout(std::string output);

// The lines of an output, without their line ends.
std::vector<std::string> output_lines(const std::string& output);

// The warnings of the command line `words` (options, the command word,
// the image and the rest, as korlix is given them) run in process: the
// reader's about a track or a sector, a piece that could not be read as
// recorded, a problem of a file's entries. GET and DELGET copy to a device,
// which takes every match and leaves no file behind.
std::vector<AnyRecord> warnings_in_process(std::vector<std::string> words);

// One file of a DIR or DELDIR listing.
struct ListedFile {
  bool read_only = false;
  std::string name;  // "NAME.EXT", each part without its padding, attribute bits cleared
  std::int32_t bytes = 0;
  bool operator==(const ListedFile&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ListedFile& file);

// The files DIR (DELDIR when `deleted`) finds on the image, in the order
// listed, from the records of a run in process. The built korlix must print
// what the text renderer makes of that run.
std::vector<ListedFile> listed_files(const std::string& image, bool deleted);

// The owner of each block of the data area as MAP finds it on the image
// (a file number, -1 for a free block), from the records of a run in
// process; the built korlix must print what the renderer makes of it.
std::vector<std::int32_t> block_owners(const std::string& image);

// The owners that a directory's files imply for `block_count` blocks: each
// file's blocks within its byte count owned by its number (a later file
// wins a shared block), every other block free.
std::vector<std::int32_t> expected_owners(const std::vector<CpmFile>& files, std::int32_t block_count);

// What CHECK prints for a file it finds sound: its name as the listings
// show it, its size in bytes, and OK (or empty for a file without records).
std::string sound_file_line(const CpmFile& file);

// What COMP prints for two images of the same disc: every section the
// same, and each file with records the same (one without records has no
// block list to compare).
std::string comp_same_report(const std::vector<CpmFile>& files);

}  // namespace korlix::testing
