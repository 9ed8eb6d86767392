// The command table and the entry point, called in process.
#include "cli/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/report.h"
#include "commands/commands.h"
#include "discbuilder/disc_builder.h"
#include "discbuilder/host_files.h"
#include "tests/support/printed_by.h"
#include "tests/support/run_korlix.h"

namespace korlix::testing {
namespace {

TEST(CommandTable, FindsTheFirstRowIgnoringTheCaseOfLetters) {
  struct LookupCase {
    const char* word;
    const char* row;  // the row's name, or null for no row
    CommandHandler handler;
  };
  const LookupCase cases[] = {
      {"MAP", "MAP", cmd_map},          {"comp", "COMP", cmd_comp},
      {"Compare", "COMPARE", cmd_comp}, {"dir", "DIR", cmd_dir},
      {"gEt", "GET", cmd_get},          {"deldir", "DELDIR", cmd_deldir},
      {"DELGET", "DELGET", cmd_delget}, {"check", "CHECK", cmd_check},
      {nullptr, nullptr, nullptr},      {"", nullptr, nullptr},
      {"DI", nullptr, nullptr},         {"DIRX", nullptr, nullptr},
      {"all", nullptr, nullptr},        {"-?", nullptr, nullptr},
      {"D\xC9R", nullptr, nullptr},  // 0xC9 is 'I' with the top bit set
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

// A row's count of parameters is what its handler's parameter line names:
// a parameter added to the line, or taken from it, without its row would
// refuse a word the help offers, or let one through that no handler reads.
TEST(CommandTable, EachRowTakesTheWordsOfItsParameterLine) {
  for (const CommandEntry* row = command_table; row->name != nullptr; ++row) {
    const std::string line = printed_by([&] { row->handler(nullptr, CommandMode::Syntax); });
    // "[<image3> ...]" stands for as many reads as the row lets in: sixteen
    // with the two before it, then the new image.
    const bool repeated = line.find("...") != std::string::npos;
    const auto named = std::count(line.begin(), line.end(), '<');
    EXPECT_EQ(row->most_parameters, repeated ? 17 : named) << row->name << ": " << line;
  }
}

// The words a row names are the parameters its line names there: a row
// that named another word would take the files, or write them, from a word
// the user meant for something else. The image word of a row that takes a
// folder is its line's <image>.
TEST(CommandTable, EachRowNamesTheWordsOfItsParameterLine) {
  for (const CommandEntry* row = command_table; row->name != nullptr; ++row) {
    std::vector<std::string> line = {row->name};
    std::istringstream words(printed_by([&] { row->handler(nullptr, CommandMode::Syntax); }));
    for (std::string word; words >> word;) line.push_back(word);
    const auto word_at = [&](std::int32_t place) {
      return place < static_cast<std::int32_t>(line.size()) ? line[static_cast<std::size_t>(place)] : "";
    };
    const CommandWords& named = row->words;
    if (named.folder != FolderUse::NotTaken) {
      EXPECT_EQ(word_at(first_image_word(named.images)), "<image>") << row->name;
    }
    if (named.source != NO_WORD) {
      EXPECT_EQ(word_at(named.source), "<source>") << row->name;
    }
    if (named.destination != NO_WORD) {
      EXPECT_EQ(word_at(named.destination), "[<dest>]") << row->name;
    }
    EXPECT_EQ(named.folder == FolderUse::Extract, named.destination != NO_WORD) << row->name;
  }
}

// --- Entry point in process ------------------------------------------------

int run_main(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return korlix_main(static_cast<int>(words.size()), argv.data());
}

TEST(EntryPoint, UnallocatableArgumentsGiveTheShortUsage) {
  int status = -1;
  std::string out = printed_by([&] {
    memory_fail_after(0);
    status = run_main({"korlix", "DIR", "x.dsk"});
    memory_fail_after(-1);
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, expected_text("usage.txt"));
}

TEST(EntryPoint, EachRunStartsWithAFreshFailureStatus) {
  discbuilder::ScratchDir folder;
  std::string disc;
  printed_by(
      [&] { disc = discbuilder::DiscBuilder(40, 1).write(folder / "empty.dsk", ImageFormat::Dsk).string(); });

  int failed = -1;
  std::string out = printed_by([&] { failed = run_main({"korlix", "-?", "-?", "DIR"}); });
  EXPECT_EQ(failed, 2);
  EXPECT_EQ(out, halted("Syntax", "No disc image name supplied"));

  int clean = -1;
  printed_by([&] { clean = run_main({"korlix", "DIR", disc}); });
  EXPECT_EQ(clean, 0);
}

}  // namespace
}  // namespace korlix::testing
