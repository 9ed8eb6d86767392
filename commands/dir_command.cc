// DIR and DELDIR: list the files, or the deleted files, of a disc image.
#include "cli/console.h"
#include "commands/commands.h"

namespace korlix {
namespace {

void print_list_help() {
  console_write(
      "Displays a list of files from an Einstein disc image.\n"
      "\n"
      "   <image>        Einstein disc image file\n"
      "   <filespec>     Optional Einstein file specification\n"
      "\n"
      "TBD.\n"
      "\n"
      "Examples:\n"
      "  KORLIX DIR backup.dsk\n"
      "  KORLIX DIR backup.dsk vestralo.com\n"
      "  KORLIX DIR backup.dsk *.com\n");
}

void list_files(ArgVector* /*args*/, bool /*deleted_mode*/) {}

void list_command(ArgVector* args, CommandMode mode, bool deleted_mode) {
  switch (mode) {
    case CommandMode::Run: list_files(args, deleted_mode); break;
    case CommandMode::Syntax: console_write("<image> [<filespec>]\n"); break;
    case CommandMode::Help: print_list_help(); break;
  }
}

}  // namespace

void cmd_dir(ArgVector* args, CommandMode mode) { list_command(args, mode, false); }
void cmd_deldir(ArgVector* args, CommandMode mode) { list_command(args, mode, true); }

}  // namespace korlix
