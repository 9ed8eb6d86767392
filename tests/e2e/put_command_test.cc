// PUT run as the user runs it: a table of file sets put and got back, the
// exact lines of a run, what of the disc changes, and every refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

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
using Json = nlohmann::json;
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
  // Each refusal of a table: its exact output (under wine the system's
  // words after "Cannot read '...': " only there), status 2 and no new
  // image.
  void expect_refusals(const std::vector<Refusal>& cases);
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
      {"65 files", std::vector<std::size_t>(65, 1), "Not enough room in the directory for '" + in_folder("in", "f64.bin") + "'"},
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

// The reason the system gives for a missing file, as the build's platform
// words it; under wine only its presence is compared.
const std::string NO_SUCH_FILE = "No such file or directory";

// A deleted file stays whole while PUT has other room: never-used entries
// and blocks no deleted entry names go first. Where only a deleted file's
// room is left, PUT takes it, names the file once and still succeeds.
TEST_F(PutCommand, DeletedFilesStayWholeWhileOtherRoomIsLeft) {
  DiscFile old_file = disc_file("OLD", "TXT", numbered_bytes(3072, 7));
  old_file.deleted = true;
  DiscBuilder roomy;
  roomy.add_file(disc_file("LIVE", "COM", numbered_bytes(3000, 1)));
  roomy.add_file(old_file);
  roomy.write(scratch / "roomy.dsk", ImageFormat::Dsk);
  DiscBuilder tight = roomy;
  tight.add_file(disc_file("FILL", "BIN", numbered_bytes(90 * 2048, 2)));
  tight.write(scratch / "tight.dsk", ImageFormat::Dsk);
  write_bytes(scratch / "new.bin", numbered_bytes(3000, 3));
  struct {
    std::string image;
    std::string over;  // the lines of files written over
    std::string json_over;
  } cases[] = {
      {"roomy.dsk", "", ""},
      {"tight.dsk", " + Writing over the deleted file  OLD     .TXT\n",
       R"("overwritten":[{"name":"OLD","ext":"TXT","name_hex":"004f4c442020202020545854"}],)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    fs::remove(scratch / "out.dsk");
    const std::string deldir = run({"DELDIR", c.image}).output;
    const RunResult put = run({"PUT", c.image, "new.bin", "out.dsk"});
    EXPECT_EQ(put.output, NEW_DSK_LINE + c.over + "Putting:  NEW     .BIN (new.bin)\n   Put 1 file.\n");
    EXPECT_EQ(put.status, 0);
    fs::remove_all(scratch / "back");
    fs::create_directory(scratch / "back");
    const RunResult back = run({"DELGET", "out.dsk", "*.*", "back"});
    if (c.over.empty()) {
      EXPECT_EQ(run({"DELDIR", "out.dsk"}).output, deldir);
      EXPECT_EQ(back.status, 0);
      EXPECT_EQ(read_bytes(scratch / "back" / "OLD.TXT"), numbered_bytes(3072, 7));
    } else {
      // The new file took the deleted file's first block.
      EXPECT_EQ(back.status, 2);
    }
    fs::remove(scratch / "out.dsk");
    const std::string json = run({"-json", "PUT", c.image, "new.bin", "out.dsk"}).output;
    EXPECT_EQ(json.find(R"("overwritten")") != std::string::npos, !c.over.empty()) << json;
    if (!c.over.empty()) {
      EXPECT_NE(json.find(c.json_over), std::string::npos) << json;
    }
  }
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
  write_bytes(scratch / "taken.com", Bytes{1});
  write_bytes(scratch / "huge.bin", numbered_bytes(94 * 2048 + 1, 4));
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
      {{"PUT", "crossed.dsk", "ok.com", "new.dsk"},
       halted("File", "Disc image 'crossed.dsk' has a damaged directory: see CHECK")},
      {{"PUT", "base.dsk", "none.com", "new.dsk"}, halted("File", "Cannot read 'none.com': " + NO_SUCH_FILE)},
      {{"PUT", "base.dsk", "taken.com", "new.dsk"},
       halted("File", "'taken.com' has the name of a file already on the disc")},
      {{"PUT", "base.dsk", "huge.bin", "new.dsk"}, halted("Resource", "Not enough room on the disc for 'huge.bin'")},
      {{"PUT", "base.dsk", "empty", "new.dsk"},
       " + Skipping '" + in_folder("empty", "sub") + "': not a regular file\n" +
           halted("Syntax", "No files to put in 'empty'")},
  };
  // Under wine a dangling link of the Linux file system is no file at all
  // (Windows' own links are files), so that case is the POSIX build's.
  if (!korlix_is_windows_build()) {
    cases.push_back({{"PUT", "base.dsk", "ok.com", "dangling"}, halted("File", "Disc image 'dangling' already exists")});
  }
  expect_refusals(cases);
}

void PutCommand::expect_refusals(const std::vector<Refusal>& cases) {
  for (const Refusal& refusal : cases) {
    SCOPED_TRACE(refusal.words.size() > 2 ? refusal.words[1] + " " + refusal.words[2] : "short");
    const RunResult refused = run(refusal.words);
    const std::size_t reason = refusal.output.find("': ", refusal.output.find("Cannot read '"));
    if (korlix_is_windows_build() && refusal.output.find("Cannot read '") != std::string::npos &&
        refusal.output.find("not a regular file or folder") == std::string::npos) {
      // The system's own words differ from platform to platform.
      EXPECT_EQ(refused.output.substr(0, reason + 3), refusal.output.substr(0, reason + 3));
      EXPECT_GT(refused.output.size(), reason + 4);
    } else {
      EXPECT_EQ(refused.output, refusal.output);
    }
    EXPECT_EQ(refused.status, 2);
    EXPECT_FALSE(fs::exists(scratch / "new.dsk"));
  }
}

// The refusals come in their order: each case holds two faults, and the one
// that comes first is told alone.
TEST_F(PutCommand, RefusalsComeInTheirOrder) {
  DiscBuilder(80, 1).write(scratch / "wide.dsk", ImageFormat::Dsk);
  // A damaged directory on a disc with no room left: the damage is told,
  // not the room that damaged entries seem to take.
  DiscBuilder crossed;
  crossed.add_file(disc_file("A", "COM", numbered_bytes(100, 1), {3}));
  crossed.add_file(disc_file("B", "COM", numbered_bytes(100, 2), {3}));
  crossed.add_file(disc_file("FILL", "BIN", numbered_bytes(90 * 2048, 3)));
  crossed.write(scratch / "crossed.dsk", ImageFormat::Dsk);
  DiscBuilder().write(scratch / "blank.dsk", ImageFormat::Dsk);
  write_bytes(scratch / "ok.com", Bytes{1});
  fs::create_directory(scratch / "names");
  write_bytes(scratch / "names" / "a+b.com", Bytes{1});
  write_bytes(scratch / "names" / "huge.bin", numbered_bytes(94 * 2048 + 1, 4));
  const std::vector<Refusal> cases = {
      {{"PUT", "wide.dsk", "none.com", "new.dsk"},
       halted("File", "Disc image 'wide.dsk' is not a 40 track, single sided disc")},
      {{"PUT", "crossed.dsk", "ok.com", "new.dsk"},
       halted("File", "Disc image 'crossed.dsk' has a damaged directory: see CHECK")},
      {{"PUT", "crossed.dsk", "none.com", "new.dsk"},
       halted("File", "Disc image 'crossed.dsk' has a damaged directory: see CHECK")},
      {{"PUT", "blank.dsk", "names", "new.dsk"},
       halted("File", "'" + in_folder("names", "a+b.com") + "' has no Einstein file name: it holds the character '+'")},
  };
  expect_refusals(cases);
}

// The directory's room and the data area's are told apart; when both run
// out, the directory's is told.
TEST_F(PutCommand, RoomInTheDirectoryIsNotRoomOnTheDisc) {
  DiscBuilder one;
  one.add_file(disc_file("TAKEN", "COM", numbered_bytes(100, 1)));
  one.write(scratch / "one.dsk", ImageFormat::Dsk);
  // 60 entries and 60 blocks taken: four entries and 34 blocks are left.
  DiscBuilder sixty;
  for (int n = 0; n < 60; ++n) sixty.add_file(disc_file("F" + std::to_string(n), "", numbered_bytes(100, 1)));
  sixty.write(scratch / "sixty.dsk", ImageFormat::Dsk);
  fs::create_directory(scratch / "many");
  for (int n = 0; n < 64; ++n) write_bytes(scratch / "many" / ("f" + std::to_string(n)), Bytes{1});
  write_bytes(scratch / "huge.bin", numbered_bytes(94 * 2048 + 1, 4));
  DiscBuilder full;
  full.add_file(disc_file("FILL", "BIN", numbered_bytes(80 * 2048, 2)));
  full.write(scratch / "full.dsk", ImageFormat::Dsk);
  write_bytes(scratch / "big.bin", numbered_bytes(20 * 2048, 5));
  const std::vector<Refusal> cases = {
      // 63 entries left for 64 files, with blocks to spare.
      {{"PUT", "one.dsk", "many", "new.dsk"},
       halted("Resource", "Not enough room in the directory for '" + in_folder("many", "f9") + "'")},
      // Three entries of 59 are enough for 20 blocks, but 14 are left.
      {{"PUT", "full.dsk", "big.bin", "new.dsk"}, halted("Resource", "Not enough room on the disc for 'big.bin'")},
      // Twelve entries and 95 blocks wanted: neither is there.
      {{"PUT", "sixty.dsk", "huge.bin", "new.dsk"},
       halted("Resource", "Not enough room in the directory for 'huge.bin'")},
  };
  expect_refusals(cases);
}

// Every name PUT cannot use is told, in byte order, under one halt, and
// says why; nothing is written.
TEST_F(PutCommand, NamesSayWhyAndAllAreTold) {
  DiscBuilder base;
  base.add_file(disc_file("TAKEN", "COM", numbered_bytes(100, 1)));
  base.write(scratch / "base.dsk", ImageFormat::Dsk);
  const struct {
    std::string pc_name;
    std::string reason;
  } reasons[] = {
      {"a+b.com", "it holds the character '+'"},
      {"a b.com", "it holds the character ' '"},
      {"v1.2.txt", "it holds the character '.'"},
      // A printable character is told before any other byte.
      {"\x01x+.com", "it holds the character '+'"},
      {"\xc3\xa9t\xc3\xa9.txt", "it holds the byte 0xc3"},
      {".txt", "its name is empty"},
      {"toolongname.com", "its name has more than 8 characters"},
      {"readme.text", "its extension has more than 3 characters"},
  };
  std::vector<Refusal> cases;
  fs::create_directory(scratch / "all");
  std::string all_lines;
  for (const auto& c : reasons) {
    // Under wine a byte that is not UTF-8 is no name the file system takes.
    if (korlix_is_windows_build() && c.pc_name[0] == '\x01') continue;
    write_bytes(scratch / c.pc_name, Bytes{1});
    write_bytes(scratch / "all" / c.pc_name, Bytes{1});
    cases.push_back({{"PUT", "base.dsk", c.pc_name, "new.dsk"},
                     halted("File", "'" + c.pc_name + "' has no Einstein file name: " + c.reason)});
  }
  write_bytes(scratch / "all" / "A.COM", Bytes{1});
  write_bytes(scratch / "all" / "a.com", Bytes{2});
  write_bytes(scratch / "all" / "Taken.com", Bytes{2});
  write_bytes(scratch / "all" / "good.com", Bytes{2});
  write_bytes(scratch / "all" / ".hidden", Bytes{2});
  // What the folder holds, in byte order: each bad name on its line.
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(scratch / "all")) names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  // A name beginning with '.' is a hidden file, passed over.
  std::string lines;
  Json hidden = Json::array();
  for (const std::string& name : names) {
    if (name[0] != '.') continue;
    lines += " + Skipping '" + in_folder("all", name) + "': hidden file\n";
    hidden.push_back({{"path", in_folder("all", name)}, {"reason", "hidden"}});
  }
  lines += "*** KORLIX HALTED ***\n";
  for (const std::string& name : names) {
    if (name[0] == '.') continue;
    std::string why;
    for (const auto& c : reasons) {
      if (c.pc_name == name) why = "has no Einstein file name: " + c.reason;
    }
    if (name == "a.com") why = "gives the same Einstein name as '" + in_folder("all", "A.COM") + "'";
    if (name == "Taken.com") why = "has the name of a file already on the disc";
    // A path found in the folder shows its control characters as '?'.
    std::string shown = in_folder("all", name);
    std::replace(shown.begin(), shown.end(), '\x01', '?');
    if (!why.empty()) lines += "File Error -> '" + shown + "' " + why + "\n";
  }
  cases.push_back({{"PUT", "base.dsk", "all", "new.dsk"}, lines});
  expect_refusals(cases);
  // -json: one error each, in the same order, and the hidden file passed
  // over with its reason.
  const Json json = Json::parse(run({"-json", "PUT", "base.dsk", "all", "new.dsk"}).output);
  EXPECT_EQ(json["skipped"], hidden);
  std::string told = "*** KORLIX HALTED ***\n";
  for (const Json& error : json["errors"]) told += "File Error -> " + error["message"].get<std::string>() + "\n";
  // The JSON keeps the control byte that text shows as '?'.
  std::replace(told.begin(), told.end(), '\x01', '?');
  EXPECT_EQ(told, lines.substr(lines.find("*** KORLIX HALTED")));
  EXPECT_EQ(json["status"], 2);
}

// Hidden files and subfolders are passed over, each with its reason, and
// the rest is put.
TEST_F(PutCommand, HiddenFilesArePassedOver) {
  DiscBuilder().write(scratch / "blank.dsk", ImageFormat::Dsk);
  fs::create_directory(scratch / "in");
  fs::create_directory(scratch / "in" / "sub");
  write_bytes(scratch / "in" / ".DS_Store", Bytes{1});
  write_bytes(scratch / "in" / "go.com", Bytes{2});
  const RunResult put = run({"PUT", "blank.dsk", "in", "new.dsk"});
  EXPECT_EQ(put.output, " + Skipping '" + in_folder("in", ".DS_Store") + "': hidden file\n" + " + Skipping '" +
                            in_folder("in", "sub") + "': not a regular file\n" + NEW_DSK_LINE +
                            "Putting:  GO      .COM (" + in_folder("in", "go.com") + ")\n   Put 1 file.\n");
  EXPECT_EQ(put.status, 0);
  const Json json = Json::parse(run({"-json", "PUT", "blank.dsk", "in", "new2.dsk"}).output);
  EXPECT_EQ(json["skipped"], (Json::array({{{"path", in_folder("in", ".DS_Store")}, {"reason", "hidden"}},
                                           {{"path", in_folder("in", "sub")}, {"reason", "not_regular"}}})));
}

// "Cannot read" says why: the system's words where a call failed, else
// in PUT's own.
TEST_F(PutCommand, CannotReadSaysWhy) {
  DiscBuilder().write(scratch / "blank.dsk", ImageFormat::Dsk);
  std::vector<Refusal> cases = {
      {{"PUT", "blank.dsk", "none.com", "new.dsk"}, halted("File", "Cannot read 'none.com': " + NO_SUCH_FILE)},
  };
  if (!korlix_is_windows_build()) {
    ASSERT_EQ(mkfifo((scratch / "pipe").c_str(), 0600), 0);
    cases.push_back({{"PUT", "blank.dsk", "pipe", "new.dsk"},
                     halted("File", "Cannot read 'pipe': not a regular file or folder")});
    cases.push_back({{"PUT", "blank.dsk", "/dev/null", "new.dsk"},
                     halted("File", "Cannot read '/dev/null': not a regular file or folder")});
    // Root reads whatever the permission bits say.
    if (geteuid() != 0) {
      write_bytes(scratch / "locked.com", Bytes{1});
      fs::permissions(scratch / "locked.com", fs::perms::none);
      cases.push_back({{"PUT", "blank.dsk", "locked.com", "new.dsk"},
                       halted("File", "Cannot read 'locked.com': Permission denied")});
      fs::create_directory(scratch / "shut");
      fs::permissions(scratch / "shut", fs::perms::none);
      cases.push_back({{"PUT", "blank.dsk", "shut", "new.dsk"},
                       halted("File", "Cannot read 'shut': Permission denied")});
    }
  }
  expect_refusals(cases);
}

// A file is read to its end, not for the size the system reports; one
// that holds more than the data area is refused as too big for the disc.
TEST_F(PutCommand, ReadsEachFileToItsEnd) {
  DiscBuilder().write(scratch / "blank.dsk", ImageFormat::Dsk);
  if (!korlix_is_windows_build() && fs::exists("/proc/version")) {
    const RunResult put = run({"PUT", "blank.dsk", "/proc/version", "version.dsk"});
    EXPECT_EQ(put.output, NEW_DSK_LINE + "Putting:  VERSION .    (/proc/version)\n   Put 1 file.\n");
    ASSERT_EQ(run({"-text", "GET", "version.dsk", "version", "back"}).status, 0);
    const Bytes back = read_bytes(scratch / "back");
    EXPECT_GT(back.size(), 0u);
    EXPECT_EQ(std::string(back.begin(), back.end()).rfind("Linux version", 0), 0u);
  }
  // The data area's length exactly, and one byte more.
  write_bytes(scratch / "whole.bin", numbered_bytes(94 * 2048, 6));
  write_bytes(scratch / "over.bin", numbered_bytes(94 * 2048 + 1, 6));
  EXPECT_EQ(run({"PUT", "blank.dsk", "whole.bin", "whole.dsk"}).status, 0);
  expect_refusals({{{"PUT", "blank.dsk", "over.bin", "new.dsk"},
                           halted("Resource", "Not enough room on the disc for 'over.bin'")}});
}

}  // namespace
}  // namespace korlix::testing
