// make_samples: writes the sample Einstein discs into a folder.
//
//   sample.dsk   40 tracks, one side, extended DSK
//   sample.img   the same disc as a RAW dump
//   sample2.dsk  the same disc with one byte of README.TXT changed and one
//                more file, for trying COMP
//   damaged.dsk  the first disc as a worn disc's dump might come, for
//                trying CHECK
//   reread.dsk   the same worn disc read again, with other bad sectors, for
//                trying MERGE
//
// The contents are made here, the same on every run, so the discs never
// need to be kept as binaries.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/console.h"
#include "base/record_sink.h"
#include "render/text_renderer.h"
#include "discbuilder/disc_builder.h"
#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"
#include "discbuilder/tool_main.h"

namespace {

using korlix::ImageFormat;
using korlix::discbuilder::DiscBuilder;
using korlix::discbuilder::DiscFile;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t END_OF_TEXT = 0x1A;  // CP/M end of a text file
constexpr std::size_t RECORD = 128;

// Text with CR LF line ends, then 0x1A filling the last 128-byte record, as
// the DOS's editors leave a text file.
Bytes text_file(std::string_view text) {
  Bytes bytes;
  for (char c : text) {
    if (c == '\n') bytes.push_back('\r');
    bytes.push_back(static_cast<std::uint8_t>(c));
  }
  do {
    bytes.push_back(END_OF_TEXT);
  } while (bytes.size() % RECORD != 0);
  return bytes;
}

// A small machine-code program loaded at 0100h: print a '$'-terminated
// message through the DOS's "print string" call (function 9 at 0005h) and
// return to the DOS.
Bytes hello_program() {
  Bytes code = {
      0x11, 0x09, 0x01,  // LD DE,0109h   the message
      0x0E, 0x09,        // LD C,9        print string
      0xCD, 0x05, 0x00,  // CALL 0005h
      0xC9,              // RET
  };
  for (char c : std::string_view("Hello from the Einstein!\r\n$")) code.push_back(static_cast<std::uint8_t>(c));
  code.resize(RECORD, 0x00);
  return code;
}

// Numbers that look random but are the same on every run.
class Sequence {
 public:
  std::uint32_t next(std::uint32_t limit) {
    state_ = state_ * 1103515245u + 12345u;
    return (state_ >> 16) % limit;
  }

 private:
  std::uint32_t state_ = 1984;
};

// A BASIC program of about 20 KiB, so that it takes two directory entries.
Bytes basic_program() {
  std::string listing =
      "10 REM STAR CHART FOR THE EINSTEIN\n"
      "20 REM PLOTS THE BRIGHTER STARS OF THE NORTHERN SKY\n"
      "30 MODE 1:CLS\n"
      "40 READ N\n"
      "50 FOR I=1 TO N\n"
      "60 READ X,Y,M\n"
      "70 PLOT X,Y:IF M<3 THEN PLOT X+1,Y:PLOT X,Y+1\n"
      "80 NEXT I\n"
      "90 PRINT \"PRESS ANY KEY\":A$=INKEY$:IF A$=\"\" THEN 90\n"
      "100 END\n"
      "1000 DATA 1200\n";
  Sequence numbers;
  for (int line = 1010; listing.size() < 20000; line += 10) {
    listing += std::to_string(line) + " DATA ";
    for (int star = 0; star < 6; ++star) {
      if (star > 0) listing += ",";
      // One draw per statement: the operands of + may be evaluated in any
      // order, and the disc must be the same whichever compiler built it.
      const std::uint32_t magnitude = numbers.next(6);
      const std::uint32_t y = numbers.next(192);
      const std::uint32_t x = numbers.next(256);
      listing += std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(magnitude);
    }
    listing += "\n";
  }
  return text_file(listing);
}

// Settings of a word processor: a binary file of 1.5 KiB.
Bytes settings_file() {
  constexpr std::string_view HEADER = "EDITOR SETUP 1.0";
  Bytes bytes(1536);
  Sequence numbers;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = i < HEADER.size() ? static_cast<std::uint8_t>(HEADER[i]) : static_cast<std::uint8_t>(numbers.next(256));
  }
  return bytes;
}

constexpr std::string_view README =
    "SAMPLE DISC\n"
    "===========\n"
    "\n"
    "This disc holds a few files to try the tool on:\n"
    "\n"
    "  HELLO.COM    a small program that greets you\n"
    "  STARS.BAS    a BASIC star chart (two directory entries)\n"
    "  SETUP.DAT    settings, marked read-only\n"
    "  NOTE.TXT     a note kept under user 1\n"
    "  EMPTY.DAT    a file with no records\n"
    "\n"
    "OLDLIST.TXT was deleted, but its blocks were never reused.\n";

constexpr std::string_view OLD_LIST =
    "SHOPPING LIST\n"
    "-------------\n"
    "Blank discs (10)\n"
    "Printer ribbon\n"
    "Joystick for the games port\n"
    "Cassette leads\n";

constexpr std::string_view NOTE = "Back up the BASIC programs before Friday.\n";

constexpr std::string_view NEWS =
    "NEWS\n"
    "----\n"
    "The star chart now plots 1200 stars.\n";

DiscFile file(std::string name, std::string extension, Bytes contents) {
  DiscFile result;
  result.name = std::move(name);
  result.extension = std::move(extension);
  result.contents = std::move(contents);
  return result;
}

// The sample disc; the second one differs from the first in one byte of
// README.TXT and in one more file at the end of the directory.
DiscBuilder sample_disc(bool second) {
  DiscBuilder disc(40, 1);
  Bytes readme = text_file(README);
  if (second) readme[0] = 'E';  // "SAMPLE" becomes "EAMPLE"
  disc.add_file(file("README", "TXT", readme));
  disc.add_file(file("HELLO", "COM", hello_program()));
  disc.add_file(file("STARS", "BAS", basic_program()));
  DiscFile old_list = file("OLDLIST", "TXT", text_file(OLD_LIST));
  old_list.deleted = true;
  disc.add_file(old_list);
  DiscFile settings = file("SETUP", "DAT", settings_file());
  settings.read_only = true;
  disc.add_file(settings);
  DiscFile note = file("NOTE", "TXT", text_file(NOTE));
  note.user = 1;
  disc.add_file(note);
  disc.add_file(file("EMPTY", "DAT", {}));
  if (second) disc.add_file(file("NEWS", "TXT", text_file(NEWS)));
  return disc;
}

// The directory slot of the live entry whose name field is `name`, padded
// to eight characters.
std::int32_t slot_named(const DiscBuilder& disc, std::string_view name) {
  for (std::int32_t slot = 0; slot < disc.next_free_slot(); ++slot) {
    const auto entry = disc.entry(slot);
    if (entry[0] != 0xE5 && std::equal(name.begin(), name.end(), entry.begin() + 1)) return slot;
  }
  throw std::logic_error("no entry named " + std::string(name));
}

// The first sample disc as the dump of a worn disc might come: the sector of
// HELLO.COM recorded with a CRC error (track 2, sector 8), a sector of
// STARS.BAS missing from its track (track 4, sector 1), and NOTE.TXT's
// entry naming SETUP.DAT's block instead of its own.
DiscBuilder worn_disc() {
  DiscBuilder disc = sample_disc(false);
  auto note = disc.entry(slot_named(disc, "NOTE    "));
  const auto setup = disc.entry(slot_named(disc, "SETUP   "));
  std::copy_n(setup.begin() + 16, 2, note.begin() + 16);  // the first block number
  disc.set_entry(slot_named(disc, "NOTE    "), note);
  return disc;
}

Bytes damaged_sample() {
  Bytes image = worn_disc().build(ImageFormat::Dsk);
  korlix::discbuilder::dsk_set_sector_status(image, 2, 8, 0x20, 0x20);
  korlix::discbuilder::dsk_drop_sector(image, 4, 1);
  return image;
}

// The worn disc read again: HELLO.COM's sector and the one missing from
// damaged.dsk read this time, the latter with a CRC error, and another
// sector of STARS.BAS recorded with one (track 6, sector 5).
Bytes reread_sample() {
  Bytes image = worn_disc().build(ImageFormat::Dsk);
  korlix::discbuilder::dsk_set_sector_status(image, 4, 1, 0x20, 0x20);
  korlix::discbuilder::dsk_set_sector_status(image, 6, 5, 0x20, 0x20);
  return image;
}

void write_samples(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const DiscBuilder first = sample_disc(false);
  first.write(folder / "sample.dsk", ImageFormat::Dsk);
  first.write(folder / "sample.img", ImageFormat::Raw);
  sample_disc(true).write(folder / "sample2.dsk", ImageFormat::Dsk);
  korlix::discbuilder::write_bytes(folder / "damaged.dsk", damaged_sample());
  korlix::discbuilder::write_bytes(folder / "reread.dsk", reread_sample());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    korlix::console_printf("usage: make_samples OUTPUT_FOLDER\n");
    korlix::console_flush();
    return 1;
  }
  // The writer's line for each disc written, as korlix prints it.
  korlix::TextRenderer renderer;
  const korlix::SinkScope installed(renderer);
  return korlix::discbuilder::run_tool("make_samples", [&] { write_samples(argv[1]); });
}
