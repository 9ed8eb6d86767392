// Where GET and DELGET put their files, run through the built binary: a
// destination folder made when it does not exist, one PC file per entry
// even when entries share a name, and no hidden file from a blank name or
// a leading dot.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "discbuilder/disc_builder.h"
#include "discbuilder/host_files.h"
#include "tests/support/run_korlix.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// What GET writes for contents of `count` bytes: whole records, the rest of
// the last one blank as the builder leaves it.
Bytes recorded(Bytes contents) {
  contents.resize((contents.size() + 127) / 128 * 128, 0xE5);
  return contents;
}

// Every file under `folder` (folders included, as empty entries), by path
// relative to it.
std::map<std::string, Bytes> tree_of(const fs::path& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(item.path(), folder).generic_string();
    files[name] = item.is_regular_file() ? read_bytes(item.path()) : Bytes{};
  }
  return files;
}

const char* const JOINED_WITH_SLASH =
    "expects '/' between the folder and the name; Windows joins them with '\\' (tests/e2e/windows_test.cc)";

class PcPaths : public ::testing::Test {
 protected:
  RunResult run(const std::vector<std::string>& words) { return run_korlix(words, scratch.path()); }
  ScratchDir scratch;
};

// A destination that ends in a separator names a folder: it is made, with
// any missing parents, before the first file is written; when it cannot be
// made every file is refused.
TEST_F(PcPaths, FolderNamedByItsSeparatorIsMadeAsNeeded) {
  if (korlix_is_windows_build()) GTEST_SKIP() << JOINED_WITH_SLASH;
  DiscBuilder disc;
  disc.add_file(disc_file("A", "COM", numbered_bytes(300, 1)));
  disc.add_file(disc_file("B", "COM", numbered_bytes(200, 2)));
  disc.write(scratch / "disc.dsk", ImageFormat::Dsk);
  write_bytes(scratch / "file", Bytes{7});
  const std::string written = "   Extracted 2 files.\n";
  const std::string refused = " + Could not open file for writing\n";
  const struct {
    std::string destination;
    std::string folder;  // where the files are, "" when they cannot be written
    std::string shown;   // the destination as the "Getting:" lines show it
  } cases[] = {
      {"newdir/", "newdir", "newdir/"},
      {"a/b/c/", "a/b/c", "a/b/c/"},
      {"./d//e/", "d/e", "./d//e/"},
      {(scratch / "f" / "g").string() + "/", "f/g", (scratch / "f" / "g").string() + "/"},
      {"file/", "", "file/"},
      {"file/x/", "", "file/x/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    const RunResult result = run({"GET", "disc.dsk", "*.com", c.destination});
    const std::string tail = c.folder.empty() ? refused : "";
    EXPECT_EQ(result.output, "Getting:  A       .COM (" + c.shown + "A.COM)\n" + tail + "Getting:  B       .COM (" +
                                 c.shown + "B.COM)\n" + tail + (c.folder.empty() ? "   No files found.\n" : written));
    EXPECT_EQ(result.status, c.folder.empty() ? 2 : 0);
    if (c.folder.empty()) continue;
    EXPECT_EQ(read_bytes(scratch / c.folder / "A.COM"), recorded(numbered_bytes(300, 1)));
    EXPECT_EQ(read_bytes(scratch / c.folder / "B.COM"), recorded(numbered_bytes(200, 2)));
  }
  EXPECT_EQ(read_bytes(scratch / "file"), Bytes{7});
  // Nothing is made when no file is written.
  EXPECT_EQ(run({"GET", "disc.dsk", "*.txt", "empty/"}).output, "   No files found.\n");
  EXPECT_FALSE(fs::exists(scratch / "empty"));
  // A word without a separator that names no folder is still one file:
  // for one match, and never for two.
  EXPECT_EQ(run({"GET", "disc.dsk", "*.com", "single"}).output,
            halted("Syntax", "Destination 'single' names one file, but more than one file matches"));
  EXPECT_FALSE(fs::exists(scratch / "single"));
  EXPECT_EQ(run({"GET", "disc.dsk", "b.com", "single"}).output,
            "Getting:  B       .COM (single)\n   Extracted 1 file.\n");
  EXPECT_EQ(read_bytes(scratch / "single"), recorded(numbered_bytes(200, 2)));
}

// Entries that make one PC name (the same file in several user areas,
// several deleted versions of a file) are all written: the second to the
// name with ".1", the third with ".2". Files of an earlier run are replaced
// as before.
TEST_F(PcPaths, EntriesOfOneNameAreAllWritten) {
  if (korlix_is_windows_build()) GTEST_SKIP() << JOINED_WITH_SLASH;
  DiscBuilder disc;
  for (std::uint8_t user : {0, 1, 2}) {
    DiscFile file = disc_file("SAME", "TXT", numbered_bytes(200, user));
    file.user = user;
    disc.add_file(file);
  }
  for (std::uint8_t version : {3, 4}) {
    DiscFile old = disc_file("OLD", "BAK", numbered_bytes(300, version));
    old.deleted = true;
    disc.add_file(old);
  }
  disc.write(scratch / "disc.dsk", ImageFormat::Dsk);
  fs::create_directory(scratch / "out");
  write_bytes(scratch / "out" / "SAME.TXT.1", Bytes{9});  // left by an earlier run
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first run" : "second run, over the first one's files");
    const RunResult get = run({"GET", "disc.dsk", "*.*", "out"});
    EXPECT_EQ(get.output,
              "Getting:  SAME    .TXT (out/SAME.TXT)\n"
              "Getting:  SAME    .TXT (out/SAME.TXT.1)\n"
              "Getting:  SAME    .TXT (out/SAME.TXT.2)\n"
              "   Extracted 3 files.\n");
    EXPECT_EQ(get.status, 0);
    const RunResult delget = run({"DELGET", "disc.dsk", "*.*", "out/"});
    EXPECT_EQ(delget.output,
              "Getting:  OLD     .BAK (out/OLD.BAK)\n"
              "Getting:  OLD     .BAK (out/OLD.BAK.1)\n"
              "   Extracted 2 files.\n");
    EXPECT_EQ(tree_of(scratch / "out"), (std::map<std::string, Bytes>{
                                            {"SAME.TXT", recorded(numbered_bytes(200, 0))},
                                            {"SAME.TXT.1", recorded(numbered_bytes(200, 1))},
                                            {"SAME.TXT.2", recorded(numbered_bytes(200, 2))},
                                            {"OLD.BAK", recorded(numbered_bytes(300, 3))},
                                            {"OLD.BAK.1", recorded(numbered_bytes(300, 4))},
                                        }));
  }
  // Under their own names in the current folder too.
  const RunResult own_names = run_korlix({"DELGET", "../disc.dsk", "old.bak"}, scratch / "out");
  EXPECT_EQ(own_names.output,
            "Getting:  OLD     .BAK (OLD.BAK)\n"
            "Getting:  OLD     .BAK (OLD.BAK.1)\n"
            "   Extracted 2 files.\n");
  // One file named by the user cannot take them all: nothing is written.
  EXPECT_EQ(run({"GET", "disc.dsk", "same.txt", "one.txt"}).output,
            halted("Syntax", "Destination 'one.txt' names one file, but more than one file matches"));
  EXPECT_FALSE(fs::exists(scratch / "one.txt"));
}

// No entry makes a hidden file, "." or "..", in a destination folder or
// in the current one: a name field without characters gives the name "_",
// and a '.' that would begin the name becomes '_'.
TEST_F(PcPaths, NoEntryNameMakesAHiddenFileOrAFolderName) {
  if (korlix_is_windows_build()) {
    GTEST_SKIP() << JOINED_WITH_SLASH << ", and reads back \"_.\", whose trailing dot Windows drops";
  }
  const struct {
    const char* name;
    const char* extension;
    std::string listed;   // as the "Getting:" line shows the entry
    std::string written;  // the PC name
  } cases[] = {
      {"", "XBS", "         .XBS", "_.XBS"},
      {".", "", " .       .   ", "_."},
      {"..", "", " ..      .   ", "_.."},
      {".X", "", " .X      .   ", "_X."},
      {"..X", "", " ..X     .   ", "_.X."},
      {".PROFILE", "SH", " .PROFILE.SH ", "_PROFILE.SH"},
  };
  DiscBuilder disc;
  std::uint8_t seed = 0;
  for (const auto& c : cases) {
    disc.add_file(disc_file(c.name, c.extension, numbered_bytes(100, ++seed)));
  }
  disc.write(scratch / "disc.dsk", ImageFormat::Dsk);
  fs::create_directory(scratch / "out");
  fs::create_directory(scratch / "here");
  for (const bool into_folder : {true, false}) {
    SCOPED_TRACE(into_folder ? "into a folder" : "into the current folder");
    const RunResult result = into_folder ? run({"GET", "disc.dsk", "*.*", "out"})
                                         : run_korlix({"GET", "../disc.dsk", "*.*"}, scratch / "here");
    const std::string folder = into_folder ? "out/" : "";
    std::string expected_output;
    std::map<std::string, Bytes> expected_files;
    seed = 0;
    for (const auto& c : cases) {
      expected_output += "Getting: " + c.listed + " (" + folder + c.written + ")\n";
      expected_files[c.written] = recorded(numbered_bytes(100, ++seed));
    }
    EXPECT_EQ(result.output, expected_output + "   Extracted 6 files.\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(tree_of(scratch / (into_folder ? "out" : "here")), expected_files);
  }
  EXPECT_EQ(tree_of(scratch.path()).size(), 3u + 6u + 6u);  // disc.dsk, the two folders and their files
}

}  // namespace
}  // namespace korlix::testing
