// What the command handlers share: their answer to the two help modes, and
// the first steps of a run (the image word and the file pattern).
#pragma once

#include <cstdint>
#include <string_view>

#include "base/arg_vector.h"
#include "commands/commands.h"
#include "dosdir/name_key.h"

namespace korlix {

// What a handler says about itself: its parameter line (mode Syntax, one
// line ending in "\n") and its long help (mode Help).
struct CommandText {
  std::string_view parameters;
  std::string_view help;
  // The most words after the command word that the parameter line names;
  // -1 where the handler does not hold a run to it.
  std::int32_t most_parameters = -1;
};

// In the modes Syntax and Help prints the matching text and returns true.
// In mode Run prints nothing and returns false: the handler does its work.
bool answer_help_mode(const CommandText& text, CommandMode mode);

// True when the run has no more words after the command word than the
// text's parameter line names; otherwise false after "Too many
// parameters".
bool parameters_fit(const ArgVector* args, const CommandText& text);

// The image path, word 1 of the run; null after "No disc image name
// supplied" when there is none.
const char* image_word(const ArgVector* args);

// The pattern of a file specification as the user typed it (null: every
// name). Its drive byte is '?', so neither a drive prefix the user typed
// nor the user bytes of the entries restrict a search.
NameKey search_pattern(const char* typed);

}  // namespace korlix
