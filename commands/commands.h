// The command handlers named by the command table.
#pragma once

#include <cstdint>

#include "base/arg_vector.h"

namespace korlix {

// How the front end calls a handler: carry the command out with the words
// of the run, or print its parameter line or its long help (no words).
enum class CommandMode : std::int32_t { Run = 0, Syntax = 1, Help = 2 };

using CommandHandler = void (*)(ArgVector* args, CommandMode mode);

// The images a run reads and reports on, by the words that name them: the
// image of its first word, the system image NEW's second word may name,
// the two images of its first two words (COMP), or MERGE's reads, told one
// by one as they are opened.
enum class ReportedImages : std::int32_t { FirstWord = 0, SecondWord = 1, FirstTwoWords = 2, Reads = 3 };

void cmd_map(ArgVector* args, CommandMode mode);
void cmd_comp(ArgVector* args, CommandMode mode);
void cmd_dir(ArgVector* args, CommandMode mode);
void cmd_deldir(ArgVector* args, CommandMode mode);
void cmd_get(ArgVector* args, CommandMode mode);
void cmd_delget(ArgVector* args, CommandMode mode);
void cmd_check(ArgVector* args, CommandMode mode);
void cmd_new(ArgVector* args, CommandMode mode);
void cmd_put(ArgVector* args, CommandMode mode);
void cmd_copy(ArgVector* args, CommandMode mode);
void cmd_merge(ArgVector* args, CommandMode mode);

}  // namespace korlix
