/*
 * Each image of the disc gets its own working folder and one run of the same command line, and
 * differences are reported through EXPECT macros, so a mismatch marks the test failed but still
 * lets the remaining comparisons run. A test calls run_on_both first, then same_files_from_both on
 * what the runs left in "out", then clear_outputs before a further command. The folders on disk
 * are the only state that passes between these calls.
 */
#include "tests/support/both_layouts.h"

#include <gtest/gtest.h>

#include "discbuilder/host_files.h"
#include "tests/support/folder_names.h"
#include "tests/support/korlix_output.h"

namespace korlix::testing {

namespace {

// The layouts a disc is run in, and the folders the runs work in.
struct LayoutRun {
  std::filesystem::path image;
  const char* folder;
};
std::vector<LayoutRun> layout_runs(const BothLayouts& disc) {
  // The order matters: run_on_both takes index 0 as RAW, 1 as extended DSK and 2, if present, as
  // standard DSK.
  std::vector<LayoutRun> runs = {{disc.raw, "raw"}, {disc.dsk, "dsk"}};
  if (!disc.standard.empty()) runs.push_back({disc.standard, "standard"});
  return runs;
}

}  // namespace

RunResult run_on_both(const BothLayouts& disc, const std::vector<std::string>& before_image,
                      const std::vector<std::string>& after_image, bool clean) {
  std::vector<RunResult> runs;
  for (const LayoutRun& layout : layout_runs(disc)) {
    const std::filesystem::path cwd = disc.work / layout.folder;
    // An "out" that already exists keeps its files, so results of an earlier command stay until
    // clear_outputs.
    std::filesystem::create_directories(cwd / "out");
    std::vector<std::string> words = before_image;
    words.push_back(layout.image.string());
    words.insert(words.end(), after_image.begin(), after_image.end());
    runs.push_back(run_korlix(words, cwd));
    EXPECT_EQ(runs.back().errors, "");
    if (clean) {
      EXPECT_TRUE(warnings_in_process(words).empty()) << runs.back().output;
    }
  }
  // RAW and extended DSK are compared word for word; only the standard run below has its layout
  // words taken out, on both sides.
  EXPECT_EQ(runs[1].output, runs[0].output) << "the RAW and the DSK image disagree";
  EXPECT_EQ(runs[1].status, runs[0].status);
  if (runs.size() > 2) {
    EXPECT_EQ(without_layout(runs[2].output), without_layout(runs[1].output))
        << "the standard and the extended DSK image disagree";
    EXPECT_EQ(runs[2].status, runs[1].status);
  }
  return runs[0];
}

std::filesystem::path raw_out(const BothLayouts& disc) { return disc.work / "raw" / "out"; }

std::set<std::string> same_files_from_both(const BothLayouts& disc) {
  // The RAW names are the reference, so the loop's first pass compares that folder with itself and
  // the later ones do the real check.
  const std::set<std::string> names = folder_names(raw_out(disc));
  for (const LayoutRun& layout : layout_runs(disc)) {
    const std::filesystem::path out = disc.work / layout.folder / "out";
    EXPECT_EQ(folder_names(out), names) << layout.folder;
    for (const std::string& name : names) {
      EXPECT_EQ(discbuilder::read_bytes(out / name), discbuilder::read_bytes(raw_out(disc) / name))
          << layout.folder << ": " << name;
    }
  }
  return names;
}

// Removes the folders themselves; run_on_both creates them again, and one that is already gone is
// no error.
void clear_outputs(const BothLayouts& disc) {
  for (const LayoutRun& layout : layout_runs(disc))
    std::filesystem::remove_all(disc.work / layout.folder / "out");
}

}  // namespace korlix::testing
