// MAP in process: the owner of every block of the data area, read as
// records, in rows of 16 from block 0. What the map prints is tested end to
// end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "discbuilder/disc_builder.h"
#include "discbuilder/host_files.h"
#include "tests/support/record_log.h"
#include "tests/support/run_in_process.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

// Builds a disc for each geometry, notes which file got which block, then runs MAP on the written
// image and compares the owners joined from its rows with those notes.
TEST(MapCommandRecords, EveryBlockOfTheDataAreaWithItsOwner) {
  const struct { std::int32_t tracks, sides, blocks; } geometries[] = {{40, 1, 95}, {80, 2, 390}};
  for (const auto& g : geometries) {
    SCOPED_TRACE(std::to_string(g.tracks) + " tracks, " + std::to_string(g.sides) + " sides");
    DiscBuilder disc(g.tracks, g.sides);
    // A block that add_file never returns stays -1, and the map must report that same value for
    // it.
    std::vector<std::int32_t> owners(static_cast<std::size_t>(g.blocks), -1);
    const std::vector<std::int32_t> sizes = {5000, 0, 30000, 100};
    for (std::size_t file = 0; file < sizes.size(); ++file) {
      const std::string name = "FILE" + std::to_string(file);
      const auto contents =
          numbered_bytes(static_cast<std::size_t>(sizes[file]), static_cast<std::uint8_t>(file));
      // The expected owner is the file's position in sizes, so the order of the add_file calls
      // matters.
      for (const std::int32_t block : disc.add_file(disc_file(name, "DAT", contents))) {
        owners[static_cast<std::size_t>(block)] = static_cast<std::int32_t>(file);
      }
    }
    const ScratchDir scratch;
    const std::string image = disc.write(scratch / "disc.dsk", ImageFormat::Dsk).string();
    const RecordLog log;
    EXPECT_FALSE(run_in_process(cmd_map, {"MAP", image}));

    EXPECT_EQ(log.all<MapBegin>(), (std::vector<MapBegin>{{g.blocks}}));
    EXPECT_EQ(log.all<MapEnd>().size(), 1u);
    std::vector<std::int32_t> mapped;
    for (const MapRow& row : log.all<MapRow>()) {
      // Each row must start where the cells collected so far end, so a gap, a repeat or a swapped
      // row fails here.
      EXPECT_EQ(row.first_block, static_cast<std::int32_t>(mapped.size()));
      // With 95 blocks the row from 80 is the last, as 80 + 16 reaches past 95, and it counts 15;
      // with 390 the row from 384 counts 6.
      const bool last = row.first_block + MAP_ROW_BLOCKS >= g.blocks;
      EXPECT_EQ(row.count, last ? g.blocks - row.first_block : MAP_ROW_BLOCKS) << row.first_block;
      for (std::int32_t cell = 0; cell < MAP_ROW_BLOCKS; ++cell) {
        const std::int32_t owner = row.owners[static_cast<std::size_t>(cell)];
        if (cell < row.count) {
          mapped.push_back(owner);
        } else {
          EXPECT_EQ(owner, -1) << "past the row's count";
        }
      }
    }
    // Vector equality also compares lengths, so a missing last row fails here.
    EXPECT_EQ(mapped, owners);
    // The rows come between the map's begin and its end.
    ASSERT_GE(log.records.size(), 3u);
    // Index 1, because one other record precedes the map's begin.
    EXPECT_TRUE(std::holds_alternative<MapBegin>(log.records[1]));
    EXPECT_TRUE(std::holds_alternative<MapEnd>(log.records.back()));
  }
}

}  // namespace
}  // namespace korlix::testing
