// A directory entry's name is disc bytes, and GET and DELGET make PC file
// names from it. Whatever those bytes are (path separators, dots that name
// the folder or its parent, control bytes, bytes with bit 7 set), nothing may
// be written anywhere but as a plain file straight inside the destination.
// The whole folder tree around the destination is compared before and after.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "discbuilder/disc_builder.h"
#include "discbuilder/host_files.h"
#include "tests/support/run_korlix.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t DELETED_USER = 0xE5;

struct HostileName {
  std::string name;       // the 8 name bytes
  std::string extension;  // the 3 extension bytes
};

// Entries whose names try to climb out of the destination, to name a
// folder or to hide. 0xAE and 0xAF are '.' and '/' with bit 7 set, which
// the PC name drops. Each is written, under a name of its own.
const std::vector<HostileName>& hostile_names() {
  static const std::vector<HostileName> names = {
      {"../../ET", "C/P"},
      {"/ETC/PAS", "SWD"},
      {"..      ", "   "},  // "..." without its first '.': "_.."
      {".       ", "   "},  // ".." without its first '.': "_."
      {"        ", ".  "},  // a blank name is "_": "_.."
      {"        ", "   "},  // "_."
      {"\xAE       ", "   "},
      {"\xAE\xAE\xAF\xAE\xAE\xAF" "AB", "\xAE\xAE\xAF"},
      {"..\\..\\X ", "   "},  // a backslash separates paths on some systems
      {std::string("\x00\x01\x1F\x7F\x80\x9F\xFF\x8A", 8), "\x0A\x0D\x09"},
      {"A\xA0" "B\x1B[2J ", "C\xA0 "},
      {"*?<>|:\"'", ":\\$"},
  };
  return names;
}

// 128 bytes that tell which entry they belong to.
Bytes tagged_record(const std::string& tag) {
  Bytes record(128, 'x');
  std::copy(tag.begin(), tag.end(), record.begin());
  return record;
}

std::string entry_tag(bool deleted, std::size_t index) {
  return (deleted ? "GONE-" : "LIVE-") + std::to_string(index) + ";";
}

// Every hostile name twice: as a live file of one record and as a deleted
// one, each record in its own block and tagged.
DiscBuilder hostile_disc() {
  DiscBuilder disc;
  const auto& names = hostile_names();
  std::int32_t slot = 0;
  for (const bool deleted : {false, true}) {
    for (std::size_t i = 0; i < names.size(); ++i, ++slot) {
      std::array<std::uint8_t, 32> entry{};
      entry[0] = deleted ? DELETED_USER : 0;
      std::copy(names[i].name.begin(), names[i].name.end(), entry.begin() + 1);
      std::copy(names[i].extension.begin(), names[i].extension.end(), entry.begin() + 9);
      entry[15] = 1;  // one record
      entry[16] = static_cast<std::uint8_t>(slot + 1);
      disc.set_entry(slot, entry);
      disc.write_block(slot + 1, tagged_record(entry_tag(deleted, i)));
    }
  }
  return disc;
}

// Every path under root (relative), with whether it is a folder; the
// contents of `skip` are left out.
std::map<std::string, bool> tree(const fs::path& root, const fs::path& skip) {
  std::map<std::string, bool> paths;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path().parent_path() == skip) continue;
    paths[fs::relative(it->path(), root).string()] = it->is_directory();
  }
  return paths;
}

// The tags of the files in `folder`; each must be a plain file holding one
// entry's record.
std::set<std::string> tags_in(const fs::path& folder) {
  std::set<std::string> tags;
  for (const auto& item : fs::directory_iterator(folder)) {
    EXPECT_TRUE(item.is_regular_file() && !item.is_symlink()) << item.path();
    const Bytes bytes = read_bytes(item.path());
    const std::string text(bytes.begin(), bytes.end());
    tags.insert(text.substr(0, text.find(';') + 1));
  }
  return tags;
}

std::set<std::string> all_tags(bool deleted) {
  std::set<std::string> tags;
  for (std::size_t i = 0; i < hostile_names().size(); ++i) tags.insert(entry_tag(deleted, i));
  return tags;
}

// The destination lies three folders down, so a ".." that got through
// would show in the tree; the image lies beside the top folder.
class NameSafety : public ::testing::Test {
 protected:
  ScratchDir scratch;
  fs::path image;
  fs::path destination;
  void SetUp() override {
    image = hostile_disc().write(scratch / "disc.dsk", ImageFormat::Dsk);
    destination = scratch / "a" / "b" / "out";
    fs::create_directories(destination);
  }
};

TEST_F(NameSafety, GetAndDelgetWriteOnlyPlainFilesInsideTheDestination) {
  if (korlix_is_windows_build())
    GTEST_SKIP() << "expects names that end in dots (\"_.\", \"_..\") to be written as they are; Windows "
                    "drops trailing dots";
  struct Case {
    const char* command;
    bool deleted;
    bool destination_word;  // given as a word, or the current folder
  };
  const Case cases[] = {
      {"GET", false, true}, {"GET", false, false}, {"DELGET", true, true}, {"DELGET", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + (c.destination_word ? " into a folder" : " into the current folder"));
    const auto before = tree(scratch.path(), destination);
    std::vector<std::string> words = {c.command, image.string(), "*.*"};
    if (c.destination_word) words.push_back(destination.string());
    const RunResult result = run_korlix(words, c.destination_word ? scratch.path() : destination);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(tree(scratch.path(), destination), before);
    EXPECT_EQ(tags_in(destination), all_tags(c.deleted));
    fs::remove_all(destination);
    fs::create_directory(destination);
  }
}

// The name of a destination that is not a folder comes from the user and
// not from the disc: it is taken as given for the one file that matches,
// and for many nothing is written at all.
TEST_F(NameSafety, NamedDestinationFileIsTheOnlyFileWritten) {
  const auto before = tree(scratch.path(), destination);
  const std::string one_file = (destination / "one.bin").string();
  const RunResult many = run_korlix({"GET", image.string(), "*.*", one_file});
  EXPECT_EQ(many.output, halted("Syntax", "Destination '" + one_file + "' names one file, but more than one file matches"));
  EXPECT_EQ(many.status, 2);
  EXPECT_TRUE(fs::is_empty(destination));
  // Only "A\xA0B\x1B[2J .C\xA0 " matches.
  const RunResult one = run_korlix({"GET", image.string(), "a?b*.c*", one_file});
  EXPECT_EQ(one.status, 0) << one.output;
  EXPECT_EQ(tree(scratch.path(), destination), before);
  const std::vector<fs::path> written(fs::directory_iterator(destination), fs::directory_iterator{});
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].filename(), "one.bin");
  EXPECT_EQ(tags_in(destination), std::set<std::string>{entry_tag(false, 10)});
}

}  // namespace
}  // namespace korlix::testing
