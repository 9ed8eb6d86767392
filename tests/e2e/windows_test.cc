// The Windows build's own path rules, run against korlix.exe under wine:
//
//   KORLIX_BINARY=build-windows/korlix.exe KORLIX_WRAPPER=wine64 e2e_tests
//
// With any other binary every test here is skipped: on POSIX systems the
// separator is '/', a trailing ':' means nothing and no name is reserved.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "discbuilder/disc_builder.h"
#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"
#include "tests/support/folder_names.h"
#include "tests/support/run_korlix.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Contents that differ from file to file, so a file written under the
// wrong name shows.
Bytes contents_for(std::size_t seed) { return numbered_bytes(300, static_cast<std::uint8_t>(seed)); }

// What GET writes for contents_for(seed): the whole 128-byte records, the
// rest of the last one blank (0xE5) as the builder leaves it.
Bytes recorded_for(std::size_t seed) {
  Bytes bytes = contents_for(seed);
  bytes.resize(384, 0xE5);
  return bytes;
}

// The files of a folder that holds no folders, by name.
std::map<std::string, Bytes> folder_files(const fs::path& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& item : fs::directory_iterator(folder)) {
    files[item.path().filename().string()] = read_bytes(item.path());
  }
  return files;
}

class WindowsBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!korlix_is_windows_build()) {
      GTEST_SKIP() << "needs KORLIX_BINARY naming the Windows build (korlix.exe)";
    }
  }

  // Writes the image (disc.dsk unless named) into the scratch folder
  // holding one file per name, name i with contents_for(i).
  void put_disc(const std::vector<std::pair<std::string, std::string>>& names,
                const std::string& image_name = "disc.dsk") {
    DiscBuilder disc;
    for (std::size_t i = 0; i < names.size(); ++i) {
      DiscFile file;
      file.name = names[i].first;
      file.extension = names[i].second;
      file.contents = contents_for(i);
      disc.add_file(file);
    }
    disc.write(scratch / image_name, ImageFormat::Dsk);
  }

  RunResult run(const std::vector<std::string>& words) { return run_korlix(words, scratch.path()); }

  ScratchDir scratch;
};

TEST_F(WindowsBuild, GetIntoAFolderJoinsWithABackslash) {
  put_disc({{"VESTRALO", "COM"}});
  fs::create_directory(scratch / "subdir");
  // One trailing separator of either kind is dropped before the join.
  for (const char* dest : {"subdir", "subdir\\", "subdir/"}) {
    SCOPED_TRACE(dest);
    fs::remove(scratch / "subdir" / "VESTRALO.COM");
    const RunResult result = run({"GET", "disc.dsk", "*.com", dest});
    EXPECT_EQ(result.output, "Getting:  VESTRALO.COM (subdir\\VESTRALO.COM)\n   Extracted 1 file.\n");
    EXPECT_EQ(result.status, 0);
    // Written into the folder, not as a file named "subdir\VESTRALO.COM".
    EXPECT_EQ(folder_files(scratch / "subdir"),
              (std::map<std::string, Bytes>{{"VESTRALO.COM", recorded_for(0)}}));
  }
}

TEST_F(WindowsBuild, DriveDesignatorTakesNoSeparator) {
  put_disc({{"VESTRALO", "COM"}});
  // wine maps drive Z: to the root of the Linux file system, so the
  // current folder of Z: is the scratch folder the test runs in. "Z:\" would
  // be the root itself: "Z:VESTRALO.COM" is the name in the current folder.
  const RunResult result = run({"GET", "disc.dsk", "vestralo.com", "Z:"});
  EXPECT_EQ(result.output, "Getting:  VESTRALO.COM (Z:VESTRALO.COM)\n   Extracted 1 file.\n");
  EXPECT_EQ(result.status, 0);
  ASSERT_TRUE(fs::exists(scratch / "VESTRALO.COM"));
  EXPECT_EQ(read_bytes(scratch / "VESTRALO.COM"), recorded_for(0));
}

// Names outside the ANSI code page (1252 under wine, as on a western
// Windows) reach the files they name: the words come in through the wide
// entry point, each file operation goes through the wide API, and the paths
// go out through the pipe as UTF-8. (wine names the Linux files in the
// locale's character set, which .ci/windows.sh makes UTF-8.) Each
// destination is written twice: the second run replaces the file the first
// made.
TEST_F(WindowsBuild, NamesOutsideTheAnsiCodePageAreOpenedAndWritten) {
  put_disc({{"VESTRALO", "COM"}}, "日本.dsk");
  fs::create_directory(scratch / "Ωmega");

  const RunResult listing = run({"DIR", "日本.dsk"});
  EXPECT_EQ(listing.output, " VESTRALO.COM (1k)    \n   1 file found.\n");
  EXPECT_EQ(listing.status, 0);
  const RunResult missing = run({"DIR", "Ωmega\\無.dsk"});
  EXPECT_EQ(missing.output, halted("File", "Cannot open disc image 'Ωmega\\無.dsk'"));
  EXPECT_EQ(missing.status, 2);

  const struct {
    const char* destination;
    const char* path;  // as the "Getting:" line shows it
    const char* file;  // the file written, below the scratch folder
  } cases[] = {
      {"Ωmega", "Ωmega\\VESTRALO.COM", "Ωmega/VESTRALO.COM"},
      {"Ωmega\\Σ\\", "Ωmega\\Σ\\VESTRALO.COM", "Ωmega/Σ/VESTRALO.COM"},  // a folder made
      {"Ωmega\\ρ.com", "Ωmega\\ρ.com", "Ωmega/ρ.com"},                   // a file named
  };
  for (const auto& c : cases) {
    for (int pass = 1; pass <= 2; ++pass) {
      SCOPED_TRACE(std::string(c.destination) + ", run " + std::to_string(pass));
      const RunResult result = run({"GET", "日本.dsk", "*.com", c.destination});
      EXPECT_EQ(result.output, std::string("Getting:  VESTRALO.COM (") + c.path + ")\n   Extracted 1 file.\n");
      EXPECT_EQ(result.status, 0);
      ASSERT_TRUE(fs::is_regular_file(scratch / c.file));
      EXPECT_EQ(read_bytes(scratch / c.file), recorded_for(0));
    }
  }
  // Nothing else was written: no temporary file of a replacement is left.
  EXPECT_EQ(folder_names(scratch / "Ωmega"), (std::set<std::string>{"VESTRALO.COM", "Σ", "ρ.com"}));
  EXPECT_EQ(folder_names(scratch / "Ωmega" / "Σ"), (std::set<std::string>{"VESTRALO.COM"}));
}

// Each entry with the name GET prints and the PC name it must write.
struct NameCase {
  std::string name;
  std::string extension;
  std::string listed;   // as name_print shows it: the directory's own bytes
  std::string written;  // the PC file name
};

// Device names (in any case, whatever the extension) get a leading '_';
// names that only resemble them do not. Characters that Windows does not
// allow in a file name become '_'.
const std::vector<NameCase> WINDOWS_NAME_CASES = {
    {"PRN", "ASM", " PRN     .ASM", "_PRN.ASM"},
    {"con", "txt", " con     .txt", "_con.txt"},
    {"Aux", "DOC", " Aux     .DOC", "_Aux.DOC"},
    {"NUL", "BIN", " NUL     .BIN", "_NUL.BIN"},
    {"COM1", "BAS", " COM1    .BAS", "_COM1.BAS"},
    {"lpt9", "TXT", " lpt9    .TXT", "_lpt9.TXT"},
    {"COM0", "BAS", " COM0    .BAS", "COM0.BAS"},
    {"PRNX", "ASM", " PRNX    .ASM", "PRNX.ASM"},
    {"CONSOLE", "TXT", " CONSOLE .TXT", "CONSOLE.TXT"},
    {"A:B", "TXT", " A:B     .TXT", "A_B.TXT"},
    {"C\\D", "TXT", " C\\D     .TXT", "C_D.TXT"},
    {"E*F", "T?T", " E*F     .T?T", "E_F.T_T"},
    {"G\"H", "TXT", " G\"H     .TXT", "G_H.TXT"},
    {"I<J>K", "A|B", " I<J>K   .A|B", "I_J_K.A_B"},
    {"..\\..\\X", "TXT", " ..\\..\\X .TXT", "_._.._X.TXT"},
};

TEST_F(WindowsBuild, ReservedAndUnsafeNamesAreMadeSafe) {
  std::vector<std::pair<std::string, std::string>> names;
  for (const NameCase& c : WINDOWS_NAME_CASES) names.emplace_back(c.name, c.extension);
  put_disc(names);
  fs::create_directory(scratch / "out");

  const RunResult result = run({"GET", "disc.dsk", "*.*", "out"});

  std::string expected_output;
  std::map<std::string, Bytes> expected_files;
  for (std::size_t i = 0; i < WINDOWS_NAME_CASES.size(); ++i) {
    const NameCase& c = WINDOWS_NAME_CASES[i];
    expected_output += "Getting: " + c.listed + " (out\\" + c.written + ")\n";
    expected_files[c.written] = recorded_for(i);
  }
  expected_output += "   Extracted " + std::to_string(WINDOWS_NAME_CASES.size()) + " files.\n";
  EXPECT_EQ(result.output, expected_output);
  EXPECT_EQ(result.status, 0);
  // Nothing went to a device or outside the folder: every file is in it,
  // under its safe name.
  EXPECT_EQ(folder_files(scratch / "out"), expected_files);
  EXPECT_EQ(folder_names(scratch.path()), (std::set<std::string>{"disc.dsk", "out"}));
}

// Windows file names ignore case: README.TXT and readme.txt are one file.
// An entry whose PC name is such a file, written earlier in the run, gets
// the first free numbered name instead, so that no copy is lost.
TEST_F(WindowsBuild, NamesThatDifferOnlyInCaseAreAllWritten) {
  put_disc({{"README", "TXT"}, {"readme", "txt"}, {"ReadMe", "Txt"}, {"OTHER", "TXT"}});
  fs::create_directory(scratch / "out");
  const RunResult result = run({"GET", "disc.dsk", "*.*", "out"});
  EXPECT_EQ(result.output,
            "Getting:  README  .TXT (out\\README.TXT)\n"
            "Getting:  readme  .txt (out\\readme.txt.1)\n"
            "Getting:  ReadMe  .Txt (out\\ReadMe.Txt.2)\n"
            "Getting:  OTHER   .TXT (out\\OTHER.TXT)\n"
            "   Extracted 4 files.\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(folder_files(scratch / "out"), (std::map<std::string, Bytes>{{"README.TXT", recorded_for(0)},
                                                                         {"readme.txt.1", recorded_for(1)},
                                                                         {"ReadMe.Txt.2", recorded_for(2)},
                                                                         {"OTHER.TXT", recorded_for(3)}}));
}

// A destination ending in '\' or '/' names a folder, made with its parents
// when it does not exist.
TEST_F(WindowsBuild, FolderNamedByItsSeparatorIsMade) {
  put_disc({{"VESTRALO", "COM"}});
  const struct {
    const char* destination;
    const char* shown;   // the path in the "Getting:" line
    const char* folder;  // where the file is, below the scratch folder
  } cases[] = {
      {"newdir\\", "newdir\\VESTRALO.COM", "newdir"},
      {"a\\b\\c\\", "a\\b\\c\\VESTRALO.COM", "a/b/c"},
      {"d/e/", "d/e\\VESTRALO.COM", "d/e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    const RunResult result = run({"GET", "disc.dsk", "*.com", c.destination});
    EXPECT_EQ(result.output, std::string("Getting:  VESTRALO.COM (") + c.shown + ")\n   Extracted 1 file.\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(folder_files(scratch / c.folder),
              (std::map<std::string, Bytes>{{"VESTRALO.COM", recorded_for(0)}}));
  }
}

// A root keeps its separator: "Z:\TMP." and not "Z:\\TMP." nor "Z:TMP.".
// (Windows drops the trailing dot, so the name is the root's folder tmp,
// which is not written: the path is only shown.)
TEST_F(WindowsBuild, RootKeepsItsSeparator) {
  put_disc({{"tmp", ""}});
  for (const char* root : {"Z:\\", "\\"}) {
    SCOPED_TRACE(root);
    const RunResult result = run({"GET", "disc.dsk", "*", root});
    EXPECT_EQ(result.output, std::string("Getting:  tmp     .    (") + root +
                                 "tmp.)\n + Could not open file for writing\n   No files found.\n");
    EXPECT_EQ(result.status, 2);
  }
}

// Every path under `root` in '/' form, folders with a trailing '/'.
std::set<std::string> tree(const fs::path& root) {
  std::set<std::string> paths;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    paths.insert(item.path().lexically_relative(root).generic_string() + (item.is_directory() ? "/" : ""));
  }
  return paths;
}

// An archive read through Windows paths: '\' between the folder and the
// image's path, each section as the image alone gives it, and GET's folders
// per image compared as Windows compares names, without regard to case.
TEST_F(WindowsBuild, ArchiveShowsBackslashPathsAndFoldersIgnoreCase) {
  const fs::path arc = scratch / "arc";
  for (const char* folder : {"a", "sub/deep"}) fs::create_directories(arc / folder);
  put_disc({{"VESTRALO", "COM"}});
  for (const char* image : {"A.DSK", "a/x.dsk", "B.IMG", "b.dsk", "sub/deep/y.Raw"}) {
    fs::copy_file(scratch / "disc.dsk", arc / image);
  }
  write_bytes(arc / "notes.txt", Bytes{'h', 'i'});
  // "A.DSK" keeps its extension for the archive's folder "a"; "b.dsk" keeps
  // it for the folder made for "B.IMG".
  const std::vector<std::pair<std::string, std::string>> images = {
      {"A.DSK", "A.DSK"},
      {"B.IMG", "B"},
      {"a\\x.dsk", "a\\x"},
      {"b.dsk", "b.dsk"},
      {"sub\\deep\\y.Raw", "sub\\deep\\y"},
  };
  for (const std::string& typed : {std::string("arc"), std::string("arc\\"), std::string("arc/")}) {
    SCOPED_TRACE(typed);
    // One separator is added, only to a folder word that has none at its end.
    const std::string folder = typed.back() == '\\' || typed.back() == '/' ? typed : typed + "\\";
    std::string expected;
    for (const auto& image : images) {
      const std::string path = folder + image.first;
      expected += "Image: " + path + "\n" + run({"DIR", path}).output;
    }
    const RunResult result = run({"DIR", typed});
    EXPECT_EQ(result.output, expected + "   5 images, 0 with errors.\n");
    EXPECT_EQ(result.status, 0);
  }
  std::string expected;
  for (const auto& [image, folder] : images) {
    expected += "Image: arc\\" + image + "\nGetting:  VESTRALO.COM (out\\" + folder +
                "\\VESTRALO.COM)\n"
                "   Extracted 1 file.\n";
  }
  const RunResult result = run({"GET", "arc", "*.*", "out"});
  EXPECT_EQ(result.output, expected + "   5 images, 0 with errors.\n");
  EXPECT_EQ(result.status, 0);
  const std::set<std::string> written = {
      "A.DSK/",
      "A.DSK/VESTRALO.COM",
      "B/",
      "B/VESTRALO.COM",
      "a/",
      "a/x/",
      "a/x/VESTRALO.COM",
      "b.dsk/",
      "b.dsk/VESTRALO.COM",
      "sub/",
      "sub/deep/",
      "sub/deep/y/",
      "sub/deep/y/VESTRALO.COM",
  };
  EXPECT_EQ(tree(scratch / "out"), written);
  EXPECT_EQ(run({"GET", "arc", "*.*", "arc\\sub"}).output,
            halted("Syntax", "Destination 'arc\\sub' lies inside the folder being read"));
}

// An image's folder that would be the archive itself, under another case
// or through "..", is refused before anything is written.
TEST_F(WindowsBuild, ArchiveGetRefusesImageFoldersInsideTheArchive) {
  fs::create_directories(scratch / "games" / "GAMES");
  put_disc({{"GAMES", "DSK"}}, "games/GAMES/GAMES.DSK");
  const Bytes image = read_bytes(scratch / "games" / "GAMES" / "GAMES.DSK");
  for (const std::string& destination : {std::string("GAMES"), std::string("new\\..\\Games")}) {
    SCOPED_TRACE(destination);
    EXPECT_EQ(run({"GET", "games\\GAMES", "*.*", destination}).output,
              halted("Syntax", "Destination '" + destination + "' would put files inside the folder being read"));
    EXPECT_EQ(folder_files(scratch / "games" / "GAMES"), (std::map<std::string, Bytes>{{"GAMES.DSK", image}}));
    EXPECT_FALSE(fs::exists(scratch / "new"));
  }
}

// NEW, PUT and COPY take '\\' paths and a drive with no separator after it
// ("Z:", whose current folder under wine is the scratch folder): the new
// image's temporary file is made in the folder the path names, and the
// image gets its name there; the Windows rename never replaces a file.
TEST_F(WindowsBuild, NewPutAndCopyTakeBackslashPathsAndADrive) {
  const std::string dsk_line = " + Disc image 40 track, single sided (extended .DSK format)\n";
  const std::string raw_line = " + Disc image 40 track, single sided (RAW disc dump)\n";
  fs::create_directory(scratch / "sub");
  fs::create_directory(scratch / "in");
  write_bytes(scratch / "in" / "hello.com", contents_for(1));
  write_bytes(scratch / "notes.txt", contents_for(2));

  RunResult result = run({"NEW", "sub\\blank.dsk"});
  EXPECT_EQ(result.output, dsk_line);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_bytes(scratch / "sub" / "blank.dsk"), DiscBuilder().build(ImageFormat::Dsk));
  result = run({"-raw", "NEW", "Z:blank.img"});
  EXPECT_EQ(result.output, raw_line);
  EXPECT_EQ(read_bytes(scratch / "blank.img"), DiscBuilder().build(ImageFormat::Raw));

  result = run({"PUT", "sub\\blank.dsk", "in", "sub\\put.dsk"});
  EXPECT_EQ(result.output, dsk_line + "Putting:  HELLO   .COM (in\\hello.com)\n   Put 1 file.\n");
  EXPECT_EQ(result.status, 0);
  result = run({"PUT", "Z:blank.img", "Z:notes.txt", "Z:put.dsk"});
  EXPECT_EQ(result.output, dsk_line + "Putting:  NOTES   .TXT (Z:notes.txt)\n   Put 1 file.\n");
  EXPECT_EQ(result.status, 0);
  Bytes filled = contents_for(1);
  filled.resize(384, 0x1A);
  EXPECT_EQ(run({"GET", "sub\\put.dsk", "hello.com", "got.com"}).status, 0);
  EXPECT_EQ(read_bytes(scratch / "got.com"), filled);

  result = run({"-raw", "COPY", "sub\\put.dsk", "Z:copy.img"});
  EXPECT_EQ(result.output, raw_line);
  EXPECT_EQ(result.status, 0);
  result = run({"COPY", "Z:copy.img", "sub\\copy.dsk"});
  EXPECT_EQ(result.output, dsk_line);
  EXPECT_EQ(read_bytes(scratch / "sub" / "copy.dsk"), read_bytes(scratch / "sub" / "put.dsk"));

  // A name that is taken, however it is written, is refused.
  for (const char* taken : {"sub\\blank.dsk", "Z:blank.img", "sub"}) {
    SCOPED_TRACE(taken);
    result = run({"COPY", "Z:copy.img", taken});
    EXPECT_EQ(result.output, halted("File", std::string("Disc image '") + taken + "' already exists"));
    EXPECT_EQ(result.status, 2);
  }
  EXPECT_EQ(folder_names(scratch / "sub"), (std::set<std::string>{"blank.dsk", "copy.dsk", "put.dsk"}));
  EXPECT_EQ(folder_names(scratch.path()), (std::set<std::string>{"blank.img", "copy.img", "got.com", "in",
                                                                 "notes.txt", "put.dsk", "sub"}));
}

// MERGE takes '\' paths and a drive, prints them as typed, and knows a read
// named twice under another case or another spelling of its folder.
TEST_F(WindowsBuild, MergeTakesBackslashPathsAndKnowsAReadNamedTwice) {
  const std::string dsk_line = " + Disc image 40 track, single sided (extended .DSK format)\n";
  fs::create_directory(scratch / "sub");
  DiscBuilder disc;
  disc.add_file(disc_file("HELLO", "COM", contents_for(1)));
  Bytes damaged = disc.build(ImageFormat::Dsk);
  dsk_set_sector_status(damaged, 2, 4, 0x20, 0x20);
  write_bytes(scratch / "sub" / "read1.dsk", damaged);
  disc.write(scratch / "read2.img", ImageFormat::Raw);

  RunResult result = run({"MERGE", "sub\\read1.dsk", "Z:read2.img", "sub\\best.dsk"});
  EXPECT_EQ(result.output,
            "Read 1: sub\\read1.dsk\nRead 2: Z:read2.img\n" + dsk_line +
                "   Merged 2 reads of 400 sectors: 399 sound in every read, 1 mended, 0 contested, 0 "
                "unconfirmed, 0 with a read error, 0 missing.\n"
                " +  HELLO   .COM  whole (whole in read 2)\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_bytes(scratch / "sub" / "best.dsk"), disc.build(ImageFormat::Dsk));

  for (const char* again : {"SUB\\READ1.DSK", "Z:sub/read1.dsk"}) {
    SCOPED_TRACE(again);
    result = run({"MERGE", "sub\\read1.dsk", again, "sub\\other.dsk"});
    EXPECT_EQ(result.output, halted("Syntax", std::string("Disc image '") + again + "' is named twice"));
    EXPECT_EQ(result.status, 2);
  }
  result = run({"MERGE", "sub\\read1.dsk", "Z:read2.img", "SUB\\BEST.DSK"});
  EXPECT_EQ(result.output, halted("File", "Disc image 'SUB\\BEST.DSK' already exists"));
  EXPECT_EQ(folder_names(scratch / "sub"), (std::set<std::string>{"best.dsk", "read1.dsk"}));
}

// DRAW of a disc and of a folder with '\\' paths: the folder's images in
// archive order under their "Drawing:" lines, the file made beside its
// folder under a temporary name and never over one that exists.
TEST_F(WindowsBuild, DrawTakesBackslashPathsForADiscAndAFolder) {
  fs::create_directories(scratch / "arc" / "sub");
  put_disc({{"VESTRALO", "COM"}});
  fs::copy_file(scratch / "disc.dsk", scratch / "arc" / "sub" / "one.dsk");
  fs::rename(scratch / "disc.dsk", scratch / "arc" / "A.DSK");
  RunResult result = run({"DRAW", "arc\\sub\\one.dsk", "sub.svg"});
  EXPECT_EQ(result.output, "Drawing: arc\\sub\\one.dsk\n   Drew 1 image, 0 with errors.\n");
  EXPECT_EQ(result.status, 0);
  const Bytes picture = read_bytes(scratch / "sub.svg");
  EXPECT_NE(std::string(picture.begin(), picture.end()).find("<title>arc\\sub\\one.dsk</title>"), std::string::npos);
  result = run({"DRAW", "arc", "arc\\sub\\page.HTML"});
  EXPECT_EQ(result.output, "Drawing: arc\\A.DSK\nDrawing: arc\\sub\\one.dsk\n   Drew 2 images, 0 with errors.\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(folder_names(scratch / "arc" / "sub"), (std::set<std::string>{"one.dsk", "page.HTML"}));
  result = run({"DRAW", "arc", "ARC\\SUB\\PAGE.html"});
  EXPECT_EQ(result.output, halted("File", "File 'ARC\\SUB\\PAGE.html' already exists"));
  EXPECT_EQ(result.status, 2);
}

}  // namespace
}  // namespace korlix::testing
