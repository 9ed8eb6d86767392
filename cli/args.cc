#include "cli/args.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "base/ascii.h"
#include "base/console.h"
#include "base/memory.h"

namespace korlix {
namespace {

// A String option's value or default may hold at most this many characters;
// the buffer keeps one byte for the terminator.
constexpr std::size_t STRING_VALUE_LIMIT = OPTION_STRING_CAPACITY - 1;

enum class ScanOutcome { None, Consumed, Error };

// Length of text, but never looking further than limit + 1 characters, so
// a huge word is not walked end to end just to learn that it is too long.
std::size_t length_up_to(const char* text, std::size_t limit) {
  std::size_t length = 0;
  while (length <= limit && text[length] != '\0') ++length;
  return length;
}

// The number of argument words the scan may look at: argc, but never past a
// null slot, so an argument array shorter than argc says cannot be overrun.
int usable_word_count(int argc, char** argv) {
  if (argv == nullptr || argc < 0) return 0;
  int count = 0;
  while (count < argc && argv[count] != nullptr) ++count;
  return count;
}

// The word as an option name: without its first character. An empty word
// has no first character to drop; it stays empty and so names no option.
const char* option_name_of(const char* word) { return word[0] != '\0' ? word + 1 : word; }

// A decimal integer as strtol reads it (white space, sign, digits; no
// digits gives 0), held to the 32-bit range instead of wrapping.
std::int32_t to_int32(const char* word) {
  long value = std::strtol(word, nullptr, 10);
  value = std::clamp<long>(value, std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(value);
}

void set_string_default(const OptionSpec& row) {
  if (row.target == nullptr) return;
  char* buffer = static_cast<char*>(row.target);
  buffer[0] = '\0';
  if (row.default_text == nullptr) return;
  std::size_t length = length_up_to(row.default_text, STRING_VALUE_LIMIT);
  // A default that would fill the whole buffer is dropped, not cut.
  if (length >= STRING_VALUE_LIMIT) return;
  std::memcpy(buffer, row.default_text, length + 1);
}

void set_default(const OptionSpec& row) {
  switch (row.kind) {
    case OptionKind::Toggle:
    case OptionKind::Integer:
      if (row.target != nullptr) *static_cast<std::int32_t*>(row.target) = row.default_value;
      break;
    case OptionKind::Real:
      if (row.target != nullptr) *static_cast<float*>(row.target) = std::bit_cast<float>(row.default_value);
      break;
    case OptionKind::String: set_string_default(row); break;
  }
}

// Takes the value word argv[next] of an Integer, Real or String row.
// Returns Error when there is no value word or a String value does not fit.
ScanOutcome take_value(const OptionSpec& row, int argc, char** argv, int& next) {
  if (next >= argc) return ScanOutcome::Error;
  const char* value = argv[next];
  if (row.kind == OptionKind::String) {
    std::size_t length = length_up_to(value, STRING_VALUE_LIMIT);
    if (length > STRING_VALUE_LIMIT) return ScanOutcome::Error;
    if (row.target != nullptr) std::memcpy(row.target, value, length + 1);
  } else if (row.target != nullptr && row.kind == OptionKind::Integer) {
    *static_cast<std::int32_t*>(row.target) = to_int32(value);
  } else if (row.target != nullptr) {
    *static_cast<float*>(row.target) = std::strtof(value, nullptr);
  }
  ++next;
  return ScanOutcome::Consumed;
}

// Applies a row whose name matched argv[next - 1]; next is already past the
// option word.
ScanOutcome take_option(const OptionSpec& row, int argc, char** argv, int& next) {
  if (row.kind != OptionKind::Toggle) return take_value(row, argc, argv, next);
  if (row.target != nullptr) *static_cast<std::int32_t*>(row.target) ^= 1;
  return ScanOutcome::Consumed;
}

// One pass over the table starting at argv[next]. After a match the later
// rows are tried on the word after what the match consumed, whatever that
// word begins with: so "-text xraw" sets both text and raw, but a word that
// `never_options` names ends the pass. The outcome of the last matching row
// stands.
ScanOutcome scan_options(const OptionSpec* table, int argc, char** argv, int& next, WordTest never_options) {
  ScanOutcome outcome = ScanOutcome::None;
  for (const OptionSpec* row = table; row->name != nullptr && next < argc; ++row) {
    if (outcome != ScanOutcome::None && never_options != nullptr && never_options(argv[next])) break;
    if (!equal_ignoring_case(row->name, option_name_of(argv[next]))) continue;
    ++next;
    outcome = take_option(*row, argc, argv, next);
  }
  return outcome;
}

bool looks_like_option(const char* word) { return word[0] == '-' || word[0] == '/'; }

[[noreturn]] void fail_invalid_options(const char* program) {
  if (program != nullptr) console_write(program);
  console_printf(" : Invalid options, try -? option.\n");
  console_flush();
  std::exit(1);
}

// A vector with room for every word and its terminating slot, or null.
ArgVector* new_arg_vector(int word_count) {
  std::unique_ptr<ArgVector> args = memory_new<ArgVector>();
  if (args == nullptr) return nullptr;
  try {
    args->words.resize(static_cast<std::size_t>(word_count) + 1, nullptr);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return args.release();
}

}  // namespace

void apply_option_defaults(const OptionSpec* table) {
  if (table == nullptr) return;
  for (const OptionSpec* row = table; row->name != nullptr; ++row) set_default(*row);
}

ArgVector* parse_arguments(int argc, char** argv, const OptionSpec* table, WordTest never_options) {
  apply_option_defaults(table);
  int word_count = usable_word_count(argc, argv);
  ArgVector* args = new_arg_vector(word_count);
  if (args == nullptr) return nullptr;
  ArgVectorPtr owner(args);
  // argv[0] is the program's path and is never examined.
  int next = 1;
  while (next < word_count) {
    ScanOutcome outcome = ScanOutcome::None;
    if (table != nullptr && looks_like_option(argv[next]))
      outcome = scan_options(table, word_count, argv, next, never_options);
    if (outcome == ScanOutcome::Error) {
      owner.reset();
      fail_invalid_options(argv[0]);
    }
    if (outcome == ScanOutcome::None) args->words[static_cast<std::size_t>(args->count++)] = argv[next++];
  }
  return owner.release();
}

}  // namespace korlix
