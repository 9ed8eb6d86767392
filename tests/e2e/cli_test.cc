// The front end (cli/) seen from outside: the built korlix binary run with a
// command line, its output bytes and exit status compared with the texts
// kept in tests/e2e/expected.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "discbuilder/disc_builder.h"
#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"
#include "discbuilder/standard_dsk.h"
#include "tests/support/case_labels.h"
#include "tests/support/folder_names.h"
#include "tests/support/run_korlix.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

struct ScreenCase {
  const char* label;
  std::vector<std::string> words;
  const char* expected;  // file in tests/e2e/expected
  int status;
};

// Failure messages name the row rather than dump its bytes.
void PrintTo(const ScreenCase& row, std::ostream* out) { *out << row.label; }

class FrontEndScreens : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(FrontEndScreens, PrintsTheExpectedTextAndStatus) {
  const ScreenCase& c = GetParam();
  // An empty folder, so that x.dsk is surely missing.
  ScratchDir folder;
  RunResult run = run_korlix(c.words, folder.path());
  EXPECT_EQ(run.output, expected_text(c.expected));
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.errors, "");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, FrontEndScreens,
    ::testing::Values(
        ScreenCase{"no_words", {}, "usage.txt", 1}, ScreenCase{"help_alone", {"-?"}, "usage.txt", 1},
        ScreenCase{"raw_alone", {"-raw"}, "usage.txt", 1},
        ScreenCase{"dir_help", {"dir", "-?"}, "help_dir.txt", 1},
        ScreenCase{"compare_help", {"COMPARE", "-?"}, "help_compare.txt", 1},
        ScreenCase{"map_help", {"map", "-?"}, "help_map.txt", 1},
        ScreenCase{"comp_help", {"Comp", "-?"}, "help_comp.txt", 1},
        ScreenCase{"get_help_slash", {"GET", "/?"}, "help_get.txt", 1},
        ScreenCase{"deldir_help", {"deldir", "-?"}, "help_deldir.txt", 1},
        ScreenCase{"delget_help_first", {"-?", "DelGet"}, "help_delget.txt", 1},
        ScreenCase{"check_help", {"Check", "-?"}, "help_check.txt", 1},
        ScreenCase{"new_help", {"new", "-?"}, "help_new.txt", 1},
        ScreenCase{"put_help", {"Put", "-?"}, "help_put.txt", 1},
        ScreenCase{"copy_help", {"-?", "COPY"}, "help_copy.txt", 1},
        ScreenCase{"merge_help", {"merge", "-?"}, "help_merge.txt", 1},
        ScreenCase{"draw_help", {"draw", "-?"}, "help_draw.txt", 1},
        ScreenCase{"command_word_alone_with_help", {"-text", "xraw", "-?", "DIR"}, "help_dir.txt", 1},
        ScreenCase{"all", {"all"}, "full_help.txt", 1},
        ScreenCase{"all_upper_case", {"ALL"}, "full_help.txt", 1},
        ScreenCase{"all_with_help", {"all", "-?"}, "full_help.txt", 1},
        ScreenCase{"all_with_a_word", {"all", "x"}, "usage.txt", 1},
        ScreenCase{"help_with_two_words", {"DIR", "x.dsk", "-?"}, "usage.txt", 1},
        ScreenCase{"unknown_command", {"frob"}, "usage.txt", 1},
        ScreenCase{"unknown_option", {"-x"}, "usage.txt", 1}, ScreenCase{"lone_dash", {"-"}, "usage.txt", 1},
        ScreenCase{"lone_slash", {"/"}, "usage.txt", 1},
        ScreenCase{"dir_without_image", {"DIR"}, "no_image_name.txt", 2},
        ScreenCase{"dir_of_missing_image", {"dir", "x.dsk"}, "cannot_open_x_dsk.txt", 2},
        ScreenCase{"check_without_image", {"CHECK"}, "no_image_name.txt", 2},
        ScreenCase{"check_of_missing_image", {"check", "x.dsk", "*.com"}, "cannot_open_x_dsk.txt", 2},
        ScreenCase{"help_flipped_twice_runs", {"-?", "-?", "DIR", "x.dsk"}, "cannot_open_x_dsk.txt", 2},
        // The empty word after -text names no option (there is no text past
        // its terminator to compare), so "?" stays a word and DIR runs.
        ScreenCase{"empty_word_after_option", {"DIR", "-text", "", "?"}, "cannot_open_empty_name.txt", 2}),
    label_of_case<ScreenCase>);

// One word more than a command's parameter line names (the options are no
// words of it) and the run is refused before the handler opens anything: a
// missing image is not reported, and no file or folder is made.
TEST(FrontEndParameters, AWordTooManyIsRefusedBeforeAnythingIsOpened) {
  ScratchDir folder;
  DiscBuilder disc;
  disc.add_file(disc_file("A", "COM", numbered_bytes(300, 1)));
  DiscFile old = disc_file("OLD", "TXT", numbered_bytes(200, 2));
  old.deleted = true;
  disc.add_file(old);
  disc.write(folder / "disc.dsk", ImageFormat::Dsk);
  const std::vector<std::vector<std::string>> command_lines = {
      {"MAP", "disc.dsk", "x"},
      {"COMP", "disc.dsk", "disc.dsk", "disc.dsk"},
      {"compare", "disc.dsk", "disc.dsk", "x"},
      {"DIR", "disc.dsk", "*.*", "x"},
      {"DELDIR", "disc.dsk", "*.*", "x"},
      {"GET", "disc.dsk", "*.*", "out.bin", "x"},
      {"GET", "disc.dsk", "a.com", "b.com", "c.com"},
      {"DELGET", "disc.dsk", "*.*", "out/", "x"},
      {"CHECK", "disc.dsk", "disc.dsk", "disc.dsk"},  // what the shell makes of "CHECK *.dsk"
      {"GET", "missing.dsk", "*.*", "out.bin", "x"},
      {"DIR", "disc.dsk", "", ""},  // an empty word is a word
      {"-text", "DIR", "disc.dsk", "-raw", "*.*", "x"},
  };
  for (const std::vector<std::string>& words : command_lines) {
    SCOPED_TRACE(joined(words));
    const RunResult run = run_korlix(words, folder.path());
    EXPECT_EQ(run.output, halted("Syntax", "Too many parameters"));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(folder_names(folder.path()), std::set<std::string>{"disc.dsk"});
  }
  // Every word the line names may be given, options among them.
  const RunResult full = run_korlix({"GET", "-text", "disc.dsk", "/raw", "a.com", "b.bin"}, folder.path());
  EXPECT_EQ(full.output, "Getting:  A       .COM (b.bin)\n   Extracted 1 file.\n");
  EXPECT_EQ(full.status, 0);
}

// Argument vectors that must not bring the front end down.
struct BadInputCase {
  const char* label;
  std::vector<std::string> words;
};

// Failure messages name the row rather than dump its bytes.
void PrintTo(const BadInputCase& row, std::ostream* out) { *out << row.label; }

class FrontEndBadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(FrontEndBadInput, EndsWithAStatusOfItsOwn) {
  ScratchDir folder;
  RunResult run = run_korlix(GetParam().words, folder.path());
  // 0, 1 or 2 is an orderly end; a signal shows as 128 and more.
  EXPECT_TRUE(run.status == 0 || run.status == 1 || run.status == 2) << "status " << run.status;
  EXPECT_EQ(run.errors, "");
}

std::vector<std::string> repeated(const std::string& word, int times) {
  return std::vector<std::string>(times, word);
}

INSTANTIATE_TEST_SUITE_P(
    ArgumentVectors, FrontEndBadInput,
    ::testing::Values(BadInputCase{"empty_words", {"", ""}},
                      BadInputCase{"empty_word_after_option", {"-text", ""}},
                      BadInputCase{"empty_word_as_image", {"DIR", ""}},
                      BadInputCase{"thousands_of_words", repeated("x", 5000)},
                      BadInputCase{"thousands_of_options", repeated("-text", 5000)},
                      BadInputCase{"thousands_of_parameters",
                                   [] {
                                     std::vector<std::string> words = repeated("p", 5000);
                                     words.front() = "DIR";
                                     return words;
                                   }()},
                      BadInputCase{"huge_word", {std::string(100000, 'w')}},
                      BadInputCase{"huge_option_word", {"-" + std::string(100000, 't')}},
                      BadInputCase{"huge_image_name", {"GET", std::string(100000, 'i'), "*.*"}},
                      BadInputCase{"high_bytes", {"\x80\xFF", "\xC4\xC9\xD2"}},
                      BadInputCase{"high_byte_option",
                                   {"-\xF4"
                                    "ext",
                                    "dir"}},
                      BadInputCase{"high_bytes_as_parameters", {"DIR", "\xE9\xE9.dsk", "\xFF*.*"}}),
    label_of_case<BadInputCase>);

// Bad vectors whose screen is known: the front end still answers in full.
TEST(FrontEndBadInputOutput, UnknownWordsGiveTheShortUsage) {
  if (korlix_is_windows_build())
    GTEST_SKIP()
        << "a word of 100,000 characters is longer than a Windows command line may be (32,767 characters)";
  const std::vector<std::vector<std::string>> vectors = {
      {"", ""}, repeated("x", 5000), repeated("-text", 5000), {std::string(100000, 'w')}, {"\xC4\xC9\xD2"}};
  for (const std::vector<std::string>& words : vectors) {
    RunResult run = run_korlix(words);
    EXPECT_EQ(run.output, expected_text("usage.txt"))
        << words.size() << " words, first of " << words[0].size();
    EXPECT_EQ(run.status, 1);
  }
}

TEST(FrontEndBadInputOutput, LongImagePathIsReportedWhole) {
  if (korlix_is_windows_build())
    GTEST_SKIP()
        << "a path of 100,000 characters is longer than a Windows command line may be (32,767 characters)";
  ScratchDir folder;
  std::string path(100000, 'i');
  RunResult run = run_korlix({"DIR", path}, folder.path());
  EXPECT_EQ(run.output, halted("File", "Cannot open disc image '" + path + "'"));
  EXPECT_EQ(run.status, 2);
}

// Output that cannot be written is a failure of the run, said on standard
// error: a listing, a help screen, a copy whose lines are lost.
TEST(FrontEndOutputLost, FullDiscForStandardOutputFailsTheRun) {
  if (korlix_is_windows_build()) GTEST_SKIP() << "standard output sent to /dev/full by a POSIX shell";
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  ScratchDir folder;
  DiscBuilder disc;
  disc.add_file(disc_file("A", "COM", numbered_bytes(300, 1)));
  disc.write(folder / "disc.dsk", ImageFormat::Dsk);
  const struct {
    std::vector<std::string> words;
    int status;  // with standard output intact
  } cases[] = {
      {{"DIR", "disc.dsk"}, 0}, {{"all"}, 1}, {{"GET", "disc.dsk", "*.*"}, 0}, {{"DIR", "x.dsk"}, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0]);
    EXPECT_EQ(run_korlix(c.words, folder.path()).status, c.status);
    const RunResult lost = run_korlix_after("exec >/dev/full", c.words, folder.path());
    EXPECT_EQ(lost.status, 2);
    EXPECT_EQ(lost.errors, "KORLIX: Could not write standard output: No space left on device\n");
  }
  // The file itself was written all the same.
  EXPECT_EQ(read_bytes(folder / "A.COM").size(), 384u);
}

// The cuts of EveryCommandEndsInOrderAtAnyLength over one image.
void cut_at_any_length(const std::vector<std::uint8_t>& intact, std::size_t end_of_file_data) {
  const ScratchDir good_folder;
  const std::string good = (good_folder / "good.dsk").string();
  write_bytes(good, intact);
  const auto halted_or = [](const char* whole_ending) {
    return [whole_ending](std::size_t length, const RunResult& result) {
      expect_orderly_end(length, result);
      if (result.status == 2) {
        EXPECT_EQ(result.output.rfind(HALTED_BANNER, 0), 0u) << length << ": " << result.output;
      } else {
        EXPECT_TRUE(result.output.ends_with(whole_ending)) << length << ": " << result.output;
      }
    };
  };
  struct CutCase {
    std::vector<std::string> words;
    std::size_t step;
    std::function<void(std::size_t, const RunResult&)> check;
  };
  const CutCase cases[] = {
      {{"DIR", "cut.dsk"}, 509, halted_or(" found.\n")},
      {{"DELDIR", "cut.dsk"}, 577, halted_or(" found.\n")},
      {{"MAP", "cut.dsk"}, 509, halted_or(" \n")},
      {{"CHECK", "cut.dsk"}, 613, expect_orderly_end},
      {{"GET", "cut.dsk", "*.*"}, 733, expect_orderly_end},
      {{"DELGET", "cut.dsk", "*.*"}, 701, expect_orderly_end},
      {{"COMP", good, "cut.dsk"}, 811, expect_orderly_end},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.words[0]);
    run_over_cut_images(intact, end_of_file_data, c.step, "cut.dsk", c.words, c.check);
  }
}

// Every command that reads an image, over one disc cut at many lengths
// through its headers, system tracks, directory and file data: each run
// ends in order, with status 0 or 2 and nothing on standard error (the
// sanitizer build catches a stray read), and DIR and MAP either halt or
// give their whole listing or map. COMP compares the intact disc with the
// cut one. Each command has a step of its own, so that the cuts fall at
// different places of the sectors. The disc is cut as an extended and as a
// standard DSK image.
TEST(CutImages, EveryCommandEndsInOrderAtAnyLength) {
  DiscBuilder disc;
  disc.add_file(disc_file("DATA", "BIN", numbered_bytes(4096, 6)));  // tracks 2 and 3
  const std::vector<std::uint8_t> extended = disc.build(ImageFormat::Dsk);
  const std::vector<std::uint8_t> standard = standard_dsk(disc);
  {
    SCOPED_TRACE("extended DSK");
    cut_at_any_length(extended, dsk_track_offset(extended, 4));
  }
  SCOPED_TRACE("standard DSK");
  cut_at_any_length(standard, standard_dsk_track_offset(standard, 4));
}

}  // namespace
}  // namespace korlix::testing
