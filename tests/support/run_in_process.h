// Runs a command handler in process, as the entry point would, for tests
// that read what the command found (a RecordLog installed around it).
#pragma once

#include <string>
#include <vector>

#include "commands/commands.h"

namespace korlix::testing {

// Calls the handler in mode Run with `words` (the command word first), which
// it may edit in place, from a fresh failure status; returns true when the
// run failed (the exit status would be 2).
bool run_in_process(CommandHandler handler, std::vector<std::string> words);

}  // namespace korlix::testing
