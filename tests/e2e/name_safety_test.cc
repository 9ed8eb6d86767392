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
#include <functional>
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

// Paths KORLIX finds itself in a folder are untrusted too: the images of
// an archive, the folders GET makes for them, and PUT's source files. Text
// shows their control characters (ESC, a line end, DEL) as '?' and bytes of
// 0x80 and above as they are (a UTF-8 name); a path as typed is echoed as
// typed; -json keeps every byte, escaped; files are written under their
// real names. "l\x1bck" is a folder korlix may not read, where it can run
// without privileges.
TEST(FoundPaths, ShowControlCharactersAsQuestionMarks) {
  if (korlix_is_windows_build()) GTEST_SKIP() << "Windows file names cannot hold control characters";
  ScratchDir scratch;
  const bool locked = unprivileged_run_missing().empty();
  const fs::path arc = scratch / "arc";
  fs::create_directories(arc);
  DiscBuilder disc;
  disc.add_file(disc_file("HELLO", "COM", numbered_bytes(100, 1)));
  // In byte order of the names, as the archive is read.
  const std::vector<std::string> images = {"d\x7f.dsk", "e\x1b[2J.dsk", "n\nl.dsk", "\xc3\xbc.dsk"};
  for (const std::string& name : images) disc.write(arc / name, ImageFormat::Dsk);
  disc.write(scratch / "disc.dsk", ImageFormat::Dsk);
  const fs::path src = scratch / "src";
  fs::create_directories(src / "sub\x1b");
  for (const char* name : {"a\x1b" "b", "n\nl", ".h\x7f", "\xc3\xa9.txt", "ok.txt"})
    write_bytes(src / name, numbered_bytes(10, 2));
  write_bytes(scratch / "t\x1b.txt", numbered_bytes(10, 3));
  fs::permissions(scratch.path(), fs::perms::all);
  if (locked) {
    fs::create_directory(arc / "l\x1b" "ck");
    fs::permissions(arc / "l\x1b" "ck", fs::perms::none);
  }
  // DIR lists, and GET gets, the one file of each image; the locked folder
  // lies between "e" and "n".
  const auto archive = [locked](const std::function<std::string(const std::string&)>& files) {
    std::string text;
    for (const std::string shown : {"d?", "e?[2J", "l?ck", "n?l", "\xc3\xbc"}) {
      if (shown == "l?ck") {
        if (locked) text += "Image: arc/l?ck\n" + halted("File", "Cannot read folder 'arc/l?ck'");
        continue;
      }
      text += "Image: arc/" + shown + ".dsk\n" + files(shown);
    }
    return text + "   " + std::to_string(locked ? 5 : 4) + " images, " + (locked ? "1" : "0") +
           " with errors.\n";
  };
  struct Case {
    std::vector<std::string> words;
    std::string output;
    int status;
  };
  const Case cases[] = {
      {{"DIR", "arc"},
       archive([](const std::string&) { return std::string(" HELLO   .COM (1k)    \n   1 file found.\n"); }),
       locked ? 2 : 0},
      {{"GET", "arc", "*.*", "out"},
       archive([](const std::string& shown) {
         return "Getting:  HELLO   .COM (out/" + shown + "/HELLO.COM)\n   Extracted 1 file.\n";
       }),
       locked ? 2 : 0},
      {{"PUT", "disc.dsk", "src", "new.dsk"},
       " + Skipping 'src/.h?': hidden file\n"
       " + Skipping 'src/sub?': not a regular file\n" +
           halted("File", "'src/a?b' has no Einstein file name: it holds the byte 0x1b") +
           "File Error -> 'src/n?l' has no Einstein file name: it holds the byte 0x0a\n"
           "File Error -> 'src/\xc3\xa9.txt' has no Einstein file name: it holds the byte 0xc3\n",
       2},
      {{"-json", "PUT", "disc.dsk", "src", "new.dsk"},
       R"({"format":"korlix/1","command":"PUT","image":{"path":"disc.dsk","layout":"dsk","tracks":40,)"
       R"("sides":1},"warnings":[],"errors":[)"
       R"({"class":"File","message":"'src/a\u001bb' has no Einstein file name: it holds the byte 0x1b"},)"
       R"({"class":"File","message":"'src/n\nl' has no Einstein file name: it holds the byte 0x0a"},)"
       R"({"class":"File","message":"'src/)" "\xc3\xa9" R"(.txt' has no Einstein file name: it holds the byte 0xc3"}],)"
       R"("skipped":[{"path":"src/.h)" "\x7f" R"(","reason":"hidden"},{"path":"src/sub\u001b","reason":"not_regular"}],)"
       R"("status":2})" "\n",
       2},
      // Typed, and echoed as typed.
      {{"PUT", "disc.dsk", "t\x1b.txt", "new.dsk"},
       halted("File", "'t\x1b.txt' has no Einstein file name: it holds the byte 0x1b"), 2},
      {{"DIR", "x\x1b.dsk"}, halted("File", "Cannot open disc image 'x\x1b.dsk'"), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.words[1]);
    const RunResult result =
        locked ? run_korlix_unprivileged(c.words, scratch.path()) : run_korlix(c.words, scratch.path());
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.errors, "");
  }
  if (locked) fs::permissions(arc / "l\x1b" "ck", fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(scratch / "new.dsk"));
  // GET writes whole records: the file's 100 bytes lead its one record.
  const Bytes hello = numbered_bytes(100, 1);
  for (const std::string& name : images) {
    const fs::path written = scratch / "out" / fs::path(name).stem() / "HELLO.COM";
    const Bytes bytes = read_bytes(written);
    ASSERT_EQ(bytes.size(), 128u) << written;
    EXPECT_TRUE(std::equal(hello.begin(), hello.end(), bytes.begin(), bytes.end() - 28)) << written;
  }
}

}  // namespace
}  // namespace korlix::testing
