// The error reporter, the command table and the entry point called in
// process.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/report.h"
#include "cli/command_table.h"
#include "commands/commands.h"
#include "discbuilder/disc_builder.h"
#include "discbuilder/host_files.h"
#include "tests/support/run_korlix.h"

namespace korlix {
namespace {

// Runs the action inside a googletest stdout capture and returns what it printed. Googletest
// aborts on a nested capture, so the action must not start one of its own.
std::string printed_by(const std::function<void()>& action) {
  ::testing::internal::CaptureStdout();
  action();
  return ::testing::internal::GetCapturedStdout();
}

std::string report_text(const std::string& word, const std::string& message) {
  return "*** KORLIX HALTED ***\n" + word + " Error -> " + message + "\n";
}

// --- Reporter --------------------------------------------------------------

TEST(Reporter, ChoosesTheClassWordByValue) {
  struct ClassCase {
    std::int32_t value;
    const char* word;
  };
  // Values 3 and 4 share the word Einstein, while 5 and -1, just outside the run 0 to 4, fall back
  // to Syntax, so an unexpected number still gives a readable report.
  const ClassCase cases[] = {{0, "Syntax"},   {1, "Resource"}, {2, "File"},   {3, "Einstein"},
                             {4, "Einstein"}, {5, "Syntax"},   {-1, "Syntax"}};
  for (const ClassCase& c : cases) {
    std::string out = printed_by([&] { report_error("Disc image is too small", nullptr, c.value); });
    EXPECT_EQ(out, report_text(c.word, "Disc image is too small")) << "class " << c.value;
  }
  EXPECT_EQ(printed_by([] { report_error("m", nullptr, ErrorClass::Resource); }),
            report_text("Resource", "m"));
}

TEST(Reporter, FormsTheMessageWithoutReadingDataAsAFormat) {
  struct MessageCase {
    const char* label;
    const char* format;
    const char* argument;
    std::string message;
  };
  const std::string long_path(5000, 'p');
  // A null argument leaves %s in the text as it stands, and conversion letters inside an argument
  // come out literally. The 5000-character row would expose a fixed-size message buffer by a
  // shortened message.
  const MessageCase cases[] = {
      {"argument in place", "Cannot open disc image '%s'", "x.dsk", "Cannot open disc image 'x.dsk'"},
      {"null argument keeps the place", "Cannot open disc image '%s'", nullptr,
       "Cannot open disc image '%s'"},
      {"percent in argument", "Cannot open disc image '%s'", "a%d%s%n.dsk",
       "Cannot open disc image 'a%d%s%n.dsk'"},
      {"argument of 5000 characters", "Cannot create disc image '%s'", long_path.c_str(),
       "Cannot create disc image '" + long_path + "'"},
  };
  for (const MessageCase& c : cases) {
    EXPECT_EQ(printed_by([&] { report_error(c.format, c.argument, ErrorClass::File); }),
              report_text("File", c.message))
        << c.label;
  }
}

TEST(Reporter, MarksTheRunAsFailedUntilReset) {
  // The failure flag outlives a single test and earlier tests may have reported errors, so it is
  // cleared before the first expectation.
  reset_run_status();
  EXPECT_FALSE(run_failed());
  printed_by([] { report_error("No disc image name supplied", nullptr, ErrorClass::Syntax); });
  EXPECT_TRUE(run_failed());
  reset_run_status();
  EXPECT_FALSE(run_failed());
}

// --- Command table ---------------------------------------------------------

TEST(CommandTable, FindsTheFirstRowIgnoringTheCaseOfLetters) {
  struct LookupCase {
    const char* word;
    const char* row;  // the row's name, or null for no row
    CommandHandler handler;
  };
  // COMP and COMPARE share a handler, so the row name is compared as well as the handler to tell
  // which row was found. DI and DIRX show that neither a prefix nor a longer word matches DIR.
  const LookupCase cases[] = {
      {"MAP", "MAP", cmd_map},          {"comp", "COMP", cmd_comp},   {"Compare", "COMPARE", cmd_comp},
      {"dir", "DIR", cmd_dir},          {"gEt", "GET", cmd_get},      {"deldir", "DELDIR", cmd_deldir},
      {"DELGET", "DELGET", cmd_delget}, {nullptr, nullptr, nullptr},  {"", nullptr, nullptr},
      {"DI", nullptr, nullptr},         {"DIRX", nullptr, nullptr},   {"all", nullptr, nullptr},
      {"-?", nullptr, nullptr},         {"D\xC9R", nullptr, nullptr},  // 0xC9 is 'I' with the top bit set
  };
  for (const LookupCase& c : cases) {
    const CommandEntry* entry = find_command(c.word);
    std::string label = c.word != nullptr ? c.word : "(null)";
    if (c.row == nullptr) {
      EXPECT_EQ(entry, nullptr) << label;
      continue;
    }
    ASSERT_NE(entry, nullptr) << label;
    EXPECT_STREQ(entry->name, c.row) << label;
    EXPECT_EQ(entry->handler, c.handler) << label;
  }
}

// --- Entry point in process ------------------------------------------------

int run_main(std::vector<std::string> words) {
  // The pointers refer to the strings in words, which is taken by value and lives until the call
  // returns, so the entry point gets writable text. The closing null is not counted: three words
  // give argc 3 and four pointers.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return korlix_main(static_cast<int>(words.size()), argv.data());
}

TEST(EntryPoint, UnallocatableArgumentsGiveTheShortUsage) {
  int status = -1;
  std::string out = printed_by([&] {
    // The simulated failure stays set until it is lifted, so -1 is passed as soon as the run
    // returns; otherwise later allocations in this process could fail too.
    memory_fail_after(0);
    status = run_main({"korlix", "DIR", "x.dsk"});
    memory_fail_after(-1);
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, testing::expected_text("usage.txt"));
}

TEST(EntryPoint, EachRunStartsWithAFreshFailureStatus) {
  discbuilder::ScratchDir folder;
  std::string disc;
  printed_by([&] { disc = discbuilder::DiscBuilder(40, 1).write(folder / "empty.dsk", ImageFormat::Dsk).string(); });

  int failed = -1;
  std::string out = printed_by([&] { failed = run_main({"korlix", "-?", "-?", "DIR"}); });
  EXPECT_EQ(failed, 2);
  EXPECT_EQ(out, report_text("Syntax", "No disc image name supplied"));

  // This second run in the same process would return nonzero if the failure recorded by the first
  // one survived, so korlix_main has to clear the flag itself.
  int clean = -1;
  printed_by([&] { clean = run_main({"korlix", "DIR", disc}); });
  EXPECT_EQ(clean, 0);
}

}  // namespace
}  // namespace korlix
