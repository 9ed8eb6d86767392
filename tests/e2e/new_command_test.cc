// NEW run as the user runs it: the blank disc in both layouts, the system
// tracks taken from a system disc, and every refusal with its exact output,
// its status and nothing left behind; and the writes of all three commands
// that fail, each with the system's reason (a folder that is not there, a
// file-size limit, a full disc, a folder that cannot be written).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "discbuilder/disc_builder.h"
#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"
#include "tests/support/korlix_output.h"
#include "tests/support/run_korlix.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A system disc: every sector of its system tracks marked, a file beside.
DiscBuilder system_disc() {
  DiscBuilder disc;
  for (std::int32_t track = 0; track < 2; ++track) {
    for (std::int32_t sector = 0; sector < 10; ++sector) {
      const Bytes marked = numbered_bytes(512, static_cast<std::uint8_t>(track * 10 + sector));
      std::copy(marked.begin(), marked.end(), disc.sector(track, sector).begin());
    }
  }
  disc.add_file(disc_file("DOS", "SYS", numbered_bytes(3000, 40)));
  return disc;
}

class NewCommand : public ::testing::Test {
 protected:
  ScratchDir scratch;
};

// Every sector 0xE5 (the DSK one with standard tracks), an empty
// directory, and the file alone in its folder.
TEST_F(NewCommand, BlankDiscInBothLayouts) {
  for (const bool raw : {false, true}) {
    const std::string name = raw ? "blank.img" : "blank.dsk";
    std::vector<std::string> words = {"NEW", name};
    if (raw) words.insert(words.begin(), "-raw");
    const RunResult made = run_korlix(words, scratch.path());
    EXPECT_EQ(made.output, raw ? NEW_RAW_LINE : NEW_DSK_LINE);
    EXPECT_EQ(made.status, 0);
    const Bytes expected = DiscBuilder().build(raw ? ImageFormat::Raw : ImageFormat::Dsk);
    EXPECT_EQ(read_bytes(scratch / name), expected);
    EXPECT_EQ(run_korlix({"DIR", name}, scratch.path()).output, "   No files found.\n");
  }
  EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"blank.dsk", "blank.img"}));
}

// Cylinders 0 and 1 are the system disc's sector for sector, the rest
// 0xE5: its file is not taken.
TEST_F(NewCommand, SystemTracksComeFromTheSystemDisc) {
  for (const ImageFormat format : {ImageFormat::Dsk, ImageFormat::Raw}) {
    const fs::path system = scratch / (format == ImageFormat::Raw ? "system.img" : "system.dsk");
    system_disc().write(system, format);
    fs::remove(scratch / "boot.dsk");
    const RunResult made = run_korlix({"NEW", "boot.dsk", system.filename().string()}, scratch.path());
    EXPECT_EQ(made.output, NEW_DSK_LINE);
    EXPECT_EQ(made.status, 0);
    const DiscBuilder system_source = system_disc();
    DiscBuilder expected;
    for (std::int32_t track = 0; track < 2; ++track) {
      for (std::int32_t sector = 0; sector < 10; ++sector) {
        const auto from = system_source.sector(track, sector);
        std::copy(from.begin(), from.end(), expected.sector(track, sector).begin());
      }
    }
    EXPECT_EQ(read_bytes(scratch / "boot.dsk"), expected.build(ImageFormat::Dsk));
    EXPECT_EQ(run_korlix({"DIR", "boot.dsk"}, scratch.path()).output, "   No files found.\n");
  }
}

// The new image's layout follows its name in all three commands: .img and
// .raw (any case) a RAW dump, .dsk a DSK image, any other name a DSK image
// or, with -raw, a RAW dump; -raw with a .dsk name is refused after the
// name is found free, and nothing is made. The image is the blank disc
// (or the system disc copied, with the file put) in the layout named.
TEST_F(NewCommand, TheLayoutFollowsTheName) {
  system_disc().write(scratch / "system.dsk", ImageFormat::Dsk);
  write_bytes(scratch / "hello.com", numbered_bytes(700, 5));
  struct Case {
    std::string name;
    bool raw_option;
    std::optional<ImageFormat> layout;  // none: refused
  };
  const std::vector<Case> cases = {
      {"a.IMG", false, ImageFormat::Raw}, {"b.Raw", false, ImageFormat::Raw},  {"c.dsk", false, ImageFormat::Dsk},
      {"d.DSK", false, ImageFormat::Dsk}, {"e.other", false, ImageFormat::Dsk}, {"f", false, ImageFormat::Dsk},
      {"g.img", true, ImageFormat::Raw},  {"h.RAW", true, ImageFormat::Raw},   {"i.dsk", true, std::nullopt},
      {"j.Dsk", true, std::nullopt},      {"k.other", true, ImageFormat::Raw}, {"l", true, ImageFormat::Raw},
  };
  for (const std::string command : {"NEW", "PUT", "COPY"}) {
    for (const Case& c : cases) {
      const std::string name = command + "-" + c.name;
      SCOPED_TRACE(name + (c.raw_option ? " with -raw" : ""));
      std::vector<std::string> words = {command, name};
      if (command == "PUT") words = {command, "system.dsk", "hello.com", name};
      if (command == "COPY") words = {command, "system.dsk", name};
      if (c.raw_option) words.insert(words.begin(), "-raw");
      const RunResult run = run_korlix(words, scratch.path());
      if (!c.layout) {
        EXPECT_EQ(run.output, halted("Syntax", "Disc image '" + name +
                                                   "' is named as a DSK image, but -raw asks for a RAW dump"));
        EXPECT_EQ(run.status, 2);
        EXPECT_FALSE(fs::exists(scratch / name));
        continue;
      }
      std::string lines = *c.layout == ImageFormat::Raw ? NEW_RAW_LINE : NEW_DSK_LINE;
      if (command == "PUT") lines += "Putting:  HELLO   .COM (hello.com)\n   Put 1 file.\n";
      EXPECT_EQ(run.output, lines);
      EXPECT_EQ(run.status, 0);
      // Where PUT places the file is not this test's; its layout is.
      const Bytes expected = (command == "NEW" ? DiscBuilder() : system_disc()).build(*c.layout);
      const Bytes made = read_bytes(scratch / name);
      if (command == "PUT") {
        EXPECT_EQ(made.size(), expected.size());
      } else {
        EXPECT_EQ(made, expected);
      }
    }
  }
  // A name that is taken is told first, with -raw and .dsk too.
  const RunResult taken = run_korlix({"-raw", "NEW", "system.dsk"}, scratch.path());
  EXPECT_EQ(taken.output, halted("File", "Disc image 'system.dsk' already exists"));
}

struct Refusal {
  std::string label;
  std::vector<std::string> words;
  std::string output;
};

// Each refusal prints its report (after the reader's or the piece lines
// where there are any), ends with status 2 and leaves no new file.
TEST_F(NewCommand, RefusalsWriteNothing) {
  system_disc().write(scratch / "system.dsk", ImageFormat::Dsk);
  DiscBuilder(80, 1).write(scratch / "wide.dsk", ImageFormat::Dsk);
  Bytes damaged = system_disc().build(ImageFormat::Dsk);
  dsk_drop_sector(damaged, 1, 4);
  dsk_set_sector_status(damaged, 0, 2, 0x20, 0x20);
  write_bytes(scratch / "damaged.dsk", damaged);
  write_bytes(scratch / "taken.dsk", Bytes{1, 2, 3});
  fs::create_directory(scratch / "folder");
  fs::create_symlink("nowhere", scratch / "dangling");
  std::vector<Refusal> cases = {
      {"no name", {"NEW"}, halted("Syntax", "No disc image name supplied")},
      {"too many", {"NEW", "new.dsk", "system.dsk", "x"}, halted("Syntax", "Too many parameters")},
      {"a file", {"NEW", "taken.dsk"}, halted("File", "Disc image 'taken.dsk' already exists")},
      {"a folder", {"NEW", "folder"}, halted("File", "Disc image 'folder' already exists")},
      {"no system", {"NEW", "new.dsk", "none.dsk"}, halted("File", "Cannot open disc image 'none.dsk'")},
      {"wide system",
       {"NEW", "new.dsk", "wide.dsk"},
       halted("File", "Disc image 'wide.dsk' is not a 40 track, single sided disc")},
      {"damaged system",
       {"NEW", "new.dsk", "damaged.dsk"},
       "  + Track 00, sector 02 was recorded with a read error\n"
       "  + Track 01, sector 04 is missing from the disc image\n" +
           halted("File", "Cannot take the system tracks of 'damaged.dsk'")},
  };
  // Under wine a dangling link of the Linux file system is no file at all
  // (Windows' own links are files), so that case is the POSIX build's.
  if (!korlix_is_windows_build()) {
    cases.push_back({"a link", {"NEW", "dangling"}, halted("File", "Disc image 'dangling' already exists")});
  }
  const std::vector<std::string> before = names_in(scratch.path());
  for (const Refusal& refusal : cases) {
    SCOPED_TRACE(refusal.label);
    const RunResult run = run_korlix(refusal.words, scratch.path());
    EXPECT_EQ(run.output, refusal.output);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(names_in(scratch.path()), before);
  }
  EXPECT_EQ(read_bytes(scratch / "taken.dsk"), (Bytes{1, 2, 3}));
}

// The three commands' runs that make `folder`/new.dsk (or new.img with
// -raw), from a disc (PUT, COPY) and a file (PUT) in the scratch folder.
std::vector<std::vector<std::string>> writing_runs(const std::string& folder, bool raw) {
  const std::string image = folder + (raw ? "/new.img" : "/new.dsk");
  std::vector<std::vector<std::string>> runs = {
      {"NEW", image}, {"NEW", image, "system.dsk"}, {"PUT", "system.dsk", "hello.com", image}, {"COPY", "system.dsk", image}};
  if (raw) {
    for (std::vector<std::string>& words : runs) words.insert(words.begin(), "-raw");
  }
  return runs;
}

class FailedWrite : public NewCommand {
 protected:
  void SetUp() override {
    system_disc().write(scratch / "system.dsk", ImageFormat::Dsk);
    write_bytes(scratch / "hello.com", numbered_bytes(700, 5));
    fs::create_directory(scratch / "out");
  }
  // Each run fails after its geometry line (and PUT's file line, when the
  // image was begun) with the path as typed and the system's reason, and
  // leaves `folder` as it was (empty, or missing), temporary file and all.
  void expect_cannot_create(const std::string& folder, const std::vector<std::string>& words, const RunResult& run,
                            const std::string& reason, bool begun) {
    const bool raw = words.front() == "-raw";
    const std::string image = folder + (raw ? "/new.img" : "/new.dsk");
    SCOPED_TRACE(words[raw ? 1 : 0] + " " + words.back());
    std::string lines = raw ? NEW_RAW_LINE : NEW_DSK_LINE;
    if (begun && std::find(words.begin(), words.end(), "PUT") != words.end()) lines += "Putting:  HELLO   .COM (hello.com)\n";
    EXPECT_EQ(run.output, lines + halted("File", "Cannot create disc image '" + image + "': " + reason));
    EXPECT_EQ(run.status, 2);
    if (fs::exists(scratch / folder)) {
      EXPECT_EQ(names_in(scratch / folder), std::vector<std::string>{});
    }
  }
  // Every writing run of both layouts after `setup`.
  void expect_every_run_fails(const std::string& setup, const std::string& folder, const std::string& reason,
                              bool begun) {
    for (const bool raw : {false, true}) {
      for (const std::vector<std::string>& words : writing_runs(folder, raw)) {
        expect_cannot_create(folder, words, run_korlix_after(setup, words, scratch.path()), reason, begun);
      }
    }
  }
};

// The system's reason for a folder that is not there; the Windows build
// gives the system's own message for it.
TEST_F(FailedWrite, AMissingFolderIsNamedAsTheSystemNamesIt) {
  if (korlix_is_windows_build()) {
    const RunResult run = run_korlix({"NEW", "missing/new.dsk"}, scratch.path());
    // halted() ends the line; the reason comes before that line end.
    std::string start = NEW_DSK_LINE + halted("File", "Cannot create disc image 'missing/new.dsk': ");
    start.pop_back();
    ASSERT_EQ(run.output.substr(0, start.size()), start);
    const std::string reason = run.output.substr(start.size());
    EXPECT_GT(reason.size(), 1U);
    EXPECT_EQ(reason.find('\n'), reason.size() - 1) << reason;
    EXPECT_NE(reason, "No such file or directory\n");  // the C library's text, not the system's
    EXPECT_EQ(run.status, 2);
    return;
  }
  expect_every_run_fails("true", "missing", "No such file or directory", false);
  EXPECT_FALSE(fs::exists(scratch / "missing"));
}

// A file-size limit: the write that meets it fails (korlix ignores
// SIGXFSZ), however far the image got.
TEST_F(FailedWrite, AFileSizeLimitIsTooLargeAFile) {
  if (korlix_is_windows_build()) GTEST_SKIP() << "file-size limits are the POSIX build's";
  expect_every_run_fails("ulimit -f 64", "out", "File too large", true);
}

// A full disc, made as a file system of 64 KiB mounted over the folder in
// a mount namespace of the run's own, so that no other process sees it.
// What the run left on it is listed on standard error before it goes.
TEST_F(FailedWrite, AFullDiscHasNoSpaceLeft) {
  if (korlix_is_windows_build()) GTEST_SKIP() << "a file system of its own is the POSIX build's";
  const std::string setup =
      "exec unshare --user --map-root-user --mount sh -c "
      "'mount -t tmpfs -o size=64k tmpfs out || exit 99; \"$@\"; status=$?; ls -A out >&2; exit $status' sh \"$@\"";
  const RunResult probe = run_korlix_after(setup, {"DIR", "system.dsk"}, scratch.path());
  if (probe.status != 0) GTEST_SKIP() << "no file system can be mounted in a namespace of its own here: " << probe.errors;
  for (const bool raw : {false, true}) {
    for (const std::vector<std::string>& words : writing_runs("out", raw)) {
      const RunResult run = run_korlix_after(setup, words, scratch.path());
      expect_cannot_create("out", words, run, "No space left on device", true);
      EXPECT_EQ(run.errors, "");
    }
  }
}

// A folder its user may not write in. Root writes anyway, so the runs are
// made as the unprivileged user "nobody" when the tests run as root.
TEST_F(FailedWrite, AFolderThatCannotBeWrittenIsPermissionDenied) {
  if (korlix_is_windows_build()) GTEST_SKIP() << "file modes are the POSIX build's";
  std::string setup = "true";
  if (geteuid() == 0) {
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is needed to run as an unprivileged user";
    setup = "exec /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups \"$@\"";
    fs::permissions(scratch.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    const RunResult probe = run_korlix_after(setup, {"DIR", "system.dsk"}, scratch.path());
    if (probe.status != 0) GTEST_SKIP() << "the unprivileged user cannot run korlix here: " << probe.output;
  }
  fs::permissions(scratch / "out", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  expect_every_run_fails(setup, "out", "Permission denied", false);
  fs::permissions(scratch / "out", fs::perms::owner_all);
}

}  // namespace
}  // namespace korlix::testing
