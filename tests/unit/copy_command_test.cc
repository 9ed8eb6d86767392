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

}  // namespace
}  // namespace korlix::testing
