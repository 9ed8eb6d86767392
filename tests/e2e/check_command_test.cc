// CHECK run as the user runs it: discs built in code, sound and damaged one
// way at a time or many ways at once, the korlix binary run over them, its
// report and exit status compared byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "discbuilder/disc_builder.h"
#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"
#include "tests/support/disc_files.h"
#include "tests/support/case_labels.h"
#include "tests/support/folder_names.h"
#include "tests/support/run_korlix.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

using Bytes = std::vector<std::uint8_t>;

// The first line of every report, as opening the image announces it.
std::string image_line(std::int32_t tracks, std::int32_t sides, ImageFormat format) {
  return " + Disc image " + std::to_string(tracks) + " track, " + (sides == 2 ? "double" : "single") +
         " sided (" + (format == ImageFormat::Raw ? "RAW disc dump" : "extended .DSK format") + ")\n";
}

// The disc most cases damage: GAME.COM in blocks 1 to 3 (track 2 sectors 4
// to 9, track 3 sectors 0 to 5), NOTES.TXT in block 4 (track 3 sectors 6 to
// 9) and EMPTY.DAT without records. Further files follow `more`.
DiscBuilder base_disc(const std::vector<DiscFile>& more = {}, std::int32_t tracks = 40,
                      std::int32_t sides = 1) {
  DiscBuilder disc(tracks, sides);
  disc.add_file(disc_file("GAME", "COM", numbered_bytes(5000, 1)));
  disc.add_file(disc_file("NOTES", "TXT", numbered_bytes(300, 2)));
  disc.add_file(disc_file("EMPTY", "DAT", {}));
  for (const DiscFile& file : more) disc.add_file(file);
  return disc;
}

const std::string GAME_OK = " GAME    .COM      5120 bytes  OK\n";
const std::string GAME_DAMAGED = " GAME    .COM      5120 bytes  DAMAGED\n";
const std::string NOTES_OK = " NOTES   .TXT       384 bytes  OK\n";
const std::string NOTES_DAMAGED = " NOTES   .TXT       384 bytes  DAMAGED\n";
const std::string EMPTY_LINE = " EMPTY   .DAT         0 bytes  empty\n";

// The report of the base disc and one more file, damaged as `lines` say.
std::string one_more_damaged(const std::string& lines) {
  return GAME_OK + NOTES_OK + EMPTY_LINE + lines + "   4 files checked, 1 damaged.\n";
}

// An entry the builder would not make, in the next free slot.
void put_entry(DiscBuilder& disc, const std::string& name, const std::string& extension, std::int32_t extent,
               std::int32_t rc, const std::vector<std::int32_t>& blocks) {
  disc.set_entry(disc.next_free_slot(), raw_entry(name, extension, rc, blocks, extent));
}

class CheckCommand : public ::testing::Test {
 protected:
  ScratchDir scratch;

  // Writes the disc (its DSK bytes damaged by `damage`, when given) and
  // runs CHECK on it with `more` words after the image.
  RunResult check(const DiscBuilder& disc, ImageFormat format, const std::function<void(Bytes&)>& damage = {},
                  const std::vector<std::string>& more = {}) {
    Bytes bytes = disc.build(format);
    if (damage) damage(bytes);
    write_bytes(scratch / "disc.img", bytes);
    std::vector<std::string> words = {"CHECK", "disc.img"};
    words.insert(words.end(), more.begin(), more.end());
    return run_korlix(words, scratch.path());
  }
};

TEST_F(CheckCommand, SoundDiscIsAllOkInBothLayouts) {
  DiscFile locked = disc_file("LOCKED", "SYS", numbered_bytes(700, 5));
  locked.read_only = true;
  DiscFile other_user = disc_file("USER3", "BIN", numbered_bytes(3000, 3));
  other_user.user = 3;
  DiscFile old = disc_file("OLD", "TXT", numbered_bytes(2500, 4));
  old.deleted = true;  // deleted files are not checked
  const DiscBuilder disc =
      base_disc({disc_file("BIG", "DAT", numbered_bytes(20000, 6)), locked, other_user, old});
  for (const ImageFormat format : {ImageFormat::Raw, ImageFormat::Dsk}) {
    for (const bool text_mode : {false, true}) {
      SCOPED_TRACE(format == ImageFormat::Raw ? "RAW" : "DSK");
      const std::set<std::string> before = folder_names(scratch.path());
      Bytes bytes = disc.build(format);
      write_bytes(scratch / "disc.img", bytes);
      const std::vector<std::string> words = text_mode
                                                 ? std::vector<std::string>{"-text", "CHECK", "disc.img"}
                                                 : std::vector<std::string>{"CHECK", "disc.img"};
      const RunResult result = run_korlix(words, scratch.path());
      EXPECT_EQ(result.output, image_line(40, 1, format) + GAME_OK + NOTES_OK + EMPTY_LINE +
                                   " BIG     .DAT     20096 bytes  OK\n"
                                   "*LOCKED  .SYS       768 bytes  OK\n"
                                   " USER3   .BIN      3072 bytes  OK\n"
                                   "   6 files checked, 0 damaged.\n");
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(folder_names(scratch.path()), (std::set<std::string>{"disc.img"})) << "CHECK wrote a file";
    }
  }
}

TEST_F(CheckCommand, EmptyDiscHasNoFiles) {
  const RunResult result = check(DiscBuilder(40, 1), ImageFormat::Dsk);
  EXPECT_EQ(result.output, image_line(40, 1, ImageFormat::Dsk) + "   No files found.\n");
  EXPECT_EQ(result.status, 0);
}

// A specification that matches no file leaves nothing checked, and CHECK
// fails the run; a deleted file is no match, a file without records is.
// The other commands find nothing to do, and that is no failure.
TEST_F(CheckCommand, SpecificationThatMatchesNoFileFailsTheRun) {
  DiscFile old = disc_file("OLD", "BAS", numbered_bytes(300, 4));
  old.deleted = true;
  base_disc({old}).write(scratch / "disc.dsk", ImageFormat::Dsk);
  DiscBuilder(40, 1).write(scratch / "empty.dsk", ImageFormat::Dsk);
  const std::string disc_line = image_line(40, 1, ImageFormat::Dsk);
  const std::string none = "   No files found.\n";
  const struct {
    std::vector<std::string> words;
    std::string output;
    int status;
  } cases[] = {
      {{"CHECK", "disc.dsk", "*.bas"}, disc_line + none, 2},
      {{"CHECK", "disc.dsk", "empty.dsk"}, disc_line + none, 2},  // the shell's "CHECK *.dsk"
      {{"CHECK", "empty.dsk", "*.*"}, disc_line + none, 2},
      {{"CHECK", "empty.dsk"}, disc_line + none, 0},
      {{"CHECK", "disc.dsk", "empty.dat"}, disc_line + EMPTY_LINE + "   1 file checked, 0 damaged.\n", 0},
      {{"DIR", "disc.dsk", "*.bat"}, none, 0},
      {{"DELDIR", "disc.dsk", "*.com"}, none, 0},
      {{"GET", "disc.dsk", "*.bat"}, none, 0},
      {{"DELGET", "disc.dsk", "*.com"}, none, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.words));
    const RunResult result = run_korlix(c.words, scratch.path());
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.status, c.status);
  }
  EXPECT_EQ(folder_names(scratch.path()), (std::set<std::string>{"disc.dsk", "empty.dsk"}));
}

// Damage that a directory entry does, the same in a RAW dump and a DSK
// image of the disc.
struct RawEntry {
  const char* name;
  const char* extension;
  std::int32_t extent;
  std::int32_t rc;
  std::vector<std::int32_t> blocks;
};

struct EntryCase {
  const char* label;
  std::vector<RawEntry> entries;  // put after the files of the base disc
  std::string report;             // after the image line
  std::int32_t tracks = 40;
  std::int32_t sides = 1;
};

TEST_F(CheckCommand, EachDirectoryFaultAloneInBothLayouts) {
  const std::vector<std::int32_t> eight_blocks = {5, 6, 7, 8, 9, 10, 11, 12};
  const EntryCase cases[] = {
      {"a block claimed by two files",
       {{"SHARE", "DAT", 0, 3, {2}}},
       GAME_DAMAGED + "   - Bytes 2048-4095: block 0x02 is also claimed by  SHARE   .DAT\n" + NOTES_OK +
           EMPTY_LINE + " SHARE   .DAT       384 bytes  DAMAGED\n" +
           "   - Bytes 0-383: block 0x02 is also claimed by  GAME    .COM\n" +
           "   4 files checked, 2 damaged.\n"},
      {"a block beyond the disc",
       {{"FAR", "DAT", 0, 32, {5, 300}}},
       one_more_damaged(" FAR     .DAT      4096 bytes  DAMAGED\n"
                        "   - Bytes 2048-4095: block 0x12c lies beyond the disc's data area\n"
                        "   - Bytes 2048-2559: track 122, sector 00 is outside the disc image\n"
                        "   - Bytes 2560-3071: track 122, sector 01 is outside the disc image\n"
                        "   - Bytes 3072-3583: track 122, sector 02 is outside the disc image\n"
                        "   - Bytes 3584-4095: track 122, sector 03 is outside the disc image\n")},
      // Two sides: the data area ends five blocks before the image does.
      {"a block past the data area but inside the image",
       {{"EDGE", "DAT", 0, 16, {392}}},
       one_more_damaged(" EDGE    .DAT      2048 bytes  DAMAGED\n"
                        "   - Bytes 0-2047: block 0x188 lies beyond the disc's data area\n"),
       80,
       2},
      {"a block of the directory, one side",
       {{"DIRBLK", "DAT", 0, 1, {0}}},
       one_more_damaged(" DIRBLK  .DAT       128 bytes  DAMAGED\n"
                        "   - Bytes 0-127: block 0x00 holds the directory\n")},
      // A RAW dump of 40 tracks on two sides would read as one side of 80.
      {"a block of the directory, two sides",
       {{"DIRBLK", "DAT", 0, 1, {5}}},
       one_more_damaged(" DIRBLK  .DAT       128 bytes  DAMAGED\n"
                        "   - Bytes 0-127: block 0x05 holds the directory\n"),
       80,
       2},
      {"an extent missing from the chain",
       {{"GAP", "DAT", 0, 128, eight_blocks}, {"GAP", "DAT", 2, 16, {20}}, {"GAP", "DAT", 3, 16, {21}}},
       one_more_damaged(" GAP     .DAT     16384 bytes  DAMAGED\n"
                        "   - Extent 1 is missing: extent 2 and those after it are not read\n")},
      {"a record count above 128",
       {{"BIG", "DAT", 0, 0x90, eight_blocks}},
       one_more_damaged(" BIG     .DAT     16384 bytes  DAMAGED\n"
                        "   - Extent 0 records 144 records, more than its 8 blocks hold\n")},
      // No file is damaged, but the directory is.
      {"extents without their first",
       {{"LOST", "DAT", 2, 16, {21}}, {"LOST", "DAT", 1, 128, eight_blocks}, {"LOST", "DAT", 2, 16, {22}}},
       " +  LOST    .DAT  has no extent 0: extents 1, 2 are not part of any file\n" + GAME_OK + NOTES_OK +
           EMPTY_LINE + "   3 files checked, 0 damaged.\n"},
  };
  for (const EntryCase& c : cases) {
    DiscBuilder disc = base_disc({}, c.tracks, c.sides);
    // Entries only: the builder would write their data over whatever their
    // blocks hold, the directory included.
    for (const RawEntry& entry : c.entries) {
      put_entry(disc, entry.name, entry.extension, entry.extent, entry.rc, entry.blocks);
    }
    for (const ImageFormat format : {ImageFormat::Raw, ImageFormat::Dsk}) {
      SCOPED_TRACE(std::string(c.label) + (format == ImageFormat::Raw ? ", RAW" : ", DSK"));
      const RunResult result = check(disc, format);
      EXPECT_EQ(result.output, image_line(c.tracks, c.sides, format) + c.report);
      EXPECT_EQ(result.status, 2);
    }
  }
}

// Damage in the image bytes, which only a DSK image can record.
struct ImageCase {
  const char* label;
  std::function<void(Bytes&)> damage;
  std::string loader;  // what the directory loader warns of, before the report
  std::string report;  // after the image line
  int status;
};

TEST_F(CheckCommand, EachImageFaultAloneInADskImage) {
  const std::string sound = GAME_OK + NOTES_OK + EMPTY_LINE + "   3 files checked, 0 damaged.\n";
  const ImageCase cases[] = {
      {"a sector recorded with a CRC error", [](Bytes& b) { dsk_set_sector_status(b, 3, 0, 0x20, 0x20); }, "",
       GAME_DAMAGED + "   - Bytes 3072-3583: track 03, sector 00 was recorded with a read error\n" +
           NOTES_OK + EMPTY_LINE + "   3 files checked, 1 damaged.\n",
       2},
      {"a sector recorded without its data", [](Bytes& b) { dsk_set_sector_status(b, 2, 4, 0x04, 0); }, "",
       GAME_DAMAGED + "   - Bytes 0-511: track 02, sector 04 was recorded with a read error\n" + NOTES_OK +
           EMPTY_LINE + "   3 files checked, 1 damaged.\n",
       2},
      {"status bits that say nothing of the data",
       [](Bytes& b) { dsk_set_sector_status(b, 3, 0, 0x80, 0x40); }, "", sound, 0},
      {"a sector missing from its track", [](Bytes& b) { dsk_drop_sector(b, 3, 6); }, "",
       GAME_OK + NOTES_DAMAGED + "   - Bytes 0-383: track 03, sector 06 is missing from the disc image\n" +
           EMPTY_LINE + "   3 files checked, 1 damaged.\n",
       2},
      // Track 3 keeps sectors 0 to 2 whole and 100 bytes of sector 3.
      {"the image cut short",
       [](Bytes& b) { truncate_image(b, dsk_track_offset(b, 3) + 256 + 3 * 512 + 100); }, "",
       GAME_DAMAGED + "   - Bytes 4608-5119: track 03, sector 03 is missing from the disc image\n" +
           NOTES_DAMAGED + "   - Bytes 0-383: track 03, sector 06 is missing from the disc image\n" +
           EMPTY_LINE + "   3 files checked, 2 damaged.\n",
       2},
      {"a directory sector recorded with a CRC error",
       [](Bytes& b) { dsk_set_sector_status(b, 2, 0, 0x20, 0x20); }, "",
       " + Directory sector 0 (track 02, sector 00) was recorded with a read error\n" + sound, 2},
      // The files' entries are in sector 0; sector 1 held none.
      {"a directory sector missing", [](Bytes& b) { dsk_drop_sector(b, 2, 1); },
       "  + Track 02, sector 01 not found\n",
       " + Directory sector 1 (track 02, sector 01) could not be read\n" + sound, 2},
      {"the directory track unreadable", [](Bytes& b) { dsk_set_track_size(b, 2, 1); },
       "  + Warning track 2 is invalid (and has been reset)\n",
       " + Directory sector 0 (track 02, sector 00) could not be read\n"
       " + Directory sector 1 (track 02, sector 01) could not be read\n"
       " + Directory sector 2 (track 02, sector 02) could not be read\n"
       " + Directory sector 3 (track 02, sector 03) could not be read\n"
       "   No files found.\n",
       2},
  };
  for (const ImageCase& c : cases) {
    SCOPED_TRACE(c.label);
    const RunResult result = check(base_disc(), ImageFormat::Dsk, c.damage);
    EXPECT_EQ(result.output, c.loader + image_line(40, 1, ImageFormat::Dsk) + c.report);
    EXPECT_EQ(result.status, c.status);
  }
}

// One file damaged in every way at once: its problems come in file order,
// each extent's before its blocks and each block's before its sectors.
TEST_F(CheckCommand, ManyProblemsOfOneFileInFileOrder) {
  DiscBuilder disc = base_disc();
  // A record count of 129 (read as 128: 16384 bytes), NOTES.TXT's block 4
  // in its third slot and block 300 in its last; then extent 2 but no 1.
  put_entry(disc, "MANY", "DAT", 0, 0x81, {5, 6, 4, 8, 9, 10, 11, 300});
  put_entry(disc, "MANY", "DAT", 2, 16, {20});
  const auto damage = [](Bytes& b) {
    dsk_set_sector_status(b, 4, 1, 0x20, 0x20);  // block 5, bytes 512-1023
    dsk_drop_sector(b, 4, 6);                    // block 6, bytes 3072-3583
  };
  const RunResult result = check(disc, ImageFormat::Dsk, damage);
  EXPECT_EQ(result.output, image_line(40, 1, ImageFormat::Dsk) + GAME_OK + NOTES_DAMAGED +
                               "   - Bytes 0-383: block 0x04 is also claimed by  MANY    .DAT\n" +
                               EMPTY_LINE +
                               " MANY    .DAT     16384 bytes  DAMAGED\n"
                               "   - Extent 0 records 129 records, more than its 8 blocks hold\n"
                               "   - Bytes 512-1023: track 04, sector 01 was recorded with a read error\n"
                               "   - Bytes 3072-3583: track 04, sector 06 is missing from the disc image\n"
                               "   - Bytes 4096-6143: block 0x04 is also claimed by  NOTES   .TXT\n"
                               "   - Bytes 14336-16383: block 0x12c lies beyond the disc's data area\n"
                               "   - Bytes 14336-14847: track 122, sector 00 is outside the disc image\n"
                               "   - Bytes 14848-15359: track 122, sector 01 is outside the disc image\n"
                               "   - Bytes 15360-15871: track 122, sector 02 is outside the disc image\n"
                               "   - Bytes 15872-16383: track 122, sector 03 is outside the disc image\n"
                               "   - Extent 1 is missing: extent 2 and those after it are not read\n"
                               "   4 files checked, 2 damaged.\n");
  EXPECT_EQ(result.status, 2);
}

// The pattern picks the files checked, and the orphan extents reported; the
// other files still count as claimants of a block.
TEST_F(CheckCommand, PatternChoosesTheFilesChecked) {
  DiscBuilder disc;
  disc.add_file(disc_file("GAME", "COM", numbered_bytes(5000, 1)));
  disc.add_file(disc_file("NOTES", "TXT", numbered_bytes(300, 2), {2}));
  disc.add_file(disc_file("TOOL", "COM", numbered_bytes(100, 3)));
  put_entry(disc, "LOST", "TXT", 1, 16, {20});
  struct Case {
    const char* pattern;
    std::string report;
    int status;
  };
  const Case cases[] = {
      {"*.com",
       GAME_DAMAGED + "   - Bytes 2048-4095: block 0x02 is also claimed by  NOTES   .TXT\n" +
           " TOOL    .COM       128 bytes  OK\n" + "   2 files checked, 1 damaged.\n",
       2},
      {"tool.com", " TOOL    .COM       128 bytes  OK\n   1 file checked, 0 damaged.\n", 0},
      {"1:*.txt",
       " +  LOST    .TXT  has no extent 0: extents 1 are not part of any file\n" + NOTES_DAMAGED +
           "   - Bytes 0-383: block 0x02 is also claimed by  GAME    .COM\n" +
           "   1 file checked, 1 damaged.\n",
       2},
      {"*.bas", "   No files found.\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const RunResult result = check(disc, ImageFormat::Raw, {}, {c.pattern});
    EXPECT_EQ(result.output, image_line(40, 1, ImageFormat::Raw) + c.report);
    EXPECT_EQ(result.status, c.status);
  }
}

}  // namespace
}  // namespace korlix::testing
