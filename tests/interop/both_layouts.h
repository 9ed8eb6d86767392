// Runs KORLIX on the RAW and the extended DSK image of one disc and checks
// that the two agree: the same output, the same status, the same files
// written. Shared by the interoperability and real-disc suites.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "discbuilder/host_files.h"
#include "tests/interop/einstein_facts.h"
#include "tests/support/run_korlix.h"

namespace korlix::testing {

using namespace korlix::discbuilder;

// One disc in both layouts, and a folder to work in.
struct BothLayouts {
  std::filesystem::path raw;
  std::filesystem::path dsk;
  std::filesystem::path work;
};

inline std::set<std::string> folder_names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder))
    names.insert(item.path().filename().string());
  return names;
}

// Runs `before_image`, the image, then `after_image`, once for each layout,
// in the work folders "raw" and "dsk", each holding an empty-at-first
// subfolder "out": paths printed by GET are then the same in both runs, and
// the outputs must be identical. A disc read without trouble gives no
// reader warning (`clean`). Returns the RAW run.
inline RunResult run_on_both(const BothLayouts& disc, const std::vector<std::string>& before_image,
                             const std::vector<std::string>& after_image, bool clean = true) {
  RunResult runs[2];
  const std::filesystem::path images[2] = {disc.raw, disc.dsk};
  const std::string folders[2] = {"raw", "dsk"};
  for (int i = 0; i < 2; ++i) {
    const std::filesystem::path cwd = disc.work / folders[i];
    std::filesystem::create_directories(cwd / "out");
    std::vector<std::string> words = before_image;
    words.push_back(images[i].string());
    words.insert(words.end(), after_image.begin(), after_image.end());
    runs[i] = run_korlix(words, cwd);
    EXPECT_EQ(runs[i].errors, "");
    if (clean) {
      EXPECT_EQ(warning_lines(runs[i].output), std::vector<std::string>{}) << runs[i].output;
    }
  }
  EXPECT_EQ(runs[1].output, runs[0].output) << "the RAW and the DSK image disagree";
  EXPECT_EQ(runs[1].status, runs[0].status);
  return runs[0];
}

// The RAW run's "out" folder.
inline std::filesystem::path raw_out(const BothLayouts& disc) { return disc.work / "raw" / "out"; }

// Both "out" folders hold the same files, byte for byte; gives their names.
inline std::set<std::string> same_files_from_both(const BothLayouts& disc) {
  const std::filesystem::path dsk_out = disc.work / "dsk" / "out";
  const std::set<std::string> names = folder_names(raw_out(disc));
  EXPECT_EQ(folder_names(dsk_out), names);
  for (const std::string& name : names) {
    EXPECT_EQ(read_bytes(dsk_out / name), read_bytes(raw_out(disc) / name)) << name;
  }
  return names;
}

// Empties both "out" folders, for the next command's files.
inline void clear_outputs(const BothLayouts& disc) {
  for (const char* folder : {"raw", "dsk"}) std::filesystem::remove_all(disc.work / folder / "out");
}

}  // namespace korlix::testing
