// DIR and DELDIR run as the user runs them: discs built in code, the korlix
// binary run over them, and its output compared byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "discbuilder/disc_builder.h"
#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"
#include "tests/support/disc_files.h"
#include "tests/support/run_korlix.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

TEST(DirCommand, ListsNoneOneTwoAndThreeFiles) {
  const std::vector<DiscFile> files = {
      plain_file("ALPHA", "COM", 2048),    // 16 records: 2k
      plain_file("BETA", "TXT", 1),        // one record: 1k
      plain_file("GAMMA", "BAS", 9 * 128)  // nine records: a part kilobyte counts whole
  };
  const std::array<std::string, 4> expected = {
      "   No files found.\n",
      " ALPHA   .COM (2k)    \n   1 file found.\n",
      " ALPHA   .COM (2k)     BETA    .TXT (1k)    \n   2 files found.\n",
      " ALPHA   .COM (2k)     BETA    .TXT (1k)    \n GAMMA   .BAS (2k)    \n   3 files found.\n",
  };
  for (std::size_t count = 0; count < expected.size(); ++count) {
    SCOPED_TRACE(count);
    ScratchDir scratch;
    DiscBuilder disc;
    for (std::size_t i = 0; i < count; ++i) disc.add_file(files[i]);
    disc.write(scratch / "disc.dsk", ImageFormat::Dsk);
    const RunResult result = run_korlix({"DIR", "disc.dsk"}, scratch.path());
    EXPECT_EQ(result.output, expected[count]);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
  }
}

TEST(DirCommand, FileSpecificationsSelectFiles) {
  ScratchDir scratch;
  DiscBuilder disc;
  disc.add_file(plain_file("ALPHA", "COM", 2048));
  disc.add_file(plain_file("BETA", "TXT", 1));
  disc.add_file(plain_file("README", "", 300));
  // Another user's file: the user byte never restricts a listing.
  disc.add_file(of_user(plain_file("GAMMA", "COM", 5000), 1));
  disc.write(scratch / "disc.img", ImageFormat::Raw);

  const std::string all =
      " ALPHA   .COM (2k)     BETA    .TXT (1k)    \n"
      " README  .    (1k)     GAMMA   .COM (5k)    \n"
      "   4 files found.\n";
  const std::string com = " ALPHA   .COM (2k)     GAMMA   .COM (5k)    \n   2 files found.\n";
  struct Case {
    std::vector<std::string> filespec;  // words after the image name
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, all},
      {{"*.*"}, all},
      {{"*"}, " README  .    (1k)    \n   1 file found.\n"},  // a lone * means a blank extension
      {{"*.com"}, com},
      {{"1:*.com"}, com},  // a drive prefix has no effect
      {{"?eta.*"}, " BETA    .TXT (1k)    \n   1 file found.\n"},
      {{"al?ha.c?m"}, " ALPHA   .COM (2k)    \n   1 file found.\n"},
      {{"*.xyz"}, "   No files found.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"DIR", "disc.img"};
    words.insert(words.end(), c.filespec.begin(), c.filespec.end());
    SCOPED_TRACE(c.filespec.empty() ? std::string("(no filespec)") : c.filespec[0]);
    const RunResult result = run_korlix(words, scratch.path());
    EXPECT_EQ(result.output, c.expected);
    EXPECT_EQ(result.status, 0);
  }
}

TEST(DirCommand, NameFormsAndSizes) {
  ScratchDir scratch;
  DiscBuilder disc;
  disc.add_file(read_only(plain_file("RO", "COM", 128)));
  // A user byte '0' to '3' prints the name with its "D:" prefix.
  disc.add_file(of_user(plain_file("USER1", "TXT", 128), '1'));
  disc.add_file(read_only(of_user(plain_file("LOCKED", "DAT", 128), '3')));
  disc.add_file(of_user(plain_file("FOUR", "TXT", 128), '4'));
  disc.add_file(plain_file("EMPTY", "TXT", 0));
  disc.add_file(plain_file("TEN", "DAT", 10 * 1024));
  disc.add_file(plain_file("BIG", "DAT", 100 * 1024));  // seven extents
  disc.add_file(plain_file("NINE", "REC", 9 * 128));
  disc.add_file(plain_file("100%", "TXT", 128));  // printed as it stands, never as a format
  disc.write(scratch / "disc.dsk", ImageFormat::Dsk);

  const RunResult result = run_korlix({"DIR", "disc.dsk"}, scratch.path());
  EXPECT_EQ(result.output,
            "*RO      .COM (1k)    1: USER1   .TXT (1k)    \n"
            "3:*LOCKED  .DAT (1k)     FOUR    .TXT (1k)    \n"
            " EMPTY   .TXT (0k)     TEN     .DAT (10k)   \n"
            " BIG     .DAT (100k)    NINE    .REC (2k)    \n"
            " 100%    .TXT (1k)    \n"
            "   9 files found.\n");
  EXPECT_EQ(result.status, 0);
}

TEST(DirCommand, DeldirListsOnlyDeletedFiles) {
  ScratchDir scratch;
  DiscBuilder with_deleted;
  with_deleted.add_file(plain_file("KEEP", "COM", 100));
  with_deleted.add_file(deleted(plain_file("OLD", "TXT", 20480)));
  with_deleted.add_file(deleted(plain_file("GONE", "BAS", 10)));
  with_deleted.add_file(plain_file("ALSO", "TXT", 100));
  with_deleted.write(scratch / "deleted.dsk", ImageFormat::Dsk);

  DiscBuilder without_deleted;
  without_deleted.add_file(plain_file("KEEP", "COM", 100));
  without_deleted.write(scratch / "live.dsk", ImageFormat::Dsk);

  struct Case {
    std::vector<std::string> words;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{"DIR", "deleted.dsk"}, " KEEP    .COM (1k)     ALSO    .TXT (1k)    \n   2 files found.\n"},
      // Both extents of the deleted 20 KiB file still count towards its size.
      {{"DELDIR", "deleted.dsk"}, " OLD     .TXT (20k)    GONE    .BAS (1k)    \n   2 files found.\n"},
      {{"deldir", "deleted.dsk", "*.bas"}, " GONE    .BAS (1k)    \n   1 file found.\n"},
      // The never-used slots of the directory are not deleted files.
      {{"DELDIR", "live.dsk"}, "   No files found.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.words[1]);
    const RunResult result = run_korlix(c.words, scratch.path());
    EXPECT_EQ(result.output, c.expected);
    EXPECT_EQ(result.status, 0);
  }
}

// Only a regular file is read as an image, and never further than its
// first 16 MiB: a FIFO does not make DIR wait, a device or folder cannot be
// opened, and a file of gigabytes is refused by its length at once.
TEST(DirCommand, ReportsMissingImageNameAndUnusableImages) {
  ScratchDir scratch;
  DiscBuilder disc;
  disc.add_file(plain_file("KEEP", "COM", 100));
  std::vector<std::uint8_t> raw = disc.build(ImageFormat::Raw);
  truncate_image(raw, raw.size() - 1);
  write_bytes(scratch / "short.img", raw);
  ASSERT_EQ(mkfifo((scratch / "fifo.dsk").c_str(), 0600), 0);
  write_bytes(scratch / "huge.img", std::vector<std::uint8_t>{});
  std::error_code error;
  std::filesystem::resize_file(scratch / "huge.img", std::uintmax_t{600000} * 5120, error);  // 3 GB, sparse

  const std::string no_name = halted("Syntax", "No disc image name supplied");
  const std::string no_file = halted("File", "Cannot open disc image 'missing.dsk'");
  struct Case {
    std::vector<std::string> words;
    std::string expected;
  };
  std::vector<Case> cases = {
      {{"DIR"}, no_name},
      {{"DELDIR"}, no_name},
      {{"DIR", "missing.dsk"}, no_file},
      {{"DELDIR", "missing.dsk", "*.*"}, no_file},
      {{"DIR", "short.img"}, halted("File", "Disc image contains incomplete sectors")},
  };
  // A FIFO and a device as POSIX systems have them (a Windows build run
  // under wine is not asked about them). A folder is an archive of images.
  if (!korlix_is_windows_build()) {
    for (const std::string image : {"fifo.dsk", "/dev/null"}) {
      cases.push_back({{"DIR", image}, halted("File", "Cannot open disc image '" + image + "'")});
    }
  }
  if (!error) cases.push_back({{"DIR", "huge.img"}, halted("File", "Disc image is too big")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.size() > 1 ? c.words[0] + " " + c.words[1] : c.words[0]);
    const RunResult result = run_korlix(c.words, scratch.path());
    EXPECT_EQ(result.output, c.expected);
    EXPECT_EQ(result.status, 2);
  }
}

// Names print with '?' for their control characters, so an entry cannot
// hide a line of the listing (a real disc has a CR in a name), clear the
// screen or set the terminal's title.
TEST(DirCommand, NamesShowNoControlCharacters) {
  ScratchDir scratch;
  DiscBuilder disc;
  disc.add_file(plain_file("SEEN", "TXT", 100));
  disc.add_file(plain_file("HID\rDEN", "TXT", 100));
  disc.add_file(plain_file("\x1B[2J", "\x9B" "2J", 100));
  disc.add_file(plain_file("\x1B]0;X\x07", "TXT", 100));
  disc.write(scratch / "disc.dsk", ImageFormat::Dsk);
  const RunResult result = run_korlix({"DIR", "disc.dsk"}, scratch.path());
  EXPECT_EQ(result.output,
            " SEEN    .TXT (1k)     HID?DEN .TXT (1k)    \n"
            "*?[2J    .?2J (1k)     ?]0;X?  .TXT (1k)    \n"
            "   4 files found.\n");
}

// A '?' in a directory entry is a character of the disc: an entry named
// "????????.???" with extent 1 belongs to no other file, so it adds nothing
// to their sizes and none of its bytes to their copies.
TEST(DirCommand, EntryOfQuestionMarksJoinsNoOtherFile) {
  ScratchDir scratch;
  DiscBuilder disc;
  disc.add_file(plain_file("ALPHA", "COM", 2048));
  disc.add_file(plain_file("BETA", "TXT", 128));
  disc.set_entry(disc.next_free_slot(),
                 make_dir_entry(plain_file("????????", "???", 0), 1, 64, std::vector<std::int32_t>{20, 21, 22, 23}));
  disc.write(scratch / "disc.dsk", ImageFormat::Dsk);
  const RunResult result = run_korlix({"DIR", "disc.dsk"}, scratch.path());
  EXPECT_EQ(result.output, " ALPHA   .COM (2k)     BETA    .TXT (1k)    \n   2 files found.\n");
  // A '?' typed by the user is still a wildcard.
  EXPECT_EQ(run_korlix({"DIR", "disc.dsk", "?????.c?m"}, scratch.path()).output,
            " ALPHA   .COM (2k)    \n   1 file found.\n");
  EXPECT_EQ(run_korlix({"GET", "disc.dsk", "b?ta.*"}, scratch.path()).output,
            "Getting:  BETA    .TXT (BETA.TXT)\n   Extracted 1 file.\n");
  EXPECT_EQ(read_bytes(scratch / "BETA.TXT"), std::vector<std::uint8_t>(128, 'x'));
}

// One file in the first directory sector (logical sector 0 of cylinder 2,
// linear track 2 on one side), one whose blocks lie beyond the disc, and one
// in the last directory sector (slot 48 is sector 3).
DiscBuilder damage_test_disc() {
  DiscBuilder disc;
  disc.add_file(plain_file("ALPHA", "COM", 2048));
  disc.set_entry(disc.next_free_slot(), raw_entry("FAR", "DAT", 32, {300, 65535}));
  disc.set_entry(48, raw_entry("BETA", "TXT", 1, {40}));
  return disc;
}

TEST(DirCommand, DamagedImagesListWhatSurvivesAfterTheWarnings) {
  constexpr std::int32_t DIRECTORY_TRACK = 2;
  const std::vector<std::uint8_t> intact = damage_test_disc().build(ImageFormat::Dsk);
  const std::size_t directory_track = dsk_track_offset(intact, DIRECTORY_TRACK);
  const std::string first_sector_files = " ALPHA   .COM (2k)     FAR     .DAT (4k)    \n";

  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::string warnings;
    std::string listing;  // DIR after the warnings
  };
  const std::vector<Case> cases = {
      {"intact", [](auto&) {}, "", first_sector_files + " BETA    .TXT (1k)    \n   3 files found.\n"},
      {"directory sectors shuffled",
       [](auto& dsk) {
         dsk_shuffle_sectors(dsk, DIRECTORY_TRACK, {9, 3, 8, 2, 7, 1, 6, 0, 5, 4});
       },
       "", first_sector_files + " BETA    .TXT (1k)    \n   3 files found.\n"},
      {"last directory sector missing", [](auto& dsk) { dsk_drop_sector(dsk, DIRECTORY_TRACK, 3); },
       "  + Track 02, sector 03 not found\n", first_sector_files + "   2 files found.\n"},
      {"cut after the first directory sector",
       [&](auto& dsk) { truncate_image(dsk, directory_track + 256 + 512); },
       "  + Warning track 2 is invalid (and has been reset)\n", first_sector_files + "   2 files found.\n"},
      {"cut before track 1", [](auto& dsk) { truncate_image(dsk, dsk_track_offset(dsk, 1)); },
       "  + Warning track 1 is invalid (and has been reset)\n"
       "  + Warning track 2 is invalid (and has been reset)\n",
       "   No files found.\n"},
      {"directory track without data", [](auto& dsk) { dsk_set_track_size(dsk, DIRECTORY_TRACK, 1); },
       "  + Warning track 2 is invalid (and has been reset)\n", "   No files found.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    std::vector<std::uint8_t> dsk = intact;
    c.damage(dsk);
    write_bytes(scratch / "disc.dsk", dsk);

    const RunResult dir = run_korlix({"DIR", "disc.dsk"}, scratch.path());
    EXPECT_EQ(dir.output, c.warnings + c.listing);
    EXPECT_EQ(dir.status, 0);
    // The disc has no deleted files, and blank directory sectors hold none.
    const RunResult deldir = run_korlix({"DELDIR", "disc.dsk"}, scratch.path());
    EXPECT_EQ(deldir.output, c.warnings + "   No files found.\n");
    EXPECT_EQ(deldir.status, 0);
  }
}

}  // namespace
}  // namespace korlix::testing
