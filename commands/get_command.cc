// GET and DELGET: copy files, or deleted files, out of a disc image.
#include "cli/console.h"
#include "commands/commands.h"

namespace korlix {
namespace {

void print_extract_help() {
  console_write(
      "Copies a file or multiple files from an Einstein disc image to the PC.\n"
      "\n"
      "   <image>        Einstein disc image file\n"
      "   <source>       Einstein file or files to be copied\n"
      "   <dest>         Optional PC destination\n"
      "\n"
      "TBD.\n"
      "\n"
      "Examples:\n"
      "  KORLIX GET backup.dsk vestralo.com vestralo.bin\n"
      "  KORLIX GET backup.dsk *.com subdir\n");
}

void extract_files(ArgVector* /*args*/, bool /*deleted_mode*/) {}

void extract_command(ArgVector* args, CommandMode mode, bool deleted_mode) {
  switch (mode) {
    case CommandMode::Run: extract_files(args, deleted_mode); break;
    case CommandMode::Syntax: console_write("<image> <source> [<dest>] \n"); break;
    case CommandMode::Help: print_extract_help(); break;
  }
}

}  // namespace

void cmd_get(ArgVector* args, CommandMode mode) { extract_command(args, mode, false); }
void cmd_delget(ArgVector* args, CommandMode mode) { extract_command(args, mode, true); }

}  // namespace korlix
