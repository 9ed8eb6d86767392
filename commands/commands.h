// The command handlers named by the command table.
#pragma once

#include <cstdint>

#include "base/arg_vector.h"
#include "base/command_words.h"

namespace korlix {

// How the front end calls a handler: carry the command out with the words
// of the run, or print its parameter line or its long help (no words).
enum class CommandMode : std::int32_t { Run = 0, Syntax = 1, Help = 2 };

using CommandHandler = void (*)(ArgVector* args, CommandMode mode);

// The words of GET and DELGET: <image> <source> [<dest>]. Their rows of
// the command table carry them, and their handler reads its run by them.
inline constexpr CommandWords EXTRACT_WORDS = {
    .images = ReportedImages::FirstWord, .folder = FolderUse::Extract, .source = 2, .destination = 3};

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
void cmd_draw(ArgVector* args, CommandMode mode);

}  // namespace korlix
