// MAP: the block allocation map of a disc image.
#include "cli/console.h"
#include "commands/commands.h"

namespace korlix {
namespace {

void print_map_help() {
  console_write(
      "Displays a list of files from an Einstein disc image.\n"
      "\n"
      "   <image>        Einstein disc image file\n"
      "\n"
      "TBD.\n"
      "\n"
      "Example:\n"
      "  KORLIX MAP backup.dsk\n");
}

void print_block_map(ArgVector* /*args*/) {}

}  // namespace

void cmd_map(ArgVector* args, CommandMode mode) {
  switch (mode) {
    case CommandMode::Run: print_block_map(args); break;
    case CommandMode::Syntax: console_write("<image>\n"); break;
    case CommandMode::Help: print_map_help(); break;
  }
}

}  // namespace korlix
