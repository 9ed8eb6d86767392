// Runs KORLIX on the RAW and the extended DSK image of one disc (and its
// standard DSK image, where there is one) and checks that they agree: the
// same output, the same status, the same files written. Shared by the
// interoperability and real-disc suites.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/run_korlix.h"

namespace korlix::testing {

// One disc in both layouts, and a folder to work in.
struct BothLayouts {
  std::filesystem::path raw;
  std::filesystem::path dsk;
  std::filesystem::path work;
  std::filesystem::path standard;  // its standard DSK image; empty: none
};

// Runs `before_image`, the image, then `after_image`, once for each layout,
// in the work folders "raw", "dsk" (and "standard"), each holding an
// empty-at-first subfolder "out": paths printed by GET are then the same in
// every run, and the outputs must be identical, but for the words naming
// the standard DSK's layout. A disc read without trouble gives no reader
// warning (`clean`). Returns the RAW run.
RunResult run_on_both(const BothLayouts& disc, const std::vector<std::string>& before_image,
                      const std::vector<std::string>& after_image, bool clean = true);

// The RAW run's "out" folder.
std::filesystem::path raw_out(const BothLayouts& disc);

// The "out" folders hold the same files, byte for byte; gives their names.
std::set<std::string> same_files_from_both(const BothLayouts& disc);

// Empties the "out" folders, for the next command's files.
void clear_outputs(const BothLayouts& disc);

}  // namespace korlix::testing
