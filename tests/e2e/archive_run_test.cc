// A folder in place of an image: every command that reads one image run
// over a nested archive of sample and builder discs, each image's section
// compared with the command run on that image alone, the summary and the
// status exactly, and the folders GET and DELGET make.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "discbuilder/disc_builder.h"
#include "discbuilder/host_files.h"
#include "tests/support/folder_names.h"
#include "tests/support/run_korlix.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

namespace fs = std::filesystem;

using Words = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// The archive's images in the order of the bytes of their paths ('.'
// before '/', capitals before small letters). "locked" is a folder korlix
// may not read; "zlink.dsk" is a link to A/inner.dsk.
const std::vector<std::string> ARCHIVE_ORDER = {
    "A.DSK",           "A.IMG",       "A/deep/Side1.Img", "A/inner.dsk", "Sides/Side2.dsk",
    "Sides/Side2.raw", "damaged.dsk", "garbage.RAW",      "locked",      "zlink.dsk",
};

// A disc of the builder with live files and a deleted one.
void write_builder_disc(const fs::path& path, ImageFormat format, std::uint8_t seed) {
  DiscBuilder disc;
  disc.add_file(disc_file("GAME", "COM", numbered_bytes(5000, seed)));
  disc.add_file(disc_file("NOTES", "TXT", numbered_bytes(300, seed)));
  DiscFile gone = disc_file("OLD", "BAS", numbered_bytes(900, seed));
  gone.deleted = true;
  disc.add_file(gone);
  disc.write(path, format);
}

class ArchiveRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (korlix_is_windows_build())
      GTEST_SKIP() << "POSIX links and permissions; windows_test.cc has the archive";
    // Where korlix cannot run without privileges, "locked" stays open to it
    // and its image is read like the others.
    locked_ = unprivileged_run_missing().empty();
    const fs::path sample = KORLIX_SAMPLE_DIR;
    const fs::path arc = scratch_ / "arc";
    for (const char* folder : {"A/deep", "Sides", "empty", "locked"}) fs::create_directories(arc / folder);
    fs::copy_file(sample / "sample.dsk", arc / "A.DSK");
    fs::copy_file(sample / "sample.img", arc / "A.IMG");
    fs::copy_file(sample / "sample2.dsk", arc / "A" / "deep" / "Side1.Img");
    fs::copy_file(sample / "damaged.dsk", arc / "damaged.dsk");
    write_builder_disc(arc / "A" / "inner.dsk", ImageFormat::Dsk, 1);
    write_builder_disc(arc / "Sides" / "Side2.dsk", ImageFormat::Dsk, 2);
    write_builder_disc(arc / "Sides" / "Side2.raw", ImageFormat::Raw, 3);
    write_builder_disc(arc / "locked" / "hidden.dsk", ImageFormat::Dsk, 4);
    write_bytes(arc / "garbage.RAW",
                std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'd', 'i', 's', 'c'});
    write_bytes(arc / "Sides" / "photo.jpg",
                std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F'});
    write_bytes(arc / "notes.txt", std::vector<std::uint8_t>{'h', 'i', '\n'});
    fs::create_directory_symlink("A", arc / "folder_link");
    fs::create_symlink("A/inner.dsk", arc / "zlink.dsk");
    // korlix may run as another user: it writes beside the archive, and may
    // not read "locked".
    fs::permissions(scratch_.path(), fs::perms::all);
    if (locked_) fs::permissions(arc / "locked", fs::perms::none);
  }
  void TearDown() override {
    if (fs::exists(scratch_ / "arc" / "locked"))
      fs::permissions(scratch_ / "arc" / "locked", fs::perms::owner_all);
  }

  RunResult run(const Words& words, const fs::path& cwd) const {
    return locked_ ? run_korlix_unprivileged(words, cwd) : run_korlix(words, cwd);
  }
  RunResult run(const Words& words) const { return run(words, scratch_.path()); }

  // What the command prints for each image alone, under its "Image:" line;
  // `words` has the archive word at 1. A run alone for GET and DELGET goes
  // to the destination word `folder_of(image)` gives.
  std::string sections(Words words, const fs::path& cwd,
                       const std::function<std::string(const std::string&)>& folder_of = {}) const {
    std::string expected;
    for (std::string relative : ARCHIVE_ORDER) {
      if (relative == "locked" && !locked_) relative = "locked/hidden.dsk";
      const std::string path = "arc/" + relative;
      expected += "Image: " + path + "\n";
      if (relative == "locked") {
        expected += halted("File", "Cannot read folder 'arc/locked'");
        continue;
      }
      words[1] = path;
      if (folder_of) words.resize(4), words[3] = folder_of(relative);
      expected += run(words, cwd).output;
    }
    return expected;
  }

  // The summary of the archive, `errors` images with errors besides
  // "locked" when korlix may not read it.
  std::string summary(int errors) const {
    return "   10 images, " + std::to_string(errors + (locked_ ? 1 : 0)) + " with errors.\n";
  }

  ScratchDir scratch_;
  bool locked_ = false;
};

TEST_F(ArchiveRun, EachImageIsReadAsAloneInByteOrder) {
  struct Case {
    Words words;
    int errors;  // besides "locked"
  };
  // damaged.dsk is damaged for CHECK; garbage.RAW cannot be read.
  const std::vector<Case> cases = {
      {{"DIR", "arc"}, 1},
      {{"DELDIR", "arc"}, 1},
      {{"MAP", "arc"}, 1},
      {{"CHECK", "arc"}, 2},
      {{"CHECK", "arc", "*.com"}, 2},
      // An image with no match is not one with errors.
      {{"CHECK", "arc", "notes.txt"}, 1},
      {{"DIR", "arc", "*.xyz"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + (c.words.size() > 2 ? " " + c.words[2] : ""));
    const RunResult result = run(c.words);
    EXPECT_EQ(result.output, sections(c.words, scratch_.path()) + summary(c.errors));
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.errors, "");
  }
}

// The sound images alone: the status is that of their runs, and CHECK's
// specification fails the run only when it matched on no image.
TEST_F(ArchiveRun, StatusIsTwoOnlyForErrorsOrASpecificationMatchedNowhere) {
  const fs::path sound = scratch_ / "sound";
  fs::create_directories(sound / "sub");
  fs::copy_file(fs::path(KORLIX_SAMPLE_DIR) / "sample.dsk", sound / "one.dsk");
  write_builder_disc(sound / "sub" / "two.img", ImageFormat::Raw, 5);
  struct Case {
    Words words;
    std::string last_line;
    int status;
  };
  const std::vector<Case> cases = {
      {{"DIR", "sound"}, "   2 images, 0 with errors.\n", 0},
      {{"CHECK", "sound"}, "   2 images, 0 with errors.\n", 0},
      {{"CHECK", "sound", "game.com"}, "   2 images, 0 with errors.\n", 0},  // on sub/two.img only
      {{"CHECK", "sound", "*.xyz"}, "   2 images, 0 with errors.\n", 2},
      {{"DIR", "sound", "*.xyz"}, "   2 images, 0 with errors.\n", 0},
      {{"DIR", "sound/sub"}, "   1 image, 0 with errors.\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.words[1] + (c.words.size() > 2 ? " " + c.words[2] : ""));
    const RunResult result = run(c.words);
    ASSERT_GE(result.output.size(), c.last_line.size());
    EXPECT_EQ(result.output.substr(result.output.size() - c.last_line.size()), c.last_line);
    EXPECT_EQ(result.status, c.status);
  }
}

TEST_F(ArchiveRun, PathsShowTheFolderAsTyped) {
  const fs::path link = scratch_ / "arc_link";
  fs::create_directory_symlink("arc/Sides", link);
  struct Case {
    std::string word;
    std::string first_line;
  };
  const std::vector<Case> cases = {
      {"arc", "Image: arc/A.DSK\n"},
      {"arc/", "Image: arc/A.DSK\n"},
      {"./arc//", "Image: ./arc//A.DSK\n"},
      {(scratch_ / "arc").string(), "Image: " + (scratch_ / "arc" / "A.DSK").string() + "\n"},
      {"arc_link", "Image: arc_link/Side2.dsk\n"},  // a link to a folder, named, is an archive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const RunResult result = run({"DIR", c.word});
    EXPECT_EQ(result.output.substr(0, result.output.find('\n') + 1), c.first_line);
  }
}

TEST_F(ArchiveRun, EmptyAndUnreadableArchives) {
  const std::string none = "   No disc images found.\n";
  struct Case {
    Words words;
    std::string expected;
    int status;
  };
  std::vector<Case> cases = {
      {{"DIR", "arc/empty"}, none, 0},
      {{"GET", "arc/empty", "*.*", "out"}, none, 0},
      {{"CHECK", "arc/empty"}, none, 2},  // nothing was checked
      {{"-json", "CHECK", "arc/empty"},
       R"({"format":"korlix/1","command":"CHECK","archive":{"path":"arc/empty","images":0,"with_errors":0},)"
       R"("status":2})"
       "\n",
       2},
      // COMP reads images only.
      {{"COMP", "arc", "arc/A.DSK"}, halted("File", "Cannot open disc image 'arc'"), 2},
  };
  // The folder named cannot be read: it stands in its own place.
  if (locked_) {
    cases.push_back({{"DIR", "arc/locked"},
                     "Image: arc/locked\n" + halted("File", "Cannot read folder 'arc/locked'") +
                         "   1 image, 1 with errors.\n",
                     2});
    // Under -json its line holds its report, as an image's line would.
    cases.push_back({{"-json", "DIR", "arc/locked"},
                     R"({"format":"korlix/1","command":"DIR","image":{"path":"arc/locked"},"warnings":[],)"
                     R"("errors":[{"class":"File","message":"Cannot read folder 'arc/locked'"}],"status":2})"
                     "\n"
                     R"({"format":"korlix/1","command":"DIR","archive":{"path":"arc/locked","images":1,)"
                     R"("with_errors":1},"status":2})"
                     "\n",
                     2});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.words[1]);
    const RunResult result = run(c.words);
    EXPECT_EQ(result.output, c.expected);
    EXPECT_EQ(result.status, c.status);
  }
  EXPECT_EQ(folder_names(scratch_.path()), (std::set<std::string>{"arc"}));
}

// Every path under `root`, folders with a trailing '/', but for the
// archive "arc".
std::set<std::string> tree(const fs::path& root) {
  std::set<std::string> paths;
  if (!fs::exists(root)) return paths;
  for (auto item = fs::recursive_directory_iterator(root); item != fs::recursive_directory_iterator();
       ++item) {
    const std::string path = item->path().lexically_relative(root).generic_string();
    if (path == "arc") {
      item.disable_recursion_pending();
      continue;
    }
    paths.insert(path + (item->is_directory() && !item->is_symlink() ? "/" : ""));
  }
  return paths;
}

// The folders of an image's files: its path without the extension, but
// with it where an earlier image or a folder of the archive holding images
// took that folder.
std::string image_folder(const std::string& relative) {
  if (relative == "A.DSK" || relative == "A.IMG" || relative == "Sides/Side2.raw") return relative;
  return relative.substr(0, relative.rfind('.'));
}

TEST_F(ArchiveRun, GetWritesOneFolderPerImageInsideTheDestination) {
  // The runs alone write to the same words from another folder, which sees
  // the archive through a link.
  ScratchDir alone;
  fs::permissions(alone.path(), fs::perms::all);
  fs::create_directory_symlink(scratch_ / "arc", alone / "arc");
  struct Case {
    Words words;
    std::string prefix;  // of each image's folder: the destination as the paths show it
    int errors;          // besides "locked"
  };
  // GET of damaged.dsk fails on its damaged file; DELGET reads no file there.
  const std::vector<Case> cases = {
      {{"GET", "arc", "*.*", "out"}, "out/", 2},
      {{"GET", "arc", "*.*", "out/"}, "out/", 2},
      {{"DELGET", "arc", "*.*", "deleted/here"}, "deleted/here/", 1},
      {{"GET", "arc", "*.com"}, "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.prefix);
    const RunResult result = run(c.words);
    const std::string expected = sections(c.words, alone.path(), [&](const std::string& relative) {
      return c.prefix + image_folder(relative) + "/";
    });
    EXPECT_EQ(result.output, expected + summary(c.errors));
    EXPECT_EQ(result.status, 2);
    // The same files as the runs alone wrote, and nothing beside them.
    const std::string top = c.prefix.empty() ? "" : c.prefix.substr(0, c.prefix.find('/'));
    const std::set<std::string> written = tree(top.empty() ? scratch_.path() : scratch_ / top);
    EXPECT_EQ(written, tree(top.empty() ? alone.path() : alone / top));
    if (c.words[0] == "GET" && c.words[2] == "*.*") {
      for (const char* folder : {"A.DSK/", "A.IMG/", "A/", "A/deep/", "A/deep/Side1/", "A/inner/", "Sides/",
                                 "Sides/Side2/", "Sides/Side2.raw/", "damaged/", "zlink/"}) {
        EXPECT_TRUE(written.contains(folder)) << folder;
      }
    }
    for (const std::string& name : folder_names(scratch_.path())) {
      if (name != "arc") fs::remove_all(scratch_ / name);
    }
    for (const std::string& name : folder_names(alone.path())) {
      if (name != "arc") fs::remove_all(alone / name);
    }
  }
}

TEST_F(ArchiveRun, GetRefusesADestinationThatIsNoFolderOrLiesInsideTheArchive) {
  write_bytes(scratch_ / "file.txt", std::vector<std::uint8_t>{'x'});
  fs::create_symlink("file.txt", scratch_ / "file_link");
  fs::create_directory_symlink("arc/Sides", scratch_ / "into_arc");
  const auto not_folder = [](const std::string& word) {
    return halted("Syntax", "Destination '" + word + "' is not a folder");
  };
  const auto inside = [](const std::string& word) {
    return halted("Syntax", "Destination '" + word + "' lies inside the folder being read");
  };
  struct Case {
    Words words;
    std::string cwd;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{"GET", "arc", "*.*", "file.txt"}, "", not_folder("file.txt")},
      {{"DELGET", "arc", "*.*", "file_link"}, "", not_folder("file_link")},
      {{"GET", "arc", "*.*", "arc"}, "", inside("arc")},
      {{"GET", "arc", "*.*", "arc/new/deeper"}, "", inside("arc/new/deeper")},
      {{"GET", "arc", "*.*", "into_arc/x"}, "", inside("into_arc/x")},
      {{"GET", "arc/A", "*.*", "arc/A/deep/.."}, "", inside("arc/A/deep/..")},
      // Folders yet to be made, and a ".." that leaves them.
      {{"GET", "arc", "*.*", "new/../arc/x"}, "", inside("new/../arc/x")},
      {{"GET", "arc/A", "*.*", "arc/new/../../arc/A/x"}, "", inside("arc/new/../../arc/A/x")},
      {{"GET", "..", "*.*"}, "arc", inside(".")},
      {{"GET", "..", "*.*", "."}, "arc/Sides", inside(".")},
      {{"GET", "arc"}, "", halted("Syntax", "No <source> file(s) specified")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.back());
    const std::set<std::string> before = tree(scratch_.path());
    const RunResult result = run(c.words, scratch_ / c.cwd);
    EXPECT_EQ(result.output, c.expected);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(tree(scratch_.path()), before);
  }
}

// What an archive run reads: the archive's own images, and the files its
// links lead to.
struct ReadPlaces {
  std::vector<fs::path> files;
  std::vector<Bytes> bytes;
};

ReadPlaces snapshot(const std::vector<fs::path>& files) {
  ReadPlaces places{files, {}};
  for (const fs::path& file : files) places.bytes.push_back(read_bytes(file));
  return places;
}

// Before anything is written, no image's folder may be, or lie inside, the
// archive or a folder that holds the file a linked image leads to. Each
// case would once have written there: GAMES.DSK holds a file OTHER.DSK,
// which replaced the image beside it.
TEST_F(ArchiveRun, GetRefusesImageFoldersInsideWhatItReads) {
  const fs::path games = scratch_ / "out" / "GAMES";
  fs::create_directories(games);
  DiscBuilder disc;
  disc.add_file(disc_file("HELLO", "COM", numbered_bytes(300, 1)));
  disc.add_file(disc_file("OTHER", "DSK", numbered_bytes(128, 2)));
  disc.write(games / "GAMES.DSK", ImageFormat::Dsk);
  write_builder_disc(games / "OTHER.DSK", ImageFormat::Dsk, 6);
  // An archive of links to images kept elsewhere.
  for (const char* folder : {"store", "kept/raw", "links"}) fs::create_directories(scratch_ / folder);
  disc.write(scratch_ / "store" / "GAMES.DSK", ImageFormat::Dsk);
  write_builder_disc(scratch_ / "kept" / "raw" / "OTHER.img", ImageFormat::Raw, 7);
  fs::create_symlink("../store/GAMES.DSK", scratch_ / "links" / "GAMES.DSK");
  fs::create_symlink("../kept/raw/OTHER.img", scratch_ / "links" / "OTHER.DSK");
  const ReadPlaces read = snapshot({games / "GAMES.DSK", games / "OTHER.DSK", scratch_ / "store" / "GAMES.DSK",
                                    scratch_ / "kept" / "raw" / "OTHER.img"});
  const auto would_put = [](const std::string& word) {
    return halted("Syntax", "Destination '" + word + "' would put files inside the folder being read");
  };
  struct Case {
    Words words;
    std::string cwd;
    std::string expected;
  };
  const std::vector<Case> cases = {
      // out/GAMES/ is the archive itself.
      {{"GET", "out/GAMES", "*.*", "out"}, "", would_put("out")},
      {{"GET", "GAMES", "*.*"}, "out", would_put(".")},
      {{"DELGET", "out/GAMES", "*.*", "out/GAMES/.."}, "", would_put("out/GAMES/..")},
      // store/GAMES/ lies inside the folder of one link's target,
      // kept/raw/OTHER/ inside that of the other.
      {{"GET", "links", "*.*", "store"}, "", would_put("store")},
      {{"GET", "../links", "*.*"}, "store", would_put(".")},
      {{"DELGET", "links", "*.*", "kept/../kept/raw"}, "", would_put("kept/../kept/raw")},
      {{"-json", "GET", "links", "*.*", "store"},
       "",
       R"({"format":"korlix/1","command":"GET","image":{"path":"links"},"warnings":[],"errors":[{"class":)"
       R"("Syntax","message":"Destination 'store' would put files inside the folder being read"}],"status":2})"
       "\n"},
  };
  const std::set<std::string> before = tree(scratch_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cwd + ": " + c.words[1] + (c.words.size() > 3 ? " " + c.words.back() : ""));
    const RunResult result = run_korlix(c.words, scratch_ / c.cwd);
    EXPECT_EQ(result.output, c.expected);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(tree(scratch_.path()), before);
    for (std::size_t i = 0; i < read.files.size(); ++i)
      EXPECT_EQ(read_bytes(read.files[i]), read.bytes[i]) << read.files[i];
  }
}

// No file of the run's images is replaced, wherever the destination is:
// here names in an image's folder that are hard links to the image being
// read and to another image of the archive.
TEST_F(ArchiveRun, GetNeverReplacesTheFileOfAnImageOfTheArchive) {
  const fs::path two = scratch_ / "two";
  fs::create_directories(two);
  DiscBuilder first;
  first.add_file(disc_file("HELLO", "COM", numbered_bytes(300, 1)));
  first.add_file(disc_file("NOTE", "TXT", numbered_bytes(128, 2)));
  first.add_file(disc_file("NEW", "BAS", numbered_bytes(128, 3)));
  first.write(two / "A.DSK", ImageFormat::Dsk);
  DiscBuilder second;
  second.add_file(disc_file("ONE", "TXT", numbered_bytes(128, 4)));
  second.write(two / "B.DSK", ImageFormat::Dsk);
  const ReadPlaces read = snapshot({two / "A.DSK", two / "B.DSK"});
  fs::create_directories(scratch_ / "out" / "A");
  std::error_code error;
  fs::create_hard_link(two / "B.DSK", scratch_ / "out" / "A" / "HELLO.COM", error);
  if (error) GTEST_SKIP() << "no hard links here";
  fs::create_hard_link(two / "A.DSK", scratch_ / "out" / "A" / "NOTE.TXT");
  const RunResult result = run_korlix({"GET", "two", "*.*", "out"}, scratch_.path());
  EXPECT_EQ(result.output,
            "Image: two/A.DSK\n"
            "Getting:  HELLO   .COM (out/A/HELLO.COM)\n"
            " + Refusing to overwrite a disc image of the archive\n"
            "Getting:  NOTE    .TXT (out/A/NOTE.TXT)\n"
            " + Refusing to overwrite the disc image\n"
            "Getting:  NEW     .BAS (out/A/NEW.BAS)\n"
            "   Extracted 1 file.\n"
            "Image: two/B.DSK\n"
            "Getting:  ONE     .TXT (out/B/ONE.TXT)\n"
            "   Extracted 1 file.\n"
            "   2 images, 1 with errors.\n");
  EXPECT_EQ(result.status, 2);
  for (std::size_t i = 0; i < read.files.size(); ++i)
    EXPECT_EQ(read_bytes(read.files[i]), read.bytes[i]) << read.files[i];
  // The names still lead to the images, not to new files.
  EXPECT_TRUE(fs::equivalent(scratch_ / "out" / "A" / "HELLO.COM", two / "B.DSK"));
  EXPECT_TRUE(fs::equivalent(scratch_ / "out" / "A" / "NOTE.TXT", two / "A.DSK"));
  EXPECT_EQ(read_bytes(scratch_ / "out" / "A" / "NEW.BAS"), numbered_bytes(128, 3));
  EXPECT_EQ(read_bytes(scratch_ / "out" / "B" / "ONE.TXT"), numbered_bytes(128, 4));
  // The refusal's outcome under -json, on the image's line.
  const RunResult json = run_korlix({"-json", "GET", "two", "hello.com", "out"}, scratch_.path());
  EXPECT_EQ(json.output.substr(0, json.output.find('\n') + 1),
            R"({"format":"korlix/1","command":"GET","image":{"path":"two/A.DSK","layout":"dsk","tracks":40,)"
            R"("sides":1},"warnings":[],"errors":[],"extracted":[{"name":"HELLO","ext":"COM",)"
            R"("name_hex":"0048454c4c4f202020434f4d","path":"out/A/HELLO.COM","problems":[],"pieces":[],)"
            R"("outcome":"is_an_archive_image","written":false}],"extracted_count":0,"status":2})"
            "\n");
  EXPECT_TRUE(fs::equivalent(scratch_ / "out" / "A" / "HELLO.COM", two / "B.DSK"));
}

}  // namespace
}  // namespace korlix::testing

namespace korlix::testing {
namespace {

// A pseudo-terminal for korlix's standard error; what korlix wrote there
// is read from its other side after the run. The test keeps the terminal
// side open too, so the end of korlix's run hangs nothing up.
std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    name_ = ptsname(master_);
    terminal_ = open(name_.c_str(), O_RDWR | O_NOCTTY);
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  ~PseudoTerminal() {
    if (terminal_ >= 0) close(terminal_);
    if (master_ >= 0) close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool opened() const { return terminal_ >= 0; }
  const std::string& name() const { return name_; }
  std::string written() const {
    std::string text;
    char buffer[4096];
    for (ssize_t got = read(master_, buffer, sizeof buffer); got > 0;
         got = read(master_, buffer, sizeof buffer)) {
      text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
  }

 private:
  int master_ = -1;
  int terminal_ = -1;
  std::string name_;
};

// The progress count: only on a terminal, only when standard output is
// none, only after a second, and cleared at the end. A long run is made by
// holding korlix up: its standard output is a FIFO that is not read for
// more than a second, so korlix waits on its writes once the FIFO is full.
TEST(ArchiveProgress, CountsImagesOnATerminalAfterASecond) {
  if (korlix_is_windows_build()) GTEST_SKIP() << "POSIX terminals and FIFOs";
  // The hold is timed from the FIFO's opening, which a wrapper's own start
  // (valgrind's takes about a second) puts well before korlix's.
  const char* wrapper = std::getenv("KORLIX_WRAPPER");
  if (wrapper != nullptr && *wrapper != '\0') GTEST_SKIP() << "korlix runs through $KORLIX_WRAPPER";
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.opened());
  ScratchDir scratch;
  // Reports of 1,000 images fill the FIFO and korlix's own buffer long
  // before the last image.
  const fs::path disc = scratch / "disc.dsk";
  write_builder_disc(disc, ImageFormat::Dsk, 1);
  for (const auto& [folder, count] : {std::pair{"many", 1000}, std::pair{"few", 10}}) {
    fs::create_directories(scratch / folder);
    for (int i = 0; i < count; ++i)
      fs::create_hard_link(disc, scratch / folder / ("d" + std::to_string(i) + ".dsk"));
  }
  // korlix starts once its FIFO has a reader, which then reads nothing for
  // 1.2 seconds.
  const std::string held =
      "mkfifo fifo\n\"$@\" 2>" + terminal.name() +
      " >fifo & korlix=$!\nexec 3<fifo\nsleep 1.2\ncat <&3 >out.txt\nwait $korlix\nexit $?";
  const std::string short_run = "\"$@\" 2>" + terminal.name() + " >out.txt\nexit $?";
  struct Case {
    std::string setup;
    std::string folder;
    std::string last_line;
    bool shows_progress;
  };
  const std::vector<Case> cases = {
      {held, "many", "   1000 images, 0 with errors.\n", true},
      {short_run, "few", "   10 images, 0 with errors.\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const RunResult result = run_korlix_after(c.setup, {"CHECK", c.folder}, scratch.path());
    EXPECT_EQ(result.status, 0);
    const std::string output = read_text(scratch / "out.txt");
    ASSERT_GE(output.size(), c.last_line.size());
    EXPECT_EQ(output.substr(output.size() - c.last_line.size()), c.last_line);
    const std::string shown = terminal.written();
    if (c.shows_progress) {
      // Counts rewritten in place, then spaces over the last one.
      EXPECT_TRUE(std::regex_match(shown, std::regex("(\r[0-9]+/1000 *)+\r +\r"))) << shown;
    } else {
      EXPECT_EQ(shown, "");
    }
  }
}

}  // namespace
}  // namespace korlix::testing
