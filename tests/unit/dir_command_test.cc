// DIR and DELDIR in process: the facts of each file they list, read as
// records. What the listing prints of them is tested end to end.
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

// The file as DIR hands it on, from how the builder placed it.
DirFile expected_file(const DiscFile& file, const std::vector<std::int32_t>& blocks, std::int32_t extents,
                      std::uint8_t user_shown) {
  DirFile listed;
  const std::string eleven = file.name + std::string(8 - file.name.size(), ' ') + file.extension +
                             std::string(3 - file.extension.size(), ' ');
  listed.name[0] = user_shown;
  for (std::size_t i = 0; i < 11; ++i) listed.name[1 + i] = static_cast<std::uint8_t>(eleven[i]);
  if (file.read_only) listed.name[9] |= 0x80;
  listed.user = user_shown;
  listed.read_only = (listed.name[9] & 0x80) != 0;
  listed.system = (listed.name[10] & 0x80) != 0;
  listed.extents = extents;
  listed.records = static_cast<std::int32_t>((file.contents.size() + 127) / 128);
  listed.bytes = listed.records * 128;
  listed.blocks = blocks;
  return listed;
}

TEST(DirCommandRecords, EachFileWithTheFactsOfItsEntries) {
  DiscBuilder disc;
  DiscFile program = disc_file("GAME", "COM", numbered_bytes(3000, 1));
  program.read_only = true;
  // Bit 7 of the second extension byte: a system file.
  const DiscFile system = disc_file("BOOT", "S\xD9S", numbered_bytes(100, 2));
  // Two extents: 128 records, then 29.
  const DiscFile large = disc_file("LARGE", "DAT", numbered_bytes(20000, 3));
  const DiscFile empty = disc_file("EMPTY", "TXT", {});
  DiscFile other_user = disc_file("MINE", "TXT", numbered_bytes(10, 4));
  other_user.user = 3;
  DiscFile gone = disc_file("GONE", "TXT", numbered_bytes(2500, 5));
  gone.deleted = true;
  const std::vector<DirFile> live = {
      expected_file(program, disc.add_file(program), 1, 0),
      expected_file(system, disc.add_file(system), 1, 0),
      expected_file(large, disc.add_file(large), 2, 0),
      expected_file(empty, disc.add_file(empty), 1, 0),
      expected_file(other_user, disc.add_file(other_user), 1, 3),
  };
  // DELDIR keeps a deleted file's entries as user 0.
  const std::vector<DirFile> deleted = {expected_file(gone, disc.add_file(gone), 1, 0)};
  const ScratchDir scratch;
  const std::string image = disc.write(scratch / "disc.dsk", ImageFormat::Dsk).string();

  const struct {
    CommandHandler handler;
    std::vector<std::string> words;
    std::vector<DirFile> files;
  } cases[] = {
      {cmd_dir, {"DIR", image}, live},
      {cmd_dir, {"DIR", image, "*.TXT"}, {live[3], live[4]}},
      {cmd_dir, {"DIR", image, "NONE"}, {}},
      {cmd_deldir, {"DELDIR", image}, deleted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.size() > 2 ? c.words[0] + " " + c.words[2] : c.words[0]);
    const RecordLog log;
    EXPECT_FALSE(run_in_process(c.handler, c.words));
    EXPECT_EQ(log.all<DirFile>(), c.files);
    EXPECT_EQ(log.all<DirSummary>(), (std::vector<DirSummary>{{static_cast<std::int32_t>(c.files.size())}}));
    ASSERT_FALSE(log.records.empty());
    EXPECT_EQ(std::get<OpenedImage>(log.records.front()), (OpenedImage{image, ImageFormat::Dsk, 40, 1}));
  }
}

// An entry whose rc claims more than 128 records counts as 128, and its
// block list stops at its eight slots.
TEST(DirCommandRecords, AnOverfullEntryCountsAsFull) {
  DiscBuilder disc;
  const std::vector<std::int32_t> blocks = {1, 2, 3, 4, 5, 6, 7, 8};
  disc.set_entry(0, make_dir_entry(disc_file("BIG", "BIN", {}), 0, 0x90, blocks));
  const ScratchDir scratch;
  const std::string image = disc.write(scratch / "disc.img", ImageFormat::Raw).string();
  const RecordLog log;
  run_in_process(cmd_dir, {"DIR", image});
  const std::vector<DirFile> files = log.all<DirFile>();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extents, 1);
  EXPECT_EQ(files[0].records, 128);
  EXPECT_EQ(files[0].bytes, 16384);
  EXPECT_EQ(files[0].blocks, blocks);
}

}  // namespace
}  // namespace korlix::testing
