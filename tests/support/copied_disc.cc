/*
 * Copies a disc with KORLIX, then runs the same commands on original and copy from twin folders
 * and expects equal output, status and files. Call copy_disc first, with the same `copy` and
 * `work`, since the comparison looks for the copy under `work`. It ends by deleting the twin
 * folders, so a later call with that `work` starts with an empty "out".
 */
#include "tests/support/copied_disc.h"

#include <gtest/gtest.h>

#include <vector>

#include "discbuilder/host_files.h"
#include "tests/support/folder_names.h"
#include "tests/support/korlix_output.h"

namespace korlix::testing {
namespace {

namespace fs = std::filesystem;

// Runs a command on one image from its own folder under `work`, so that
// GET's lines and files can be set beside the other image's.
RunResult run_in(const fs::path& folder, const std::string& command, const fs::path& image,
                 const std::vector<std::string>& after) {
  fs::create_directories(folder / "out");
  // The image path is made absolute because the command runs in `folder`, where a relative path
  // would no longer lead to the image.
  std::vector<std::string> words = {command, fs::absolute(image).string()};
  words.insert(words.end(), after.begin(), after.end());
  return run_korlix(words, folder);
}

}  // namespace

RunResult copy_disc(const fs::path& original, const fs::path& copy, bool raw, const fs::path& work) {
  // The copy's name stays as given, so a relative one lands in `work`, while the original is still
  // found from the test's own directory.
  std::vector<std::string> words = {"COPY", fs::absolute(original).string(), copy.string()};
  // The option goes ahead of the command word: "-raw COPY original copy".
  if (raw) words.insert(words.begin(), "-raw");
  return run_korlix(words, work);
}

void expect_copy_prints_the_same(const fs::path& original, const fs::path& copy, const fs::path& work) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> commands = {
      {"DIR", {}}, {"DELDIR", {}}, {"CHECK", {}}, {"MAP", {}}, {"GET", {"*.*", "out"}}};
  for (const auto& [command, after] : commands) {
    SCOPED_TRACE(command + " of " + copy.string());
    const RunResult on_original = run_in(work / "original", command, original, after);
    // With an absolute `copy`, the / operator drops `work` and gives `copy` itself.
    const RunResult on_copy = run_in(work / "copy", command, work / copy, after);
    EXPECT_EQ(without_layout(on_copy.output), without_layout(on_original.output));
    EXPECT_EQ(on_copy.status, on_original.status);
  }
  // Comparing the name sets first shows missing and extra files alike; the loop then needs only
  // the original's names.
  const std::set<std::string> names = folder_names(work / "original" / "out");
  EXPECT_EQ(folder_names(work / "copy" / "out"), names);
  for (const std::string& name : names) {
    EXPECT_EQ(discbuilder::read_bytes(work / "copy" / "out" / name),
              discbuilder::read_bytes(work / "original" / "out" / name))
        << name;
  }
  // The copy must not lie in either of these folders, as COMP reads it afterwards.
  fs::remove_all(work / "original");
  fs::remove_all(work / "copy");
  // Comparing the original with itself supplies the expected text and status, so no wording of
  // COMP is fixed here.
  const RunResult same = run_korlix({"COMP", original.string(), original.string()});
  const RunResult comp = run_korlix({"COMP", original.string(), (work / copy).string()});
  EXPECT_EQ(comp.output, same.output) << copy;
  EXPECT_EQ(comp.status, same.status);
}

}  // namespace korlix::testing
