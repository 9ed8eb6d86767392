/*
 * Runs one command on two images of a disc and compares the results with non-fatal expectations,
 * so a mismatch is reported and the test goes on. Each run works in its own folder under the work
 * folder, and the file comparison reads what the runs left there. Those files stay until they are
 * cleared, so a second command's files would otherwise mix with the first's.
 */
#include "tests/support/both_layouts.h"

#include <gtest/gtest.h>

#include "discbuilder/host_files.h"
#include "tests/support/folder_names.h"
#include "tests/support/korlix_output.h"

namespace korlix::testing {

RunResult run_on_both(const BothLayouts& disc, const std::vector<std::string>& before_image,
                      const std::vector<std::string>& after_image, bool clean) {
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
      EXPECT_TRUE(warnings_in_process(words).empty()) << runs[i].output;
    }
  }
  EXPECT_EQ(runs[1].output, runs[0].output) << "the RAW and the DSK image disagree";
  EXPECT_EQ(runs[1].status, runs[0].status);
  return runs[0];
}

std::filesystem::path raw_out(const BothLayouts& disc) { return disc.work / "raw" / "out"; }

std::set<std::string> same_files_from_both(const BothLayouts& disc) {
  const std::filesystem::path dsk_out = disc.work / "dsk" / "out";
  const std::set<std::string> names = folder_names(raw_out(disc));
  EXPECT_EQ(folder_names(dsk_out), names);
  // The names come from the RAW side; a file that only the DSK run wrote is caught by the name
  // comparison above.
  for (const std::string& name : names) {
    EXPECT_EQ(discbuilder::read_bytes(dsk_out / name), discbuilder::read_bytes(raw_out(disc) / name)) << name;
  }
  return names;
}

void clear_outputs(const BothLayouts& disc) {
  // The folders themselves go too; run_on_both creates them again before each run.
  for (const char* folder : {"raw", "dsk"}) std::filesystem::remove_all(disc.work / folder / "out");
}

}  // namespace korlix::testing
