#include "cli/command_table.h"

#include <cstdio>

#include "base/ascii.h"
#include "base/console.h"
#include "base/record_sink.h"
#include "base/report.h"
#include "base/settings.h"
#include "cli/archive_run.h"
#include "commands/commands.h"
#include "render/json_renderer.h"
#include "render/text_renderer.h"
#include "fileio/platform.h"

namespace korlix {

// Row order matters: after a match the scan tries the later rows on the
// next word, so "-text" may be followed by "-raw" and "-?" in one pass.
// "json" came last but stands first: no row before it can hand it the
// word after a match, so only the word -json (or /json) itself sets it,
// and a positional word such as the "xjson" of "-text xjson" stays one.
constexpr OptionSpec korlix_options[] = {
    {"json", OptionKind::Toggle, &json_mode, 0, nullptr},
    {"text", OptionKind::Toggle, &text_mode, 0, nullptr},
    {"raw", OptionKind::Toggle, &raw_mode, 0, nullptr},
    {"?", OptionKind::Toggle, &help_requested, 0, nullptr},
    {nullptr, OptionKind::Toggle, nullptr, 0, nullptr},
};

// Row order is the order of every command list and of the full help's
// sections; COMP and COMPARE share a handler in adjacent rows, so the full
// help shows them as one section. CHECK and the commands that make discs
// (NEW, PUT, COPY, MERGE), then DRAW, the newest, stand last, so the older lists
// keep their order. Each row's count of parameters is that of its handler's parameter
// line, MERGE's the most its "..." lets in: sixteen reads and the new image;
// its last column, what its words name.
constexpr CommandEntry command_table[] = {
    {"MAP", cmd_map, 1, {.images = ReportedImages::FirstWord, .folder = FolderUse::Listing}},
    {"COMP", cmd_comp, 2, {.images = ReportedImages::FirstTwoWords}},
    {"COMPARE", cmd_comp, 2, {.images = ReportedImages::FirstTwoWords}},
    {"DIR", cmd_dir, 2, {.images = ReportedImages::FirstWord, .folder = FolderUse::Listing}},
    {"GET", cmd_get, 3, EXTRACT_WORDS},
    {"DELDIR", cmd_deldir, 2, {.images = ReportedImages::FirstWord, .folder = FolderUse::Listing}},
    {"DELGET", cmd_delget, 3, EXTRACT_WORDS},
    {"CHECK", cmd_check, 2, {.images = ReportedImages::FirstWord, .folder = FolderUse::Check}},
    {"NEW", cmd_new, 2, {.images = ReportedImages::SecondWord}},
    {"PUT", cmd_put, 3, {.images = ReportedImages::FirstWord}},
    {"COPY", cmd_copy, 2, {.images = ReportedImages::FirstWord}},
    {"MERGE", cmd_merge, 17, {.images = ReportedImages::Reads}},
    {"DRAW", cmd_draw, 2, {.images = ReportedImages::FirstWord}},
    {nullptr, nullptr, 0, {}},
};

namespace {

constexpr std::size_t STDOUT_BUFFER_SIZE = 64 * 1024;

void print_command_list() {
  console_printf("Command list:\n");
  for (const CommandEntry* row = command_table; row->name != nullptr; ++row) {
    console_printf("   %s ", row->name);
    row->handler(nullptr, CommandMode::Syntax);
  }
}

void print_short_usage() {
  print_usage();
  console_printf(
      "\nThe commands currently available are listed below. To get more help\n"
      "on individual commands use:\n\n"
      "  KORLIX <command> -?\n"
      "\n");
  print_command_list();
}

// The help of one command, headed by the name as the table spells it (so
// COMPARE's help does not mention COMP).
void print_command_help(const CommandEntry& row) {
  console_printf("KORLIX %s ", row.name);
  row.handler(nullptr, CommandMode::Syntax);
  console_printf("\n");
  row.handler(nullptr, CommandMode::Help);
}

// One section for a run of adjacent rows sharing a handler: every row's
// parameter line, then the handler's help once. Returns the row after it.
const CommandEntry* print_help_section(const CommandEntry* first) {
  console_printf("-------------------------------------------------------------------------------\n\n");
  const CommandEntry* row = first;
  for (; row->name != nullptr && row->handler == first->handler; ++row) {
    console_printf("KORLIX %s ", row->name);
    first->handler(nullptr, CommandMode::Syntax);
  }
  first->handler(nullptr, CommandMode::Help);
  console_printf("\n\n");
  return row;
}

void print_full_help() {
  print_usage();
  console_printf(
      "\n"
      "The commands currently available are all listed below. Parameters shown inside\n"
      "square brackets [<param>] are optional.\n"
      "\n");
  print_command_list();
  console_printf(
      "\n"
      "Below is detailed help information for all the commands available, for help on a\n"
      "specific command use the command:\n"
      "\n"
      "  KORLIX <command> -?\n"
      "\n");
  for (const CommandEntry* row = command_table; row->name != nullptr;) row = print_help_section(row);
}

// The banner and one screen: the help of the one command named, the full
// help for "all", the short usage for everything else.
void print_help_screen(const ArgVector* args) {
  print_banner();
  const char* word = arg_get(args, 0);
  const CommandEntry* entry = find_command(word);
  if (arg_count(args) == 1 && entry != nullptr) {
    print_command_help(*entry);
  } else if (arg_count(args) == 1 && equal_ignoring_case(word, "all")) {
    print_full_help();
  } else {
    print_short_usage();
  }
}

// Runs the command, unless more words follow the command word than its
// parameter line names: then nothing is opened or written. A word too many
// is a command line the user did not mean, most often a pattern that the
// shell expanded into several names, and the handler must neither take it
// for another parameter nor drop it. A run cannot lack a word and have one
// too many at once, so the handlers' reports of a missing word stand.
void run_command(const CommandEntry& entry, ArgVector* args) {
  if (arg_count(args) - 1 > entry.most_parameters) {
    report_error("Too many parameters", nullptr, ErrorClass::Syntax);
    return;
  }
  // A folder in place of the image is an archive of images.
  if (!archive_run(entry.handler, entry.words, args)) entry.handler(args, CommandMode::Run);
}

// Runs the command or shows help; returns the exit status. Under -json
// (json not null) the JSON renderer is the run's sink, told first which
// command runs and which of its words are images; it prints the one line
// when the run ends.
int dispatch(ArgVector* args, JsonRenderer* json) {
  const CommandEntry* entry = find_command(arg_get(args, 0));
  if (help_requested == 0 && arg_count(args) != 0 && entry != nullptr) {
    if (json != nullptr) json->begin_command(entry->name, entry->words, args);
    run_command(*entry, args);
    // A report printed by the command means it failed, and a CHECK that
    // found nothing it was asked for checked nothing: say so to the shell.
    return run_failed() || nothing_matched() ? 2 : 0;
  }
  print_help_screen(args);
  return 1;
}

}  // namespace

const CommandEntry* find_command(const char* word) {
  if (word == nullptr) return nullptr;
  for (const CommandEntry* row = command_table; row->name != nullptr; ++row) {
    if (equal_ignoring_case(row->name, word)) return row;
  }
  return nullptr;
}

bool is_command_word(const char* word) { return find_command(word) != nullptr; }

void print_banner() {
  console_printf(
      "KORLIX: Einstein Disc Image Manipulator V1.00\n"
      "Reads Einstein disc images: lists, copies and compares their files, and never changes them.\n"
      "\n");
}

void print_usage() {
  console_printf(
      "Usage:\n"
      "   KORLIX [-text] <command> [<param> [<param>]]\n"
      "\n"
      "Options:\n"
      "   -text         Enable text transfer mode\n"
      "   -raw          Enable raw disc image mode\n"
      "   -json         Enable JSON output\n");
}

int korlix_main(int argc, char** argv) {
  reset_run_status();
  // One large buffer so a long listing reaches the console in few writes.
  // The buffer is static: stdout may still use it while the process exits.
  // Output an in-process caller left pending goes out before the switch.
  static char stdout_buffer[STDOUT_BUFFER_SIZE];
  console_flush();
  platform_prepare_console();
  platform_ignore_file_size_signal();
  platform_keep_freed_memory();
  std::setvbuf(stdout, stdout_buffer, _IOFBF, sizeof stdout_buffer);
  // What the run finds is printed as text, each record as it arrives, or
  // under -json gathered into one object printed at the end.
  TextRenderer text;
  JsonRenderer json;
  int status = 1;
  {
    ArgVectorPtr args(parse_arguments(argc, argv, korlix_options, is_command_word));
    const bool as_json = json_mode != 0;
    const SinkScope installed(as_json ? static_cast<RecordSink&>(json) : text);
    status = dispatch(args.get(), as_json ? &json : nullptr);
    sink_put(RunEnd{status});
  }
  if (json_mode != 0) console_write(json.line());
  console_flush();
  // What was to be reported did not reach the user: the run failed.
  if (console_failed()) {
    console_report_failure();
    status = 2;
  }
  return status;
}

}  // namespace korlix
