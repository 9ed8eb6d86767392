/*
 * Runs korlix commands in process and turns the records they hand up into plain values, and works
 * out the matching values and texts from a list of CpmFile. Listings and block maps go through
 * records_of, which also holds the built korlix's output against the text renderer's; warnings are
 * gathered without that second check. block_owners and expected_owners both give one file number
 * per block, so a test can compare them directly.
 */
#include "tests/support/korlix_output.h"

#include <gtest/gtest.h>

#include <sstream>
#include <variant>

#include "base/settings.h"
#include "cli/command_table.h"
#include "commands/commands.h"
#include "tests/support/printed_by.h"
#include "tests/support/record_log.h"
#include "tests/support/run_in_process.h"
#include "tests/support/run_korlix.h"

namespace korlix::testing {
namespace {

// Only trailing spaces go; a text of nothing but spaces ends up empty.
std::string trim_spaces(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::string without_layout(std::string output) {
  const std::string layout_words[] = {"(RAW disc dump)",        "(extended .DSK format)",
                                      "(standard .DSK format)", "\"layout\":\"raw\"",
                                      "\"layout\":\"dsk\"",     "\"layout\":\"standard_dsk\""};
  for (const std::string& words : layout_words) {
    // The search resumes where the replacement starts. It still ends, because "(layout)" holds
    // none of the layout words and is shorter than each of them.
    for (std::size_t at = output.find(words); at != std::string::npos; at = output.find(words, at)) {
      output.replace(at, words.size(), "(layout)");
    }
  }
  return output;
}

std::vector<std::string> output_lines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream stream(output);
  // Blank lines inside the output are kept, but a final line end adds no extra line: "a\n\nb\n"
  // gives "a", "" and "b".
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::vector<AnyRecord> warnings_in_process(std::vector<std::string> words) {
  std::size_t options = 0;
  bool text = false;
  for (; options < words.size() && words[options].starts_with("-"); ++options) {
    // Each -text flips the mode, so giving it twice leaves it off.
    if (words[options] == "-text") text = !text;
  }
  // With the options gone the command word is at index 0, the position from which the command's
  // destination index counts.
  words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(options));
  const CommandEntry* command = words.empty() ? nullptr : find_command(words[0].c_str());
  EXPECT_NE(command, nullptr) << "no command in the words";
  // EXPECT_NE records the failure but does not stop the function, so this return keeps the null
  // pointer from being used below.
  if (command == nullptr) return {};
  // A command that writes files writes them nowhere.
  const std::int32_t destination = command->words.destination;
  if (destination != NO_WORD && words.size() > static_cast<std::size_t>(destination))
    words[static_cast<std::size_t>(destination)] = "/dev/null";
  std::vector<AnyRecord> warnings;
  const RecordLog log;
  // text_mode is shared by the whole process, so it is set back to 0 after the run; otherwise
  // later runs in the same test program would inherit it.
  text_mode = text ? 1 : 0;
  run_in_process(command->handler, words);
  text_mode = 0;
  for (const AnyRecord& record : log.records) {
    if (std::holds_alternative<ReaderWarning>(record) || std::holds_alternative<PieceWarning>(record) ||
        std::holds_alternative<EntryProblem>(record)) {
      warnings.push_back(record);
    }
  }
  return warnings;
}

// GoogleTest prints a ListedFile through this operator when a comparison fails.
std::ostream& operator<<(std::ostream& out, const ListedFile& file) {
  return out << (file.read_only ? "*" : " ") << file.name << " (" << file.bytes << " bytes)";
}

namespace {

// One field of an entry's name (`count` bytes from `first`) without its
// padding and attribute bits.
std::string name_field(const RecordName& name, std::size_t first, std::size_t count) {
  std::string field;
  // The mask clears the top bit: a stored 0xD4 becomes 0x54, the letter T.
  for (std::size_t i = first; i < first + count; ++i) field += static_cast<char>(name[i] & 0x7F);
  return trim_spaces(field);
}

// Runs the command in process, keeping its records, and checks that the
// built korlix prints what the text renderer prints of such a run.
std::vector<AnyRecord> records_of(CommandHandler handler, const std::vector<std::string>& words) {
  std::vector<AnyRecord> records;
  {
    // The log is gone before the second run, so its records are copied out inside this block. The
    // command runs three times in all and must give the same result each time; run_in_process
    // takes the words by value, so a handler's edits do not reach the next run.
    const RecordLog log;
    run_in_process(handler, words);
    records = log.records;
  }
  const std::string printed = printed_by([&] { run_in_process(handler, words); });
  EXPECT_EQ(run_korlix(words).output, printed) << "korlix prints other than the records say";
  return records;
}

}  // namespace

std::vector<ListedFile> listed_files(const std::string& image, bool deleted) {
  std::vector<ListedFile> files;
  const std::vector<std::string> words = {deleted ? "DELDIR" : "DIR", image};
  for (const AnyRecord& record : records_of(deleted ? cmd_deldir : cmd_dir, words)) {
    const DirFile* file = std::get_if<DirFile>(&record);
    if (file == nullptr) continue;
    // Name bytes 1 to 8 hold the name and 9 to 11 the extension. The dot stays even when the
    // extension is blank, so README is listed as "README.".
    files.push_back(
        {file->read_only, name_field(file->name, 1, 8) + "." + name_field(file->name, 9, 3), file->bytes});
  }
  return files;
}

std::vector<std::int32_t> block_owners(const std::string& image) {
  std::vector<std::int32_t> owners;
  for (const AnyRecord& record : records_of(cmd_map, {"MAP", image})) {
    const MapRow* row = std::get_if<MapRow>(&record);
    if (row == nullptr) continue;
    // Only the first `count` owners of a row are filled in; the rest must not be taken.
    owners.insert(owners.end(), row->owners.begin(), row->owners.begin() + row->count);
  }
  return owners;
}

std::vector<std::int32_t> expected_owners(const std::vector<CpmFile>& files, std::int32_t block_count) {
  std::vector<std::int32_t> owners(static_cast<std::size_t>(block_count), -1);
  for (std::size_t number = 0; number < files.size(); ++number) {
    std::int32_t offset = 0;
    for (const std::int32_t block : files[number].blocks) {
      // Each block covers 2048 bytes. A file of 2176 bytes owns its blocks at offsets 0 and 2048
      // and stops at 4096; an empty file owns none. A block number past the end is skipped but
      // still uses up its 2048 bytes.
      if (offset >= files[number].bytes) break;
      if (block < block_count) owners[static_cast<std::size_t>(block)] = static_cast<std::int32_t>(number);
      offset += 2048;
    }
  }
  return owners;
}

std::string sound_file_line(const CpmFile& file) {
  char size[16];
  // Nine columns, right-aligned; the longest 32-bit number takes 11 characters, so 16 bytes always
  // hold it.
  std::snprintf(size, sizeof size, "%9d", file.bytes);
  return std::string(file.read_only ? "*" : " ") + file.display + " " + size + " bytes  " +
         (file.bytes == 0 ? "empty" : "OK") + "\n";
}

// File lines follow the order of `files`, so the list must be in the order in which COMP reports
// them.
std::string comp_same_report(const std::vector<CpmFile>& files) {
  std::string report =
      " + Image files have same number of tracks/sectors\n"
      " + Image files contain same DOS sectors\n"
      " + Image contains the same directory\n";
  for (const CpmFile& file : files) {
    report += std::string(" + ") + (file.read_only ? "*" : " ") + file.display;
    report += file.bytes > 0 ? "  is the same\n" : "  cannot locate filemap in directory\n";
  }
  return report;
}

}  // namespace korlix::testing
