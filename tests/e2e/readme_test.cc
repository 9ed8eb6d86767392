// The README shows real output of each command on the sample discs that the
// build makes. This test runs every example of the README and compares its
// output byte for byte, so the README cannot drift from the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "discbuilder/host_files.h"
#include "tests/support/run_korlix.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

namespace fs = std::filesystem;

struct Example {
  std::string command;   // the line after "$ "
  std::string expected;  // the lines after it, each with its line end
};

// Every fenced ```console block whose first line is a "$ " command.
std::vector<Example> readme_examples(const fs::path& readme) {
  std::ifstream in(readme);
  std::vector<Example> examples;
  std::string line;
  bool in_block = false;
  while (std::getline(in, line)) {
    if (!in_block && line == "```console") {
      in_block = true;
      examples.push_back({});
    } else if (in_block && line == "```") {
      in_block = false;
    } else if (in_block && examples.back().command.empty() && line.starts_with("$ ")) {
      examples.back().command = line.substr(2);
    } else if (in_block) {
      examples.back().expected += line + "\n";
    }
  }
  return examples;
}

// Splits a shell line of plain words and '...'-quoted words.
std::vector<std::string> shell_words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string word;
  while (in >> word) {
    if (word.size() >= 2 && word.front() == '\'' && word.back() == '\'') word = word.substr(1, word.size() - 2);
    words.push_back(word);
  }
  return words;
}

TEST(Readme, ExamplesShowWhatKorlixPrintsForTheSampleDiscs) {
  if (korlix_is_windows_build())
    GTEST_SKIP() << "the README shows the Linux output, with '/' in the paths that GET prints";
  const std::vector<Example> examples = readme_examples(fs::path(KORLIX_SOURCE_DIR) / "README.md");
  ASSERT_GE(examples.size(), 6u);
  ScratchDir scratch;
  for (const char* disc : {"sample.dsk", "sample.img", "sample2.dsk", "damaged.dsk", "reread.dsk"}) {
    fs::copy_file(fs::path(KORLIX_SAMPLE_DIR) / disc, scratch / disc);
  }
  for (const Example& example : examples) {
    SCOPED_TRACE(example.command);
    std::vector<std::string> words = shell_words(example.command);
    // "mkdir out && korlix ..." makes the destination folder first.
    if (words.size() > 3 && words[0] == "mkdir" && words[2] == "&&") {
      fs::create_directory(scratch / words[1]);
      words.erase(words.begin(), words.begin() + 3);
    }
    ASSERT_FALSE(words.empty());
    ASSERT_EQ(words.front(), "korlix");
    words.erase(words.begin());
    const RunResult result = run_korlix(words, scratch.path());
    EXPECT_EQ(result.output, example.expected);
    // A failure halts the run; CHECK fails a run that found damage, GET one
    // that named a problem of a file ("  + " lines), DRAW one that drew an
    // image with errors.
    const bool drew_errors = example.expected.find("   Drew ") != std::string::npos &&
                             example.expected.find(", 0 with errors.\n") == std::string::npos;
    const bool reports_failure = example.expected.find("*** KORLIX HALTED ***") != std::string::npos ||
                                 example.expected.find("  DAMAGED\n") != std::string::npos ||
                                 example.expected.find("\n  + ") != std::string::npos || drew_errors;
    EXPECT_EQ(result.status, reports_failure ? 2 : 0);
  }
}

}  // namespace
}  // namespace korlix::testing
