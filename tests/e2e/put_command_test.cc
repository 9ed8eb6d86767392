// PUT run as the user runs it: a table of file sets put and got back, the
// exact lines of a run, what of the disc changes, and every refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "discbuilder/disc_builder.h"
#include "discbuilder/host_files.h"
#include "tests/support/run_korlix.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

const std::string DSK_LINE = " + Disc image 40 track, single sided (extended .DSK format)\n";

// The bytes GET gives back: the file, then 0x1A up to its last record.
Bytes with_record_fill(Bytes bytes) {
  bytes.resize((bytes.size() + 127) / 128 * 128, 0x1A);
  return bytes;
}

class PutCommand : public ::testing::Test {
 protected:
  ScratchDir scratch;
  RunResult run(const std::vector<std::string>& words) { return run_korlix(words, scratch.path()); }
  // A folder "in" of files F<n>.BIN of these sizes.
  void make_folder(const std::vector<std::size_t>& sizes) {
    fs::remove_all(scratch / "in");
    fs::create_directory(scratch / "in");
    for (std::size_t n = 0; n < sizes.size(); ++n) {
      write_bytes(scratch / "in" / ("f" + std::to_string(n) + ".bin"), numbered_bytes(sizes[n], static_cast<std::uint8_t>(n)));
    }
  }
};

// Every file comes back as its bytes and their fill (exactly with -text,
// the bytes holding no 0x1A), CHECK calls each OK, in both layouts.
TEST_F(PutCommand, FileSetsComeBackByteForByte) {
  const std::vector<std::vector<std::size_t>> sets = {
      {0}, {1, 127, 128, 129}, {16383, 16384, 16385}, {65536}, {94 * 2048}, std::vector<std::size_t>(64, 1)};
  for (const bool raw : {false, true}) {
    for (const std::vector<std::size_t>& sizes : sets) {
      SCOPED_TRACE(std::to_string(sizes.size()) + " files, first " + std::to_string(sizes[0]));
      make_folder(sizes);
      fs::remove(scratch / "base.dsk");
      fs::remove(scratch / "new.img");
      DiscBuilder().write(scratch / "base.dsk", ImageFormat::Dsk);
      std::vector<std::string> words = {"PUT", "base.dsk", "in", "new.img"};
      if (raw) words.insert(words.begin(), "-raw");
      const RunResult put = run(words);
      EXPECT_EQ(put.status, 0) << put.output;
      const std::string count = sizes.size() == 1 ? "   Put 1 file.\n" : "   Put " + std::to_string(sizes.size()) + " files.\n";
      EXPECT_TRUE(put.output.ends_with(count)) << put.output;
      const RunResult check = run({"CHECK", "new.img"});
      EXPECT_EQ(check.status, 0) << check.output;
      fs::remove_all(scratch / "out");
      fs::create_directory(scratch / "out");
      EXPECT_EQ(run({"GET", "new.img", "*.*", "out/"}).status, 0);
      for (std::size_t n = 0; n < sizes.size(); ++n) {
        const Bytes bytes = numbered_bytes(sizes[n], static_cast<std::uint8_t>(n));
        const fs::path got = scratch / "out" / ("F" + std::to_string(n) + ".BIN");
        if (sizes[n] == 0) continue;  // GET writes no file for an empty one
        EXPECT_EQ(read_bytes(got), with_record_fill(bytes)) << n;
      }
    }
  }
}

TEST_F(PutCommand, LinesOfARunAndWhatChanges) {
  DiscBuilder base;
  base.add_file(disc_file("OLD", "COM", numbered_bytes(3000, 9)));
  base.write(scratch / "base.dsk", ImageFormat::Dsk);
  fs::create_directory(scratch / "in");
  write_bytes(scratch / "in" / "hello.txt", Bytes{'h', 'i', '\n'});
  write_bytes(scratch / "in" / "Game.Com", numbered_bytes(2100, 3));
  fs::create_directory(scratch / "in" / "sub");
  const RunResult put = run({"PUT", "base.dsk", "in", "new.dsk"});
  EXPECT_EQ(put.output, " + Skipping 'in/sub': not a regular file\n" + DSK_LINE +
                            "Putting:  GAME    .COM (in/Game.Com)\n"
                            "Putting:  HELLO   .TXT (in/hello.txt)\n"
                            "   Put 2 files.\n");
  EXPECT_EQ(put.status, 0);
  EXPECT_EQ(run({"DIR", "new.dsk"}).output,
            " OLD     .COM (3k)     GAME    .COM (3k)    \n HELLO   .TXT (1k)    \n   3 files found.\n");
  EXPECT_EQ(run({"-text", "GET", "new.dsk", "hello.txt", "back.txt"}).status, 0);
  EXPECT_EQ(read_bytes(scratch / "back.txt"), (Bytes{'h', 'i', '\n'}));
  // Only the new files' blocks (3 to 5) and the first directory sector
  // differ from the source disc.
  DiscBuilder expected = base;
  expected.add_file(disc_file("GAME", "COM", with_record_fill(numbered_bytes(2100, 3))));
  expected.add_file(disc_file("HELLO", "TXT", with_record_fill(Bytes{'h', 'i', '\n'})));
  Bytes wanted = expected.build(ImageFormat::Dsk);
  EXPECT_EQ(read_bytes(scratch / "new.dsk"), wanted);
  EXPECT_TRUE(fs::exists(scratch / "base.dsk"));
  EXPECT_EQ(read_bytes(scratch / "base.dsk"), base.build(ImageFormat::Dsk));
}

TEST_F(PutCommand, RefusalsWriteNothing) {
  DiscBuilder base;
  base.add_file(disc_file("TAKEN", "COM", numbered_bytes(100, 1)));
  base.write(scratch / "base.dsk", ImageFormat::Dsk);
  DiscBuilder(80, 1).write(scratch / "wide.dsk", ImageFormat::Dsk);
  DiscBuilder crossed;
  crossed.add_file(disc_file("A", "COM", numbered_bytes(100, 1), {3}));
  crossed.add_file(disc_file("B", "COM", numbered_bytes(100, 2), {3}));
  crossed.write(scratch / "crossed.dsk", ImageFormat::Dsk);
  write_bytes(scratch / "ok.com", Bytes{1});
  write_bytes(scratch / ".profile", Bytes{1});
  write_bytes(scratch / "toolongname.com", Bytes{1});
  write_bytes(scratch / "a+b.com", Bytes{1});
  write_bytes(scratch / "taken.com", Bytes{1});
  write_bytes(scratch / "huge.bin", numbered_bytes(94 * 2048 + 1, 4));
  fs::create_directory(scratch / "twins");
  write_bytes(scratch / "twins" / "A.COM", Bytes{1});
  write_bytes(scratch / "twins" / "a.com", Bytes{2});
  fs::create_directory(scratch / "many");
  for (int n = 0; n < 64; ++n) write_bytes(scratch / "many" / ("f" + std::to_string(n)), Bytes{1});
  fs::create_directory(scratch / "empty");
  fs::create_directory(scratch / "empty" / "sub");
  struct Refusal {
    std::vector<std::string> words;
    std::string output;
  };
  const std::vector<Refusal> cases = {
      {{"PUT"}, halted("Syntax", "No disc image name supplied")},
      {{"PUT", "base.dsk"}, halted("Syntax", "No <source> file(s) specified")},
      {{"PUT", "base.dsk", "ok.com"}, halted("Syntax", "No new disc image name supplied")},
      {{"PUT", "base.dsk", "ok.com", "new.dsk", "x"}, halted("Syntax", "Too many parameters")},
      {{"PUT", "base.dsk", "ok.com", "ok.com"}, halted("File", "Disc image 'ok.com' already exists")},
      {{"PUT", "none.dsk", "ok.com", "new.dsk"}, halted("File", "Cannot open disc image 'none.dsk'")},
      {{"PUT", "wide.dsk", "ok.com", "new.dsk"},
       halted("File", "Disc image 'wide.dsk' is not a 40 track, single sided disc")},
      {{"PUT", "base.dsk", "none.com", "new.dsk"}, halted("File", "Cannot read 'none.com'")},
      {{"PUT", "base.dsk", ".profile", "new.dsk"}, halted("File", "'.profile' has no Einstein file name")},
      {{"PUT", "base.dsk", "toolongname.com", "new.dsk"},
       halted("File", "'toolongname.com' has no Einstein file name")},
      {{"PUT", "base.dsk", "a+b.com", "new.dsk"}, halted("File", "'a+b.com' has no Einstein file name")},
      {{"PUT", "base.dsk", "twins", "new.dsk"},
       halted("File", "'twins/a.com' gives the same Einstein name as another file")},
      {{"PUT", "base.dsk", "taken.com", "new.dsk"},
       halted("File", "'taken.com' has the name of a file already on the disc")},
      {{"PUT", "base.dsk", "huge.bin", "new.dsk"}, halted("Resource", "Not enough room on the disc for 'huge.bin'")},
      {{"PUT", "base.dsk", "many", "new.dsk"}, halted("Resource", "Not enough room on the disc for 'many/f9'")},
      {{"PUT", "base.dsk", "empty", "new.dsk"},
       " + Skipping 'empty/sub': not a regular file\n" + halted("Syntax", "No files to put in 'empty'")},
      {{"PUT", "crossed.dsk", "ok.com", "new.dsk"},
       halted("File", "Disc image 'crossed.dsk' has a damaged directory: see CHECK")},
  };
  for (const Refusal& refusal : cases) {
    SCOPED_TRACE(refusal.words.size() > 2 ? refusal.words[2] : "short");
    const RunResult refused = run(refusal.words);
    EXPECT_EQ(refused.output, refusal.output);
    EXPECT_EQ(refused.status, 2);
    EXPECT_FALSE(fs::exists(scratch / "new.dsk"));
  }
}

}  // namespace
}  // namespace korlix::testing
