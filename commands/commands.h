// The command handlers named by the command table.
#pragma once

#include "cli/command_table.h"

namespace korlix {

void cmd_map(ArgVector* args, CommandMode mode);
void cmd_comp(ArgVector* args, CommandMode mode);
void cmd_dir(ArgVector* args, CommandMode mode);
void cmd_deldir(ArgVector* args, CommandMode mode);
void cmd_get(ArgVector* args, CommandMode mode);
void cmd_delget(ArgVector* args, CommandMode mode);

}  // namespace korlix
