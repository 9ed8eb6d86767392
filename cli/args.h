// Option table and argument vector: turns the process's words into option
// flags and the ordered list of positional words.
#pragma once

#include <cstdint>

#include "base/arg_vector.h"

namespace korlix {

enum class OptionKind : std::int32_t { Toggle = 0, Integer = 1, Real = 2, String = 3 };

// Capacity of a String option's target buffer: 255 characters and a NUL.
inline constexpr std::int32_t OPTION_STRING_CAPACITY = 256;

// One row of an option table; a row whose name is null ends the table.
struct OptionSpec {
  const char* name;            // option word without its '-' or '/' prefix
  OptionKind kind;
  void* target;                // int32 (Toggle, Integer), float (Real), char[256] (String)
  std::int32_t default_value;  // Toggle/Integer: the value; Real: the float's bit pattern
  const char* default_text;    // String: the default text, or null
};

// KORLIX's own table: json, text, raw, ? in this order, then the null row.
extern const OptionSpec korlix_options[];

// Gives every row's target its default. A null table does nothing.
void apply_option_defaults(const OptionSpec* table);

// Applies the defaults, then scans argv[1..argc). Returns a new vector (the
// caller releases it with free_arguments), or null when it cannot be
// allocated. On an option error prints "<argv0> : Invalid options, try -?
// option." and ends the process with status 1. `never_options` (or null)
// says which words the word after a matched option never is taken as.
using WordTest = bool (*)(const char* word);
ArgVector* parse_arguments(int argc, char** argv, const OptionSpec* table, WordTest never_options = nullptr);

}  // namespace korlix
