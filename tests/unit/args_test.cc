/*
 * Checks how a command line is split into option settings and positional words, and how option
 * words and their values are compared, converted and refused. A test builds an argument array with
 * Words, hands it to parse_arguments with a table of options, then reads the returned vector and
 * the globals the table points at. Those globals outlive a test, so the expected values hold only
 * because a parse puts the defaults back before it scans. Bad values end the process, so those
 * cases run in a death test's child.
 */
#include "cli/args.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/memory.h"
#include "base/settings.h"
#include "tests/support/case_labels.h"

namespace korlix {
namespace {

// An argument array like the one a process gets: writable words, then a
// null slot. The first word is the program's path.
class Words {
 public:
  // The list form takes the words spelled out in a test; the vector form below takes rows
  // assembled at run time.
  Words(std::initializer_list<std::string> words) : texts_(words) {}
  explicit Words(std::vector<std::string> words) : texts_(std::move(words)) {}

  // Leaves out the closing null slot, as a process's own count does.
  int argc() { return static_cast<int>(texts_.size()); }
  // Rebuilds the pointer array on each call, so an array from an earlier call must not be used
  // after a new one. The pointers lead into texts_, so they last only as long as this object.
  char** argv() {
    pointers_.clear();
    for (std::string& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
    return pointers_.data();
  }

 private:
  // Owns the characters. It isn't changed after construction, so the addresses given out by argv()
  // stay good.
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
};

// The vector's words as texts, in order.
std::vector<std::string> positional_words(const ArgVector* args) {
  // Copies the texts, so the result can be compared with a case's list by value;
  // HoldsTheProcessWordsThemselves compares addresses instead.
  std::vector<std::string> words;
  for (std::int32_t i = 0; i < arg_count(args); ++i) words.emplace_back(arg_get(args, i));
  return words;
}

// The returned vector points into the texts of `words`, so `words` must outlive it. The tests
// declare `words` first, which makes it the last of the two to be destroyed.
ArgVectorPtr parse(Words& words, const OptionSpec* table) {
  return ArgVectorPtr(parse_arguments(words.argc(), words.argv(), table));
}

// --- KORLIX's own table -------------------------------------------------

struct KorlixScanCase {
  // Also becomes the test's name through label_of_case, so it must be unique in its list and use
  // only letters, digits and underscores.
  const char* label;
  // The test puts "korlix" in front, so a row with no words still gives an array of one.
  std::vector<std::string> words;  // after the program path
  std::vector<std::string> positional;
  std::int32_t text;
  std::int32_t raw;
  std::int32_t help;
};

// Failure messages name the row rather than dump its bytes.
void PrintTo(const KorlixScanCase& row, std::ostream* out) { *out << row.label; }

class KorlixOptionScan : public ::testing::TestWithParam<KorlixScanCase> {};

// All three flags are compared in each row, so an option that sets a neighbour's flag by mistake
// fails too.
TEST_P(KorlixOptionScan, SetsFlagsAndKeepsPositionalWords) {
  const KorlixScanCase& c = GetParam();
  std::vector<std::string> all{"korlix"};
  all.insert(all.end(), c.words.begin(), c.words.end());
  Words words(all);
  ArgVectorPtr args = parse(words, korlix_options);
  ASSERT_NE(args, nullptr);
  EXPECT_EQ(positional_words(args.get()), c.positional);
  EXPECT_EQ(text_mode, c.text);
  EXPECT_EQ(raw_mode, c.raw);
  EXPECT_EQ(help_requested, c.help);
}

// After a match, the next word is tried against the later rows with its first character ignored.
// In {"-text", "x?", "DIR"}, -text sets text to 1, x? then matches the row "?" and sets help to 1,
// and DIR matches nothing and stays positional. A word that no later row takes is looked at afresh
// and then needs a real prefix, which is how -raw followed by -text sets both. Flags toggle: -text
// twice goes from 0 to 1 and back to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, KorlixOptionScan,
    ::testing::Values(
        KorlixScanCase{"no_words", {}, {}, 0, 0, 0},
        KorlixScanCase{"upper_case_dash", {"-TEXT"}, {}, 1, 0, 0},
        KorlixScanCase{"mixed_case_slash", {"/Text"}, {}, 1, 0, 0},
        KorlixScanCase{"text_twice_flips_back", {"-text", "-text"}, {}, 0, 0, 0},
        KorlixScanCase{"help_twice_flips_back", {"-?", "-?"}, {}, 0, 0, 0},
        KorlixScanCase{"unknown_option_is_a_word", {"-x"}, {"-x"}, 0, 0, 0},
        KorlixScanCase{"lone_dash_is_a_word", {"-"}, {"-"}, 0, 0, 0},
        KorlixScanCase{"lone_slash_is_a_word", {"/"}, {"/"}, 0, 0, 0},
        KorlixScanCase{"double_dash_is_a_word", {"--text"}, {"--text"}, 0, 0, 0},
        KorlixScanCase{"option_with_tail_is_a_word", {"-?DIR"}, {"-?DIR"}, 0, 0, 0},
        KorlixScanCase{"options_among_words", {"DIR", "-text", "a.dsk"}, {"DIR", "a.dsk"}, 1, 0, 0},
        KorlixScanCase{"later_row_takes_next_word_whatever_its_prefix", {"-text", "xraw"}, {}, 1, 1, 0},
        KorlixScanCase{"text_then_slash_help", {"-text", "/?"}, {}, 1, 0, 1},
        KorlixScanCase{"help_then_text", {"-?", "-text"}, {}, 1, 0, 1},
        KorlixScanCase{"all_three_in_one_scan", {"-text", "-raw", "-?"}, {}, 1, 1, 1},
        KorlixScanCase{"raw_then_text_in_two_scans", {"-raw", "-text"}, {}, 1, 1, 0},
        // After -raw only the row "?" is left to try, so xtext is a word.
        KorlixScanCase{"earlier_rows_not_tried_after_a_match", {"-raw", "xtext"}, {"xtext"}, 0, 1, 0},
        KorlixScanCase{"any_first_character_after_a_match", {"-text", "x?", "DIR"}, {"DIR"}, 1, 0, 1},
        KorlixScanCase{"second_text_starts_a_new_scan", {"-text", "-text", "-raw"}, {}, 0, 1, 0},
        KorlixScanCase{"empty_word_after_a_match", {"-text", ""}, {""}, 1, 0, 0},
        KorlixScanCase{"empty_words", {"", ""}, {"", ""}, 0, 0, 0},
        // Only A to Z fold: 0xD4 is 'T' with the top bit set, not a letter.
        KorlixScanCase{"high_byte_does_not_fold",
                       {"-\xD4"
                        "EXT"},
                       {"-\xD4"
                        "EXT"},
                       0,
                       0,
                       0}),
    testing::label_of_case<KorlixScanCase>);

// A word the caller says is never an option (KORLIX's command words) ends
// the scan of later rows, where any other word is still tried.
TEST(KorlixOptionScan, AWordThatIsNeverAnOptionEndsTheScan) {
  // Without this test, DRAW after -text would be lost: with its first character ignored it reads
  // RAW and matches the later row "raw". Words such as xraw are not covered by it and still set
  // the flag.
  const WordTest is_draw = [](const char* word) { return equal_ignoring_case(word, "DRAW"); };
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> positional;
    std::int32_t text, raw;
  };
  // Each row needs at least two words, since the failure messages below print words[1].
  const std::vector<Case> cases = {
      {{"-text", "DRAW", "a.dsk"}, {"DRAW", "a.dsk"}, 1, 0},
      {{"-text", "draw"}, {"draw"}, 1, 0},
      {{"-text", "xraw"}, {}, 1, 1},
      {{"-raw", "DRAW"}, {"DRAW"}, 0, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> all{"korlix"};
    all.insert(all.end(), c.words.begin(), c.words.end());
    Words words(all);
    ArgVectorPtr args(parse_arguments(words.argc(), words.argv(), korlix_options, is_draw));
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(positional_words(args.get()), c.positional) << c.words[1];
    EXPECT_EQ(text_mode, c.text) << c.words[1];
    EXPECT_EQ(raw_mode, c.raw) << c.words[1];
  }
}

// EXPECT_EQ on two char pointers compares addresses, not characters, which is what this test
// wants.
TEST(ArgVector, HoldsTheProcessWordsThemselves) {
  Words words{"korlix", "DIR", "-raw", "a.dsk"};
  char** argv = words.argv();
  ArgVectorPtr args(parse_arguments(words.argc(), argv, korlix_options));
  ASSERT_NE(args, nullptr);
  // An assertion that stops the test here, because the index checks below only make sense for
  // exactly two words.
  ASSERT_EQ(arg_count(args.get()), 2);
  // Handlers edit words in place, so the vector must point at argv's texts.
  EXPECT_EQ(arg_get(args.get(), 0), argv[1]);
  // Vector index 1 is argv[3]: argv[0] is the program path and argv[2], -raw, was taken as an
  // option.
  EXPECT_EQ(arg_get(args.get(), 1), argv[3]);
  // An index equal to the count is already out of range and gives null, as do far larger and
  // negative ones.
  EXPECT_EQ(arg_get(args.get(), 2), nullptr);
  EXPECT_EQ(arg_get(args.get(), 100), nullptr);
  EXPECT_EQ(arg_get(args.get(), -1), nullptr);
}

TEST(ArgVector, NullVectorAnswersEmpty) {
  EXPECT_EQ(arg_count(nullptr), 0);
  EXPECT_EQ(arg_get(nullptr, 0), nullptr);
  free_arguments(nullptr);
}

// The flag starts at 1 so that the final 0 proves the defaults were applied even though no vector
// could be made.
TEST(ArgVector, AllocationFailureGivesNullAndDefaultFlags) {
  text_mode = 1;
  Words words{"korlix", "-text", "DIR"};
  memory_fail_after(0);
  ArgVector* args = parse_arguments(words.argc(), words.argv(), korlix_options);
  // Switches the forced failure off before anything is checked, so that it cannot spill into later
  // code or tests.
  memory_fail_after(-1);
  EXPECT_EQ(args, nullptr);
  EXPECT_EQ(text_mode, 0);
  free_arguments(args);
}

// With no table there is nothing to match, so even words with an option prefix are kept. The last
// call only has to return.
TEST(ArgVector, NullTableMakesEveryWordPositional) {
  Words words{"korlix", "-text", "/?", "x"};
  ArgVectorPtr args = parse(words, nullptr);
  ASSERT_NE(args, nullptr);
  EXPECT_EQ(positional_words(args.get()), (std::vector<std::string>{"-text", "/?", "x"}));
  apply_option_defaults(nullptr);
}

TEST(ArgVector, OddArgumentArraysAreScannedSafely) {
  // No program path at all, and no array at all.
  char* none[] = {nullptr};
  // A count of 0 leaves no program path to skip; the result is an empty vector, not null, which is
  // kept for failed allocation.
  ArgVectorPtr empty(parse_arguments(0, none, korlix_options));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(arg_count(empty.get()), 0);
  ArgVectorPtr missing(parse_arguments(3, nullptr, korlix_options));
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(arg_count(missing.get()), 0);

  // A count larger than the array: the scan stops at the null slot.
  char program[] = "korlix";
  // Writable arrays rather than literals, because argv holds char pointers.
  char word[] = "DIR";
  char* short_array[] = {program, word, nullptr};
  // The count claims 5 but the array has two words, so reading on past index 2, the null slot,
  // would run off its end.
  ArgVectorPtr clipped(parse_arguments(5, short_array, korlix_options));
  ASSERT_NE(clipped, nullptr);
  EXPECT_EQ(positional_words(clipped.get()), std::vector<std::string>{"DIR"});
}

// Of the 5000 short words, 2500 are -text and 2500 are "w". The "w" words and the two huge ones
// stay positional, giving 2502, so index 2501 is the last huge word. An even number of toggles
// leaves text_mode at 0.
TEST(ArgVector, ThousandsOfWordsAndHugeWords) {
  std::vector<std::string> all{"korlix"};
  for (int i = 0; i < 5000; ++i) all.push_back(i % 2 == 0 ? "-text" : "w");
  all.push_back("-" + std::string(100000, 't'));
  all.push_back(std::string(100000, '\xE9'));
  Words words(all);
  ArgVectorPtr args = parse(words, korlix_options);
  ASSERT_NE(args, nullptr);
  EXPECT_EQ(arg_count(args.get()), 2502);
  EXPECT_EQ(std::strlen(arg_get(args.get(), 2501)), 100000u);
  EXPECT_EQ(text_mode, 0);
}

// --- Comparison -----------------------------------------------------------

struct CaseCompare {
  const char* a;
  const char* b;
  bool equal;
};

// The pairs [ and {, @ and `, ] and }, and 0xC4 and 0xE4 each differ only in bit 0x20, just as A
// and a do, so a fold that merely sets that bit would wrongly call them equal. Null equals null
// but not the empty string.
TEST(EqualIgnoringCase, FoldsOnlyTheLettersAToZ) {
  const CaseCompare cases[] = {
      {"text", "TEXT", true},   {"DelGet", "dELgET", true}, {"", "", true},         {"text", "tex", false},
      {"tex", "text", false},   {"a", "b", false},          {"[", "{", false},      {"@", "`", false},
      {"]", "}", false},        {"\xC4", "\xE4", false},    {"\xE4", "\xE4", true}, {"DIR", "DIR ", false},
      {nullptr, nullptr, true}, {nullptr, "", false},       {"", nullptr, false},
  };
  for (const CaseCompare& c : cases) {
    EXPECT_EQ(equal_ignoring_case(c.a, c.b), c.equal)
        << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)");
  }
}

// --- Integer, Real and String rows -----------------------------------------

std::int32_t number_option = 0;
float real_option = 0.0f;
// A table row carries a pointer but no size, so a String row's buffer must have the full
// OPTION_STRING_CAPACITY.
char text_option[OPTION_STRING_CAPACITY];

// Integer and Real defaults share one 32-bit field, so the real one is stored as the bit pattern
// of 1.5f; a plain conversion would give 1. A String default sits in the last field, and the row
// with a null name ends the table.
constexpr OptionSpec value_options[] = {
    {"n", OptionKind::Integer, &number_option, 7, nullptr},
    {"r", OptionKind::Real, &real_option, std::bit_cast<std::int32_t>(1.5f), nullptr},
    {"s", OptionKind::String, text_option, 0, "dflt"},
    {nullptr, OptionKind::Toggle, nullptr, 0, nullptr},
};

struct ValueCase {
  const char* label;
  std::vector<std::string> words;
  std::int32_t number;
  float real;
  std::string text;
  std::vector<std::string> positional;
};

// Failure messages name the row rather than dump its bytes.
void PrintTo(const ValueCase& row, std::ostream* out) { *out << row.label; }

class ValueOptionScan : public ::testing::TestWithParam<ValueCase> {};

// Compares all three stored values in each row, so options that were not named must show their
// defaults: 7, 1.5 and "dflt".
TEST_P(ValueOptionScan, ConvertsAndStoresTheValue) {
  const ValueCase& c = GetParam();
  std::vector<std::string> all{"korlix"};
  all.insert(all.end(), c.words.begin(), c.words.end());
  Words words(all);
  ArgVectorPtr args = parse(words, value_options);
  ASSERT_NE(args, nullptr);
  EXPECT_EQ(number_option, c.number);
  EXPECT_FLOAT_EQ(real_option, c.real);
  EXPECT_EQ(std::string(text_option), c.text);
  EXPECT_EQ(positional_words(args.get()), c.positional);
}

// The longest value accepted on the command line; the error cases below use 256 characters to step
// just over it.
const std::string longest_value(255, 'v');

INSTANTIATE_TEST_SUITE_P(
    Cases, ValueOptionScan,
    ::testing::Values(
        ValueCase{"defaults", {"x"}, 7, 1.5f, "dflt", {"x"}},
        ValueCase{"digits_then_letters", {"-n", "12abc"}, 12, 1.5f, "dflt", {}},
        ValueCase{"no_digits_gives_zero", {"-n", "abc"}, 0, 1.5f, "dflt", {}},
        ValueCase{"space_and_sign", {"-n", "  -42"}, -42, 1.5f, "dflt", {}},
        ValueCase{"plus_sign", {"/N", "+9z"}, 9, 1.5f, "dflt", {}},
        ValueCase{"too_big_is_held_at_the_top",
                  {"-n", "99999999999"},
                  std::numeric_limits<std::int32_t>::max(),
                  1.5f,
                  "dflt",
                  {}},
        ValueCase{"too_small_is_held_at_the_bottom",
                  {"-n", "-99999999999"},
                  std::numeric_limits<std::int32_t>::min(),
                  1.5f,
                  "dflt",
                  {}},
        ValueCase{"real_with_exponent", {"-r", "2.5e1x"}, 7, 25.0f, "dflt", {}},
        ValueCase{"real_without_digits", {"-r", "abc"}, 7, 0.0f, "dflt", {}},
        ValueCase{"string_value", {"-s", "hello world"}, 7, 1.5f, "hello world", {}},
        ValueCase{"empty_string_value", {"-s", ""}, 7, 1.5f, "", {}},
        ValueCase{"string_of_255_characters", {"-s", longest_value}, 7, 1.5f, longest_value, {}},
        // The value word is taken whatever it looks like.
        ValueCase{"option_word_as_value", {"-n", "-r", "x"}, 0, 1.5f, "dflt", {"x"}},
        ValueCase{"all_three_in_one_scan", {"-n", "3", "-r", "0.5", "-s", "t"}, 3, 0.5f, "t", {}}),
    testing::label_of_case<ValueCase>);

struct OptionErrorCase {
  const char* label;
  std::vector<std::string> words;  // the first is the program's path
};

// Failure messages name the row rather than dump its bytes.
void PrintTo(const OptionErrorCase& row, std::ostream* out) { *out << row.label; }

class ValueOptionError : public ::testing::TestWithParam<OptionErrorCase> {};

// The message goes to standard output; the death test only sees standard
// error, so the child sends one to the other.
void parse_with_stdout_on_stderr(std::vector<std::string> all) {
  // Flushes first, since text still buffered from before would otherwise come out on standard
  // error and spoil the exact match.
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  Words words(std::move(all));
  // Expected to end the process inside this call; if it returns, the death test fails.
  parse_arguments(words.argc(), words.argv(), value_options);
}

TEST_P(ValueOptionError, PrintsTheMessageAndEndsWithStatusOne) {
  const OptionErrorCase& c = GetParam();
  std::string message = c.words[0] + " : Invalid options, try -? option.\n";
  // Eq matches the child's whole standard error, so any extra or missing character fails, and
  // characters special to a regular expression need no escaping.
  EXPECT_EXIT(parse_with_stdout_on_stderr(c.words), ::testing::ExitedWithCode(1), ::testing::Eq(message));
}

// The missing values are cases where the option is the last word. The path with %s and %n must
// come out unchanged; used as a format, it would make the print call read arguments that were
// never passed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValueOptionError,
    ::testing::Values(OptionErrorCase{"integer_without_value", {"korlix", "-n"}},
                      OptionErrorCase{"real_without_value", {"korlix", "x", "-r"}},
                      OptionErrorCase{"string_without_value", {"korlix", "-s"}},
                      OptionErrorCase{"string_of_256_characters", {"korlix", "-s", std::string(256, 'v')}},
                      OptionErrorCase{"huge_string", {"korlix", "-s", std::string(100000, 'v')}},
                      // The program path is printed as it stands, never as a format.
                      OptionErrorCase{"percent_in_program_path", {"./k%s%n%d", "-n"}}),
    testing::label_of_case<OptionErrorCase>);

// The limit for a default is one lower than for a typed value: 255 characters are accepted after
// -s, but a default of 255 leaves the buffer empty instead of being cut short.
TEST(StringOptionDefault, ShorterThan255CharactersIsCopiedLongerLeavesItEmpty) {
  struct DefaultCase {
    std::size_t length;
    bool copied;
  };
  const DefaultCase cases[] = {{0, true}, {254, true}, {255, false}, {1000, false}};
  for (const DefaultCase& c : cases) {
    std::string text(c.length, 'd');
    char buffer[OPTION_STRING_CAPACITY];
    // Filled with 'j' and no terminator, so an empty result can only come from a null byte written
    // by apply_option_defaults.
    std::memset(buffer, 'j', sizeof buffer);
    const OptionSpec table[] = {{"s", OptionKind::String, buffer, 0, text.c_str()},
                                {nullptr, OptionKind::Toggle, nullptr, 0, nullptr}};
    apply_option_defaults(table);
    EXPECT_EQ(std::string(buffer), c.copied ? text : "") << "default of " << c.length << " characters";
  }
}

// A null default must still clear the buffer, so "junk" becomes empty, while a row with a null
// buffer must be passed over even though it has a default.
TEST(StringOptionDefault, NullDefaultOrNullBufferIsAccepted) {
  char buffer[OPTION_STRING_CAPACITY] = "junk";
  const OptionSpec table[] = {{"s", OptionKind::String, buffer, 0, nullptr},
                              {"t", OptionKind::String, nullptr, 0, "x"},
                              {nullptr, OptionKind::Toggle, nullptr, 0, nullptr}};
  apply_option_defaults(table);
  EXPECT_STREQ(buffer, "");
}

}  // namespace
}  // namespace korlix
