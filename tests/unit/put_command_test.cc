// PUT in process: each file it puts, with the name, blocks and entries it
// was given, and the entries of the folder it passes over, read as records.
// What PUT prints of them is tested end to end.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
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

RecordName user_0_name(const std::string& eleven) {
  RecordName name{};
  for (std::size_t i = 0; i < eleven.size(); ++i) name[1 + i] = static_cast<std::uint8_t>(eleven[i]);
  return name;
}

// The kinds of the records, in the order they came; the reader's image
// aside.
std::vector<std::size_t> kinds(const RecordLog& log) {
  std::vector<std::size_t> found;
  for (const AnyRecord& record : log.records) {
    if (!std::holds_alternative<OpenedImage>(record)) found.push_back(record.index());
  }
  return found;
}

template <class Record>
std::size_t kind() {
  return AnyRecord(Record{}).index();
}

// A folder of a short file, an empty one and one of two extents, and a
// subfolder, put onto a disc that holds one file already.
TEST(PutCommandRecords, EachFileWithItsBlocksAndEntries) {
  const ScratchDir scratch;
  DiscBuilder disc;
  const std::vector<std::int32_t> taken = disc.add_file(disc_file("GAME", "COM", numbered_bytes(5000, 1)));
  const std::string image = disc.write(scratch / "disc.dsk", ImageFormat::Dsk).string();
  const std::filesystem::path folder = scratch / "in";
  std::filesystem::create_directory(folder);
  std::filesystem::create_directory(folder / "sub");
  write_bytes(folder / "a.txt", numbered_bytes(130, 2));
  write_bytes(folder / "b", {});
  write_bytes(folder / "big.dat", numbered_bytes(20000, 3));
  const std::int32_t first = taken.back() + 1;
  std::vector<std::int32_t> big_blocks;
  // 20000 bytes fill ten blocks of 2 KiB.
  for (std::int32_t block = first + 1; block < first + 11; ++block) big_blocks.push_back(block);
  const std::vector<FilePut> put = {
      {user_0_name("A       TXT"), (folder / "a.txt").string(), 130, 2, {first}, {1}},
      {user_0_name("B          "), (folder / "b").string(), 0, 0, {}, {2}},
      {user_0_name("BIG     DAT"), (folder / "big.dat").string(), 20000, 157, big_blocks, {3, 4}},
  };

  const RecordLog log;
  EXPECT_FALSE(run_in_process(cmd_put, {"PUT", image, folder.string(), (scratch / "new.dsk").string()}));
  EXPECT_EQ(log.all<PutSkipped>(), (std::vector<PutSkipped>{{(folder / "sub").string()}}));
  EXPECT_EQ(log.all<FilePut>(), put);
  EXPECT_EQ(log.all<PutSummary>(), (std::vector<PutSummary>{{3}}));
  // The folder is read before the image is made; the files are told after
  // its geometry line, the count once it is written and named.
  EXPECT_EQ(kinds(log), (std::vector<std::size_t>{kind<PutSkipped>(), kind<CreatedImage>(), kind<FilePut>(),
                                                  kind<FilePut>(), kind<FilePut>(), kind<PutSummary>(), kind<ImageMade>()}));
}

// A refusal tells no file and no count: nothing was put.
TEST(PutCommandRecords, ARefusalPutsNothing) {
  const ScratchDir scratch;
  DiscBuilder disc;
  disc.add_file(disc_file("GAME", "COM", numbered_bytes(100, 1)));
  const std::string image = disc.write(scratch / "disc.dsk", ImageFormat::Dsk).string();
  write_bytes(scratch / "game.com", numbered_bytes(10, 2));
  const std::string source = (scratch / "game.com").string();

  const RecordLog log;
  EXPECT_TRUE(run_in_process(cmd_put, {"PUT", image, source, (scratch / "new.dsk").string()}));
  EXPECT_EQ(kinds(log), (std::vector<std::size_t>{kind<ErrorReport>()}));
  EXPECT_EQ(log.all<ErrorReport>(),
            (std::vector<ErrorReport>{
                {ErrorClass::File, "'" + source + "' has the name of a file already on the disc"}}));
}

}  // namespace
}  // namespace korlix::testing
