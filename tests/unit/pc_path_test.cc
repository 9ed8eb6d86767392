// Where GET and DELGET write: PC names from entries, the destination word
// in all its spellings, and one path per file in a run.
#include "destination/pc_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "discbuilder/disc_builder.h"
#include "discbuilder/host_files.h"

namespace korlix {
namespace {

namespace fs = std::filesystem;
using korlix::discbuilder::ScratchDir;
using korlix::discbuilder::write_bytes;

DirEntry entry_named(const std::string& name, const std::string& extension) {
  DirEntry entry;
  entry.bytes.fill(' ');
  entry.bytes[0] = 0;
  std::copy(name.begin(), name.end(), entry.bytes.begin() + 1);
  std::copy(extension.begin(), extension.end(), entry.bytes.begin() + 9);
  return entry;
}

// No entry makes a hidden file, "." or "..": a name field without
// characters becomes "_", and so does a '.' that would begin the name.
TEST(PcFileName, NoEntryMakesAHiddenFileOrAFolderName) {
  const struct {
    std::string name, extension, file_name;
  } cases[] = {
      {"VESTRALO", "COM", "VESTRALO.COM"},
      {"README  ", "   ", "README."},
      {"        ", "XBS", "_.XBS"},
      {"        ", "   ", "_."},
      {"        ", ".  ", "_.."},
      {" HIDDEN ", "TXT", "_.TXT"},  // the field ends at its first space
      {"\xA0       ", "X  ", "\x20.X"},  // a space with bit 7 does not end it
      {".       ", "   ", "_."},
      {"..      ", "   ", "_.."},
      {".X      ", "   ", "_X."},
      {"..X     ", "   ", "_.X."},  // only the first '.' begins the name
      {".PROFILE", "SH ", "_PROFILE.SH"},
      {".       ", "X  ", "_.X"},
      {"\xAE       ", "   ", "_."},  // a '.' with bit 7
      {"A.B     ", ".  ", "A.B.."},   // a '.' further on stays
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pc_file_name(entry_named(c.name, c.extension)), c.file_name) << c.name << "." << c.extension;
  }
}

class Destinations : public ::testing::Test {
 protected:
  void SetUp() override {
    here_ = fs::current_path();
    fs::current_path(scratch_.path());
    fs::create_directory("out");
    write_bytes("file", std::vector<std::uint8_t>{1});
  }
  void TearDown() override { fs::current_path(here_); }

  ScratchDir scratch_;
  fs::path here_;
};

// Every spelling of the destination word: what it names, whether it is
// still to be made, and where an entry's file goes.
TEST_F(Destinations, EverySpellingOfTheWord) {
  const struct {
    const char* word;  // null: no word
    DestinationKind kind;
    bool must_create;
    std::string path;  // of VESTRALO.COM
  } cases[] = {
      {nullptr, DestinationKind::OwnName, false, "VESTRALO.COM"},
      {"out", DestinationKind::Folder, false, "out/VESTRALO.COM"},
      {"out/", DestinationKind::Folder, false, "out/VESTRALO.COM"},
      {"out\\", DestinationKind::Folder, false, "out/VESTRALO.COM"},
      {"out//", DestinationKind::Folder, false, "out//VESTRALO.COM"},  // only one separator is dropped
      {"new/", DestinationKind::Folder, true, "new/VESTRALO.COM"},
      {"new/deeper/", DestinationKind::Folder, true, "new/deeper/VESTRALO.COM"},
      {"file/", DestinationKind::Folder, true, "file/VESTRALO.COM"},  // cannot be made: reported later
      {"/", DestinationKind::Folder, false, "/VESTRALO.COM"},          // a root keeps its separator
      {"new", DestinationKind::File, false, "new"},
      {"new\\", DestinationKind::File, false, "new"},  // '\' separates nothing here
      {"file", DestinationKind::File, false, "file"},
      {"", DestinationKind::File, false, ""},
  };
  const DirEntry entry = entry_named("VESTRALO", "COM");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word != nullptr ? c.word : "(none)");
    const Destination destination = destination_from_word(c.word);
    EXPECT_EQ(destination.kind, c.kind);
    EXPECT_EQ(destination.must_create, c.must_create);
    EXPECT_EQ(destination_path(destination, entry), c.path);
  }
  EXPECT_FALSE(fs::exists("new"));  // nothing is made until a file is written
}

TEST(RootPaths, OneSeparatorAlone) {
  EXPECT_TRUE(is_root_path("/"));
  EXPECT_FALSE(is_root_path("//"));
  EXPECT_FALSE(is_root_path(""));
  EXPECT_FALSE(is_root_path("/a"));
  EXPECT_FALSE(is_root_path("\\"));
  EXPECT_FALSE(is_root_path("C:/"));
}

// The first free name of path, path.1, path.2, ...: free when no file
// written earlier in the run has it, by its text or as the same file.
TEST_F(Destinations, SecondFileOfANameGetsTheFirstFreeSuffix) {
  write_bytes("A.COM", std::vector<std::uint8_t>{1});
  write_bytes("A.COM.1", std::vector<std::uint8_t>{2});
  write_bytes("B.COM", std::vector<std::uint8_t>{3});
  fs::create_hard_link("B.COM", "C.COM");
  const struct {
    const char* path;
    WrittenPaths written;
    std::string chosen;
  } cases[] = {
      {"A.COM", {}, "A.COM"},
      {"A.COM", {"B.COM"}, "A.COM"},  // an existing file of an earlier run is replaced
      {"A.COM", {"A.COM"}, "A.COM.1"},
      {"A.COM", {"A.COM", "A.COM.1"}, "A.COM.2"},
      {"A.COM", {"./A.COM"}, "A.COM.1"},  // the same file, spelled otherwise
      {"C.COM", {"B.COM"}, "C.COM.1"},    // a hard link to a file written before
      {"out/A.COM", {"A.COM"}, "out/A.COM"},
      {"D.COM", {"D.COM"}, "D.COM.1"},  // the same text, even if its file has gone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(unwritten_path(c.path, c.written), c.chosen);
  }
}

}  // namespace
}  // namespace korlix
