// MAP run as the user runs it: discs built in code, the korlix binary run
// over them, and the block map compared byte for byte.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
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

const char* const HEADER = "\n        00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f";
const char* const FREE_ROW = "-- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- ";

// A file of whole blocks placed in the given blocks (none: an empty file).
DiscFile file_in_blocks(std::string name, std::string extension, std::vector<std::int32_t> blocks) {
  DiscFile file;
  file.name = std::move(name);
  file.extension = std::move(extension);
  file.contents.assign(blocks.size() * 2048, 'x');
  file.blocks = std::move(blocks);
  return file;
}

// The map of a data area of `block_total` blocks in which `owned` gives the
// cell of each claimed block; block 0 is "**" and the others "--" unless
// claimed. The row layout itself is pinned by the literal 40-track test.
std::string expected_map(std::int32_t block_total, const std::map<std::int32_t, std::string>& owned) {
  std::string text = HEADER;
  for (std::int32_t block = 0; block < block_total; ++block) {
    if (block % 16 == 0) {
      char row[16];
      std::snprintf(row, sizeof row, "\n + %02x : ", static_cast<unsigned>(block));
      text += row;
    }
    const auto cell = owned.find(block);
    text += cell != owned.end() ? cell->second + " " : (block == 0 ? "** " : "-- ");
  }
  return text + "\n";
}

TEST(MapCommand, FortyTrackSingleSidedRows) {
  ScratchDir scratch;
  DiscBuilder disc(40, 1);
  disc.add_file(file_in_blocks("A", "COM", {1, 2, 3}));
  disc.add_file(file_in_blocks("B", "TXT", {3, 0x5e}));  // shares block 3; 0x5e is the last block
  disc.add_file(file_in_blocks("C", "TXT", {}));         // empty: file 2 owns nothing
  DiscFile user_file = file_in_blocks("D", "DAT", {0x10});
  user_file.user = '1';
  disc.add_file(user_file);
  DiscFile deleted_file = file_in_blocks("E", "OLD", {0x20});  // not a file of the map
  deleted_file.deleted = true;
  disc.add_file(deleted_file);
  // File 4: block 0x5f is the first past the data area of 95 blocks.
  disc.set_entry(disc.next_free_slot(), raw_entry("FAR", "DAT", 48, {0x5f, 300, 65535}));
  disc.write(scratch / "disc.dsk", ImageFormat::Dsk);

  const RunResult result = run_korlix({"MAP", "disc.dsk"}, scratch.path());
  // clang-format off
  EXPECT_EQ(result.output, std::string(HEADER) +
                               "\n + 00 : ** 00 00 01 -- -- -- -- -- -- -- -- -- -- -- -- "
                               "\n + 10 : 03 -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- "
                               "\n + 20 : " + FREE_ROW +
                               "\n + 30 : " + FREE_ROW +
                               "\n + 40 : " + FREE_ROW +
                               "\n + 50 : -- -- -- -- -- -- -- -- -- -- -- -- -- -- 01 "
                               "\n");
  // clang-format on
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "");
}

TEST(MapCommand, DataAreaFollowsTheGeometry) {
  struct Case {
    std::int32_t tracks;
    std::int32_t sides;
    ImageFormat format;
    std::int32_t block_total;
  };
  // A RAW dump of 40 tracks on two sides is the length of an 80-track
  // one-sided dump and reads as one, so that geometry is DSK only.
  const std::vector<Case> cases = {
      {40, 1, ImageFormat::Dsk, 95},  {40, 1, ImageFormat::Raw, 95},  {40, 2, ImageFormat::Dsk, 190},
      {80, 1, ImageFormat::Dsk, 195}, {80, 1, ImageFormat::Raw, 195}, {80, 2, ImageFormat::Dsk, 390},
      {80, 2, ImageFormat::Raw, 390},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tracks) + "/" + std::to_string(c.sides) +
                 (c.format == ImageFormat::Raw ? " RAW" : " DSK"));
    ScratchDir scratch;
    DiscBuilder disc(c.tracks, c.sides);
    const std::int32_t last = c.block_total - 1;
    disc.add_file(file_in_blocks("EDGES", "DAT", {1, last}));
    disc.write(scratch / "disc.img", c.format);
    const RunResult result = run_korlix({"MAP", "disc.img"}, scratch.path());
    EXPECT_EQ(result.output, expected_map(c.block_total, {{1, "00"}, {last, "00"}}));
    EXPECT_EQ(result.status, 0);
  }
}

TEST(MapCommand, BlocksFrom256OnShowTheirOwners) {
  ScratchDir scratch;
  DiscBuilder disc(80, 2);
  disc.add_file(file_in_blocks("ZERO", "COM", {0}));  // claimed, so not "**"
  disc.add_file(file_in_blocks("HIGH", "DAT", {0x101, 0x185}));
  disc.add_file(file_in_blocks("SHARE", "DAT", {0x185, 0x120}));  // the later file wins 0x185
  // One record uses one block: slot 1 (0x130) is not the file's, and 0x186
  // is the first block past the data area of 390 blocks.
  disc.set_entry(disc.next_free_slot(), raw_entry("OUT", "DAT", 1, {0x186, 0x130}));
  disc.write(scratch / "disc.dsk", ImageFormat::Dsk);

  const RunResult result = run_korlix({"MAP", "disc.dsk"}, scratch.path());
  EXPECT_EQ(result.output, expected_map(390, {{0, "00"}, {0x101, "01"}, {0x120, "02"}, {0x185, "02"}}));
  // Rows from 0x100 on carry three digits; block 1 is not mistaken for 0x101.
  EXPECT_NE(result.output.find("\n + 00 : 00 -- -- "), std::string::npos);
  EXPECT_NE(result.output.find("\n + 100 : -- 01 -- "), std::string::npos);
  EXPECT_TRUE(
      result.output.ends_with(std::string("\n + 170 : ") + FREE_ROW + "\n + 180 : -- -- -- -- -- 02 \n"));
  EXPECT_EQ(result.status, 0);
}

TEST(MapCommand, DiskInfoGeometryDecidesTheBlockCount) {
  // Tracks and sides are signed bytes of the Disk-Info block (offsets 48
  // and 49); no more than two tracks, or no sides, leave no data area.
  struct Case {
    std::uint8_t tracks;
    std::uint8_t sides;
    std::int32_t block_total;
  };
  // The last row has more blocks than the owner map covers, on one side.
  const std::vector<Case> cases = {
      {2, 1, 0}, {1, 1, 0}, {0, 1, 0}, {0xFF, 1, 0}, {40, 0, 0}, {40, 0xFF, 0}, {127, 1, 312},
  };
  const std::vector<std::uint8_t> intact = DiscBuilder(40, 1).build(ImageFormat::Dsk);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tracks) + " tracks, sides byte " + std::to_string(c.sides));
    ScratchDir scratch;
    std::vector<std::uint8_t> dsk = intact;
    dsk[48] = c.tracks;
    dsk[49] = c.sides;
    write_bytes(scratch / "disc.dsk", dsk);
    const RunResult result = run_korlix({"MAP", "disc.dsk"}, scratch.path());
    const std::string expected =
        c.block_total > 0 ? expected_map(c.block_total, {}) : std::string(HEADER) + "\n";
    EXPECT_EQ(result.output, expected);
    EXPECT_EQ(result.status, 0);
  }
}

TEST(MapCommand, ReportsMissingImageNameAndUnusableImages) {
  ScratchDir scratch;
  std::vector<std::uint8_t> raw = DiscBuilder(40, 1).build(ImageFormat::Raw);
  truncate_image(raw, raw.size() - 5120);  // 39 whole tracks
  write_bytes(scratch / "short.img", raw);

  struct Case {
    std::vector<std::string> words;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{"MAP"}, halted("Syntax", "No disc image name supplied")},
      {{"map", "missing.dsk"}, halted("File", "Cannot open disc image 'missing.dsk'")},
      {{"MAP", "short.img"}, halted("File", "Disc image is too big")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.size() > 1 ? c.words[1] : c.words[0]);
    const RunResult result = run_korlix(c.words, scratch.path());
    EXPECT_EQ(result.output, c.expected);
    EXPECT_EQ(result.status, 2);
  }
}

// Files in the first directory sector (one with blocks beyond the disc)
// and one in the last (slot 48 lies in sector 3).
DiscBuilder damage_test_disc() {
  DiscBuilder disc(40, 1);
  disc.add_file(file_in_blocks("ALPHA", "COM", {1, 2}));
  disc.set_entry(disc.next_free_slot(), raw_entry("FAR", "DAT", 48, {0x5f, 300, 65535}));
  disc.set_entry(48, raw_entry("LATE", "TXT", 16, {0x40}));
  return disc;
}

TEST(MapCommand, DamagedImagesMapWhatSurvivesAfterTheWarnings) {
  constexpr std::int32_t DIRECTORY_TRACK = 2;
  const std::vector<std::uint8_t> intact = damage_test_disc().build(ImageFormat::Dsk);
  const std::size_t directory_track = dsk_track_offset(intact, DIRECTORY_TRACK);
  const std::map<std::int32_t, std::string> all = {{1, "00"}, {2, "00"}, {0x40, "02"}};
  const std::map<std::int32_t, std::string> first_sector = {{1, "00"}, {2, "00"}};

  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::string warnings;
    std::map<std::int32_t, std::string> owned;
  };
  const std::vector<Case> cases = {
      {"intact", [](auto&) {}, "", all},
      {"directory sectors shuffled",
       [](auto& dsk) {
         dsk_shuffle_sectors(dsk, DIRECTORY_TRACK, {9, 3, 8, 2, 7, 1, 6, 0, 5, 4});
       },
       "", all},
      {"last directory sector missing", [](auto& dsk) { dsk_drop_sector(dsk, DIRECTORY_TRACK, 3); },
       "  + Track 02, sector 03 not found\n", first_sector},
      {"cut after the first directory sector",
       [&](auto& dsk) { truncate_image(dsk, directory_track + 256 + 512); },
       "  + Warning track 2 is invalid (and has been reset)\n", first_sector},
      {"cut before track 1",
       [](auto& dsk) { truncate_image(dsk, dsk_track_offset(dsk, 1)); },
       "  + Warning track 1 is invalid (and has been reset)\n"
       "  + Warning track 2 is invalid (and has been reset)\n",
       {}},
      {"directory track without data",
       [](auto& dsk) { dsk_set_track_size(dsk, DIRECTORY_TRACK, 1); },
       "  + Warning track 2 is invalid (and has been reset)\n",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    std::vector<std::uint8_t> dsk = intact;
    c.damage(dsk);
    write_bytes(scratch / "disc.dsk", dsk);
    const RunResult result = run_korlix({"MAP", "disc.dsk"}, scratch.path());
    EXPECT_EQ(result.output, c.warnings + expected_map(95, c.owned));
    EXPECT_EQ(result.status, 0);
  }
}

}  // namespace
}  // namespace korlix::testing
