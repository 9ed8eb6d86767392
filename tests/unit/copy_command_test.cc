// COPY in process: what a copy cannot keep, read as records, after the new
// image's geometry. What COPY prints of it is tested end to end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/settings.h"
#include "commands/commands.h"
#include "discbuilder/disc_builder.h"
#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"
#include "discbuilder/standard_dsk.h"
#include "image/disc_image.h"
#include "tests/support/record_log.h"
#include "tests/support/run_in_process.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

using Bytes = std::vector<std::uint8_t>;

// A DSK disc with a track that also holds a foreign sector, a sector with
// a read error and one missing, its last sector cut short by the end of
// the file: a DSK copy keeps the damage but loses the foreign sector and
// the cut one; a RAW copy loses what it cannot hold as recorded.
TEST(CopyCommandRecords, EachLossAfterTheNewImage) {
  DiscBuilder disc;
  disc.add_file(disc_file("GAME", "COM", numbered_bytes(5000, 1)));
  Bytes odd = disc.build(ImageFormat::Dsk);
  odd[dsk_track_offset(odd, 5) + 24 + 8 * 3 + 2] = 0x41;  // sector 3 of track 5 gets id 0x41
  dsk_set_sector_status(odd, 3, 1, 0x20, 0x20);
  dsk_drop_sector(odd, 2, 5);
  truncate_image(odd, dsk_track_offset(odd, 39) + 256 + 9 * 512 + 100);
  const ScratchDir scratch;
  write_bytes(scratch / "odd.dsk", odd);
  const std::string image = (scratch / "odd.dsk").string();

  const struct {
    const char* what;
    bool raw;  // -raw
    std::string new_image;
    ImageFormat format;
    std::vector<CopyLoss> losses;
  } cases[] = {
      {"to DSK",
       false,
       (scratch / "copy.dsk").string(),
       ImageFormat::Dsk,
       {{CopyLossKind::ForeignSectors, {5, 0}, PieceStatus::Sound},
        {CopyLossKind::Piece, {39, 9}, PieceStatus::MissingFromImage}}},
      {"to RAW",
       true,
       (scratch / "copy.img").string(),
       ImageFormat::Raw,
       {{CopyLossKind::Piece, {2, 5}, PieceStatus::MissingFromImage},
        {CopyLossKind::Piece, {3, 1}, PieceStatus::ReadError},
        {CopyLossKind::Piece, {5, 3}, PieceStatus::MissingFromImage},
        {CopyLossKind::Piece, {39, 9}, PieceStatus::MissingFromImage}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RecordLog log;
    raw_mode = c.raw ? 1 : 0;
    const bool failed = run_in_process(cmd_copy, {"COPY", image, c.new_image});
    raw_mode = 0;
    EXPECT_TRUE(failed);
    EXPECT_EQ(log.all<CopyLoss>(), c.losses);
    ASSERT_EQ(log.all<CreatedImage>().size(), 1U);
    EXPECT_EQ(log.all<CreatedImage>().front(), (CreatedImage{c.new_image, c.format, 40, 1}));
  }
}

// A track of size 0 is not in the image (a read of the other tracks alone):
// its copy lists no sector, rather than the sectors of the track after it,
// and the track after it is copied as it is. Nothing is lost.
TEST(CopyCommandRecords, ATrackNotInTheImageStaysWithoutSectors) {
  DiscBuilder disc;
  disc.sector(2, 0)[0] = 0x42;
  const Bytes whole = disc.build(ImageFormat::Dsk);
  const std::size_t track_1 = dsk_track_offset(whole, 1);
  const std::size_t track_2 = dsk_track_offset(whole, 2);
  Bytes partial(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(track_1));
  partial.insert(partial.end(), whole.begin() + static_cast<std::ptrdiff_t>(track_2), whole.end());
  partial[52 + 1] = 0;  // track 1's size
  const ScratchDir scratch;
  write_bytes(scratch / "partial.dsk", partial);
  const std::string copy = (scratch / "copy.dsk").string();
  const RecordLog log;
  EXPECT_FALSE(run_in_process(cmd_copy, {"COPY", (scratch / "partial.dsk").string(), copy}));
  EXPECT_TRUE(log.all<CopyLoss>().empty());
  const Bytes copied = read_bytes(copy);
  ASSERT_GT(copied.size(), track_2);
  EXPECT_EQ(copied[52 + 1], 1);                  // track 1: its Track-Info block alone
  EXPECT_EQ(copied[track_1 + 21], 0);            // listing no sector
  EXPECT_EQ(copied[track_1 + 256 + 256], 0x42);  // track 2's sector 0 follows it
}

// A standard DSK copied: each track becomes an extended one of its Einstein
// sectors, 512 written in each list entry and the track's own length in
// the table. A track of another size code holds none and is named; a
// sector cut short by the end of the file is named as from an extended DSK.
TEST(CopyCommandRecords, StandardDskTracksBecomeExtendedOnes) {
  DiscBuilder disc;
  disc.add_file(disc_file("GAME", "COM", numbered_bytes(50000, 1)));
  Bytes standard = standard_dsk(disc);
  standard_dsk_set_size_code(standard, 5, 3);
  truncate_image(standard, standard_dsk_track_offset(standard, 39) + 256 + 9 * 512 + 100);
  const ScratchDir scratch;
  write_bytes(scratch / "old.dsk", standard);
  const std::string image = (scratch / "old.dsk").string();
  const std::string copy = (scratch / "copy.dsk").string();

  {
    const RecordLog log;
    EXPECT_TRUE(run_in_process(cmd_copy, {"COPY", image, copy}));
    EXPECT_EQ(log.all<CopyLoss>(),
              (std::vector<CopyLoss>{{CopyLossKind::ForeignSectors, {5, 0}, PieceStatus::Sound},
                                     {CopyLossKind::Piece, {39, 9}, PieceStatus::MissingFromImage}}));
  }
  const Bytes copied = read_bytes(copy);
  ASSERT_EQ(std::string(copied.begin(), copied.begin() + 34), "EXTENDED CPC DSK File\r\nDisk-Info\r\n");
  std::size_t track = 256;
  for (std::int32_t t = 0; t < 40; ++t) {
    SCOPED_TRACE("track " + std::to_string(t));
    const std::int32_t sectors = t == 5 ? 0 : t == 39 ? 9 : 10;
    EXPECT_EQ(copied[52 + static_cast<std::size_t>(t)], 1 + 2 * sectors);
    ASSERT_EQ(copied[track + 21], sectors);
    for (std::int32_t s = 0; s < sectors; ++s) {
      const std::size_t entry = track + 24 + 8 * static_cast<std::size_t>(s);
      EXPECT_EQ(copied[entry + 2], s);
      EXPECT_EQ(copied[entry + 6] | copied[entry + 7] << 8, 512);
      const auto data =
          copied.begin() + static_cast<std::ptrdiff_t>(track + 256 + 512 * static_cast<std::size_t>(s));
      EXPECT_TRUE(std::equal(data, data + 512, disc.sector(t, s).begin())) << "sector " << s;
    }
    track += 256 + 512 * static_cast<std::size_t>(sectors);
  }
  EXPECT_EQ(copied.size(), track);

  const RecordLog log;
  raw_mode = 1;
  EXPECT_TRUE(run_in_process(cmd_copy, {"COPY", image, (scratch / "copy.img").string()}));
  raw_mode = 0;
  std::vector<CopyLoss> raw_losses;
  for (std::int32_t s = 0; s < 10; ++s)
    raw_losses.push_back({CopyLossKind::Piece, {5, s}, PieceStatus::MissingFromImage});
  raw_losses.push_back({CopyLossKind::Piece, {39, 9}, PieceStatus::MissingFromImage});
  EXPECT_EQ(log.all<CopyLoss>(), raw_losses);
}

}  // namespace
}  // namespace korlix::testing
