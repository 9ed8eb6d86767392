// NEW run as the user runs it: the blank disc in both layouts, the system
// tracks taken from a system disc, and every refusal with its exact output,
// its status and nothing left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "discbuilder/disc_builder.h"
#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"
#include "tests/support/run_korlix.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

const std::string DSK_LINE = " + Disc image 40 track, single sided (extended .DSK format)\n";
const std::string RAW_LINE = " + Disc image 40 track, single sided (RAW disc dump)\n";

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A system disc: every sector of its system tracks marked, a file beside.
DiscBuilder system_disc() {
  DiscBuilder disc;
  for (std::int32_t track = 0; track < 2; ++track) {
    for (std::int32_t sector = 0; sector < 10; ++sector) {
      const Bytes marked = numbered_bytes(512, static_cast<std::uint8_t>(track * 10 + sector));
      std::copy(marked.begin(), marked.end(), disc.sector(track, sector).begin());
    }
  }
  disc.add_file(disc_file("DOS", "SYS", numbered_bytes(3000, 40)));
  return disc;
}

class NewCommand : public ::testing::Test {
 protected:
  ScratchDir scratch;
};

// Every sector 0xE5 (the DSK one with standard tracks), an empty
// directory, and the file alone in its folder.
TEST_F(NewCommand, BlankDiscInBothLayouts) {
  for (const bool raw : {false, true}) {
    const std::string name = raw ? "blank.img" : "blank.dsk";
    std::vector<std::string> words = {"NEW", name};
    if (raw) words.insert(words.begin(), "-raw");
    const RunResult made = run_korlix(words, scratch.path());
    EXPECT_EQ(made.output, raw ? RAW_LINE : DSK_LINE);
    EXPECT_EQ(made.status, 0);
    const Bytes expected = DiscBuilder().build(raw ? ImageFormat::Raw : ImageFormat::Dsk);
    EXPECT_EQ(read_bytes(scratch / name), expected);
    EXPECT_EQ(run_korlix({"DIR", name}, scratch.path()).output, "   No files found.\n");
  }
  EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"blank.dsk", "blank.img"}));
}

// Cylinders 0 and 1 are the system disc's sector for sector, the rest
// 0xE5: its file is not taken.
TEST_F(NewCommand, SystemTracksComeFromTheSystemDisc) {
  for (const ImageFormat format : {ImageFormat::Dsk, ImageFormat::Raw}) {
    const fs::path system = scratch / (format == ImageFormat::Raw ? "system.img" : "system.dsk");
    system_disc().write(system, format);
    fs::remove(scratch / "boot.dsk");
    const RunResult made = run_korlix({"NEW", "boot.dsk", system.filename().string()}, scratch.path());
    EXPECT_EQ(made.output, DSK_LINE);
    EXPECT_EQ(made.status, 0);
    const DiscBuilder system_source = system_disc();
    DiscBuilder expected;
    for (std::int32_t track = 0; track < 2; ++track) {
      for (std::int32_t sector = 0; sector < 10; ++sector) {
        const auto from = system_source.sector(track, sector);
        std::copy(from.begin(), from.end(), expected.sector(track, sector).begin());
      }
    }
    EXPECT_EQ(read_bytes(scratch / "boot.dsk"), expected.build(ImageFormat::Dsk));
    EXPECT_EQ(run_korlix({"DIR", "boot.dsk"}, scratch.path()).output, "   No files found.\n");
  }
}

struct Refusal {
  std::string label;
  std::vector<std::string> words;
  std::string output;
};

// Each refusal prints its report (after the reader's or the piece lines
// where there are any), ends with status 2 and leaves no new file.
TEST_F(NewCommand, RefusalsWriteNothing) {
  system_disc().write(scratch / "system.dsk", ImageFormat::Dsk);
  DiscBuilder(80, 1).write(scratch / "wide.dsk", ImageFormat::Dsk);
  Bytes damaged = system_disc().build(ImageFormat::Dsk);
  dsk_drop_sector(damaged, 1, 4);
  dsk_set_sector_status(damaged, 0, 2, 0x20, 0x20);
  write_bytes(scratch / "damaged.dsk", damaged);
  write_bytes(scratch / "taken.dsk", Bytes{1, 2, 3});
  fs::create_directory(scratch / "folder");
  fs::create_symlink("nowhere", scratch / "dangling");
  const std::vector<Refusal> cases = {
      {"no name", {"NEW"}, halted("Syntax", "No disc image name supplied")},
      {"too many", {"NEW", "new.dsk", "system.dsk", "x"}, halted("Syntax", "Too many parameters")},
      {"a file", {"NEW", "taken.dsk"}, halted("File", "Disc image 'taken.dsk' already exists")},
      {"a folder", {"NEW", "folder"}, halted("File", "Disc image 'folder' already exists")},
      {"a link", {"NEW", "dangling"}, halted("File", "Disc image 'dangling' already exists")},
      {"no system", {"NEW", "new.dsk", "none.dsk"}, halted("File", "Cannot open disc image 'none.dsk'")},
      {"wide system",
       {"NEW", "new.dsk", "wide.dsk"},
       halted("File", "Disc image 'wide.dsk' is not a 40 track, single sided disc")},
      {"damaged system",
       {"NEW", "new.dsk", "damaged.dsk"},
       "  + Track 00, sector 02 was recorded with a read error\n"
       "  + Track 01, sector 04 is missing from the disc image\n" +
           halted("File", "Cannot take the system tracks of 'damaged.dsk'")},
  };
  const std::vector<std::string> before = names_in(scratch.path());
  for (const Refusal& refusal : cases) {
    SCOPED_TRACE(refusal.label);
    const RunResult run = run_korlix(refusal.words, scratch.path());
    EXPECT_EQ(run.output, refusal.output);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(names_in(scratch.path()), before);
  }
  EXPECT_EQ(read_bytes(scratch / "taken.dsk"), (Bytes{1, 2, 3}));
}

// A write that fails (a file-size limit, the full disc of a small file
// system) comes after the geometry line and leaves no file, temporary or
// new.
TEST_F(NewCommand, AFailedWriteLeavesNothing) {
  if (korlix_is_windows_build()) GTEST_SKIP() << "ulimit limits the POSIX build";
  const RunResult run = run_korlix_after("ulimit -f 64", {"NEW", "new.dsk"}, scratch.path());
  EXPECT_EQ(run.output, DSK_LINE + halted("File", "Cannot create disc image 'new.dsk'"));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace korlix::testing
