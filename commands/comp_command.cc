// COMP (alias COMPARE): compare two disc images.
#include "cli/console.h"
#include "commands/commands.h"

namespace korlix {
namespace {

void print_comp_help() {
  console_write(
      "Compare the contents of two disc images.\n"
      "\n"
      "   <image1>       Einstein disc image file\n"
      "   <image2>       Einstein disc image file\n"
      "\n"
      "TBD.\n"
      "\n"
      "Examples:\n"
      "  KORLIX COMP ein100.dsk ein200.dsk\n");
}

void compare_images(ArgVector* /*args*/) {}

}  // namespace

void cmd_comp(ArgVector* args, CommandMode mode) {
  switch (mode) {
    case CommandMode::Run: compare_images(args); break;
    case CommandMode::Syntax: console_write("<image1> <image2>\n"); break;
    case CommandMode::Help: print_comp_help(); break;
  }
}

}  // namespace korlix
