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

  // Writes disc.dsk into the scratch folder holding one file per name,
  // name i with contents_for(i).
  void put_disc(const std::vector<std::pair<std::string, std::string>>& names) {
    DiscBuilder disc;
    for (std::size_t i = 0; i < names.size(); ++i) {
      DiscFile file;
      file.name = names[i].first;
      file.extension = names[i].second;
      file.contents = contents_for(i);
      disc.add_file(file);
    }
    disc.write(scratch / "disc.dsk", ImageFormat::Dsk);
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
    EXPECT_EQ(folder_files(scratch / "subdir"), (std::map<std::string, Bytes>{{"VESTRALO.COM", recorded_for(0)}}));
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
    {"..\\..\\X", "TXT", " ..\\..\\X .TXT", ".._.._X.TXT"},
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

}  // namespace
}  // namespace korlix::testing
