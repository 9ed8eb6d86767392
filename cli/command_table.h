// The command table, command dispatch and the help screens.
#pragma once

#include <cstdint>

#include "cli/args.h"
#include "commands/commands.h"

namespace korlix {

struct CommandEntry {
  const char* name;  // command word in capitals
  CommandHandler handler;
  // The most words after the command word: every parameter that the
  // handler's parameter line names, the optional ones included.
  std::int32_t most_parameters;
  // What its words name: the images its report is about (which the JSON
  // object names), whether a folder may stand for its image, and the words
  // that name the files it takes and where they go.
  CommandWords words;
};

// MAP, COMP, COMPARE, DIR, GET, DELDIR, DELGET, CHECK, NEW, PUT, COPY, MERGE,
// DRAW, then the null row.
extern const CommandEntry command_table[];

// The first row whose name equals word (A to Z folded), or null.
const CommandEntry* find_command(const char* word);

// True when word names a command. The option scan never takes such a word
// as an option when it tries the word after a matched one, so that "-json
// DRAW" names the command DRAW: the scan drops a word's first character, as
// it does "-text xraw"'s, and would read "RAW".
bool is_command_word(const char* word);

void print_banner();
void print_usage();

// The whole program: parses argv, runs one command or prints one screen.
// Returns the exit status: 0 after a command ran cleanly, 1 after help or
// usage, 2 after a command that reported a failure or when standard output
// could not be written.
int korlix_main(int argc, char** argv);

}  // namespace korlix
