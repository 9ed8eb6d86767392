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
#include "tests/support/cpm_disc.h"
#include "tests/support/einstein_facts.h"
#include "tests/support/korlix_output.h"
#include "tests/support/run_korlix.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// A PC path in a folder as PUT prints it: joined by the build's separator.
std::string in_folder(const std::string& folder, const std::string& name) {
  return folder + (korlix_is_windows_build() ? "\\" : "/") + name;
}

// The bytes GET gives back: the file, then 0x1A up to its last record.
Bytes with_record_fill(Bytes bytes) {
  bytes.resize((bytes.size() + 127) / 128 * 128, 0x1A);
  return bytes;
}

struct Refusal {
  std::vector<std::string> words;
  std::string output;
};

class PutCommand : public ::testing::Test {
 protected:
  ScratchDir scratch;
  RunResult run(const std::vector<std::string>& words) { return run_korlix(words, scratch.path()); }
};

// Bytes of a file put and got back, holding no 0x1A: -text GET stops at the
// first one, so these come back exactly.
Bytes text_free_bytes(std::size_t count, std::uint8_t seed) {
  Bytes bytes = numbered_bytes(count, seed);
  std::replace(bytes.begin(), bytes.end(), std::uint8_t{0x1A}, std::uint8_t{0x1B});
  return bytes;
}

// "f00.bin", "f01.bin", ...: byte order is the order they are put in.
std::string set_file_name(std::size_t number) {
  return (number < 10 ? "f0" : "f") + std::to_string(number) + ".bin";
}

// A set of files to put onto a blank disc, and the report when they do not
// fit (empty: they do).
struct FileSet {
  std::string label;
  std::vector<std::size_t> sizes;
  std::string refusal;
};

const std::vector<FileSet>& file_sets() {
  static const std::vector<FileSet> sets = {
      {"empty", {0}, ""},
      {"record edges", {1, 127, 128, 129}, ""},
      {"extent edges", {16383, 16384, 16385}, ""},
      {"64 KiB", {65536}, ""},
      {"the whole disc", {94 * 2048}, ""},
      {"one block too many", {94 * 2048 + 1}, "Not enough room on the disc for '" + in_folder("in", "f00.bin") + "'"},
      {"64 files", std::vector<std::size_t>(64, 1), ""},
      {"65 files", std::vector<std::size_t>(65, 1), "Not enough room on the disc for '" + in_folder("in", "f64.bin") + "'"},
  };
  return sets;
}

// The files as a blank disc holds them once they are put: in the order of
// their names, entries and blocks taken lowest first from block 1.
std::vector<CpmFile> files_put(const std::vector<std::size_t>& sizes) {
  std::vector<CpmFile> files;
  std::int32_t next_block = 1;
  for (std::size_t number = 0; number < sizes.size(); ++number) {
    CpmFile file;
    file.name = upper_case(set_file_name(number));
    file.display = file.name.substr(0, 3) + "     " + file.name.substr(3);
    file.bytes = padded_to_records(static_cast<std::int32_t>(sizes[number]));
    for (std::size_t offset = 0; offset < sizes[number]; offset += 2048) file.blocks.push_back(next_block++);
    files.push_back(file);
  }
  return files;
}

std::string put_line(std::size_t count) {
  return count == 1 ? "   Put 1 file.\n" : "   Put " + std::to_string(count) + " files.\n";
}

std::string checked_line(std::size_t count) {
  return count == 1 ? "   1 file checked, 0 damaged.\n" : "   " + std::to_string(count) + " files checked, 0 damaged.\n";
}

// Every file set in both layouts: PUT prints a line per file; GET gives
// each file back as its bytes and the fill of its last record, -text GET
// exactly; DIR lists each with its size, CHECK calls each OK, MAP shows
// its blocks. A set that does not fit is refused and leaves no file.
TEST_F(PutCommand, FileSetsComeBackByteForByte) {
  DiscBuilder().write(scratch / "base.dsk", ImageFormat::Dsk);
  for (const bool raw : {false, true}) {
    for (const FileSet& set : file_sets()) {
      SCOPED_TRACE(set.label + (raw ? " RAW" : " DSK"));
      fs::remove_all(scratch / "in");
      fs::create_directory(scratch / "in");
      for (std::size_t n = 0; n < set.sizes.size(); ++n) {
        write_bytes(scratch / "in" / set_file_name(n), text_free_bytes(set.sizes[n], static_cast<std::uint8_t>(n)));
      }
      const std::string image = raw ? "new.img" : "new.dsk";
      fs::remove(scratch / image);
      std::vector<std::string> words = {"PUT", "base.dsk", "in", image};
      if (raw) words.insert(words.begin(), "-raw");
      const RunResult put = run(words);
      if (!set.refusal.empty()) {
        EXPECT_EQ(put.output, halted("Resource", set.refusal));
        EXPECT_EQ(put.status, 2);
        EXPECT_FALSE(fs::exists(scratch / image));
        continue;
      }
      const std::vector<CpmFile> files = files_put(set.sizes);
      std::string lines = raw ? NEW_RAW_LINE : NEW_DSK_LINE;
      std::string check = lines;
      std::vector<ListedFile> listing;
      for (std::size_t n = 0; n < files.size(); ++n) {
        lines += "Putting:  " + files[n].display + " (" + in_folder("in", set_file_name(n)) + ")\n";
        check += sound_file_line(files[n]);
        listing.push_back({false, files[n].name, files[n].bytes});
      }
      EXPECT_EQ(put.output, lines + put_line(files.size()));
      EXPECT_EQ(put.status, 0);
      EXPECT_EQ(listed_files((scratch / image).string(), false), listing);
      EXPECT_EQ(run({"CHECK", image}).output, check + checked_line(files.size()));
      EXPECT_EQ(block_owners((scratch / image).string()), expected_owners(files, 95));
      for (const bool text : {false, true}) {
        fs::remove_all(scratch / "out");
        fs::create_directory(scratch / "out");
        std::vector<std::string> get = {"GET", image, "*.*", "out"};
        if (text) get.insert(get.begin(), "-text");
        EXPECT_EQ(run(get).status, 0);
        for (std::size_t n = 0; n < files.size(); ++n) {
          const fs::path got = scratch / "out" / files[n].name;
          // A file without records comes back as an empty PC file.
          if (set.sizes[n] == 0) {
            EXPECT_EQ(read_bytes(got), Bytes{}) << files[n].name;
            continue;
          }
          const Bytes bytes = text_free_bytes(set.sizes[n], static_cast<std::uint8_t>(n));
          EXPECT_EQ(read_bytes(got), text ? bytes : with_record_fill(bytes)) << files[n].name;
        }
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
  EXPECT_EQ(put.output, " + Skipping '" + in_folder("in", "sub") + "': not a regular file\n" + NEW_DSK_LINE +
                            "Putting:  GAME    .COM (" + in_folder("in", "Game.Com") + ")\n" +
                            "Putting:  HELLO   .TXT (" + in_folder("in", "hello.txt") + ")\n" +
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
  fs::create_symlink("nowhere", scratch / "dangling");
  std::vector<Refusal> cases = {
      {{"PUT"}, halted("Syntax", "No disc image name supplied")},
      {{"PUT", "base.dsk"}, halted("Syntax", "No <source> file(s) specified")},
      {{"PUT", "base.dsk", "ok.com"}, halted("Syntax", "No new disc image name supplied")},
      {{"PUT", "base.dsk", "ok.com", "new.dsk", "x"}, halted("Syntax", "Too many parameters")},
      {{"PUT", "base.dsk", "ok.com", "ok.com"}, halted("File", "Disc image 'ok.com' already exists")},
      {{"PUT", "base.dsk", "ok.com", "empty"}, halted("File", "Disc image 'empty' already exists")},
      {{"PUT", "none.dsk", "ok.com", "new.dsk"}, halted("File", "Cannot open disc image 'none.dsk'")},
      {{"PUT", "wide.dsk", "ok.com", "new.dsk"},
       halted("File", "Disc image 'wide.dsk' is not a 40 track, single sided disc")},
      {{"PUT", "base.dsk", "none.com", "new.dsk"}, halted("File", "Cannot read 'none.com'")},
      {{"PUT", "base.dsk", ".profile", "new.dsk"}, halted("File", "'.profile' has no Einstein file name")},
      {{"PUT", "base.dsk", "toolongname.com", "new.dsk"},
       halted("File", "'toolongname.com' has no Einstein file name")},
      {{"PUT", "base.dsk", "a+b.com", "new.dsk"}, halted("File", "'a+b.com' has no Einstein file name")},
      {{"PUT", "base.dsk", "twins", "new.dsk"},
       halted("File", "'" + in_folder("twins", "a.com") + "' gives the same Einstein name as another file")},
      {{"PUT", "base.dsk", "taken.com", "new.dsk"},
       halted("File", "'taken.com' has the name of a file already on the disc")},
      {{"PUT", "base.dsk", "huge.bin", "new.dsk"}, halted("Resource", "Not enough room on the disc for 'huge.bin'")},
      {{"PUT", "base.dsk", "many", "new.dsk"}, halted("Resource", "Not enough room on the disc for '" + in_folder("many", "f9") + "'")},
      {{"PUT", "base.dsk", "empty", "new.dsk"},
       " + Skipping '" + in_folder("empty", "sub") + "': not a regular file\n" +
           halted("Syntax", "No files to put in 'empty'")},
      {{"PUT", "crossed.dsk", "ok.com", "new.dsk"},
       halted("File", "Disc image 'crossed.dsk' has a damaged directory: see CHECK")},
  };
  // Under wine a dangling link of the Linux file system is no file at all
  // (Windows' own links are files), so that case is the POSIX build's.
  if (!korlix_is_windows_build()) {
    cases.push_back({{"PUT", "base.dsk", "ok.com", "dangling"}, halted("File", "Disc image 'dangling' already exists")});
  }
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
