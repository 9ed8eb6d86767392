#include "tests/support/run_korlix.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

std::string environment_text(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The wrapper words (split on spaces), then the binary, then the words.
std::vector<std::string> command_line(const std::vector<std::string>& words) {
  std::vector<std::string> line;
  std::istringstream wrapper(environment_text("KORLIX_WRAPPER"));
  for (std::string piece; wrapper >> piece;) line.push_back(piece);
  std::string binary = environment_text("KORLIX_BINARY");
  line.push_back(binary.empty() ? std::string(KORLIX_BINARY) : binary);
  line.insert(line.end(), words.begin(), words.end());
  return line;
}

// True when the runs go through wine (the Windows build's tests).
bool under_wine(const std::vector<std::string>& line) {
  const std::string program = std::filesystem::path(line.front()).filename().string();
  return program == "wine" || program == "wine64";
}

// A run that ended with status 1 and printed nothing at all: korlix never
// does that (every path to status 1 prints a help screen or the option
// error), but wine now and then fails to start a program under load and
// answers so.
bool failed_to_start(const RunResult& result) { return result.status == 1 && result.output.empty(); }

// The Linux dynamic loader inside wine's own process now and then trips on
// one of its assertions while the process ends, and the run ends in status
// 127 with the loader's message: a fault of wine's, which no Windows
// program can print.
bool wine_loader_failed(const RunResult& result) {
  return result.status == 127 && result.errors.starts_with("Inconsistency detected by ld.so: ");
}

}  // namespace

RunResult run_korlix(const std::vector<std::string>& words, const std::filesystem::path& cwd) {
  const std::vector<std::string> line = command_line(words);
  RunResult result = run_process(line, cwd);
  // Two more tries when wine itself failed (it did not start the program,
  // or its loader tripped as the process ended); a status korlix gave is
  // never retried.
  for (int retry = 0;
       retry < 2 && under_wine(line) && (failed_to_start(result) || wine_loader_failed(result)); ++retry) {
    result = run_process(line, cwd);
  }
  return result;
}

RunResult run_korlix_after(const std::string& setup, const std::vector<std::string>& words,
                           const std::filesystem::path& cwd) {
  // The command line reaches the shell as its positional words, so no word
  // is ever parsed by it.
  std::vector<std::string> line = {"/bin/sh", "-c", setup + "\nexec \"$@\"", "sh"};
  const std::vector<std::string> korlix = command_line(words);
  line.insert(line.end(), korlix.begin(), korlix.end());
  return run_process(line, cwd);
}

namespace {

constexpr const char* SETPRIV = "/usr/bin/setpriv";

}  // namespace

std::string unprivileged_run_missing() {
  if (korlix_is_windows_build()) return "the Windows build under wine reads every folder";
  if (geteuid() != 0) return "";
  // A wrapper such as valgrind writes its logs where only root may.
  if (!environment_text("KORLIX_WRAPPER").empty()) return "korlix runs as root through $KORLIX_WRAPPER";
  if (access(SETPRIV, X_OK) == 0) return "";
  return std::string("running as root without ") + SETPRIV +
         " (Debian package util-linux), so korlix cannot run as an unprivileged user";
}

RunResult run_korlix_unprivileged(const std::vector<std::string>& words, const std::filesystem::path& cwd) {
  if (geteuid() != 0) return run_korlix(words, cwd);
  std::vector<std::string> line = {SETPRIV, "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  const std::vector<std::string> korlix = command_line(words);
  line.insert(line.end(), korlix.begin(), korlix.end());
  return run_process(line, cwd);
}

void run_over_cut_images(const std::vector<std::uint8_t>& image, std::size_t end, std::size_t step,
                         const std::string& name, const std::vector<std::string>& words,
                         const std::function<void(std::size_t length, const RunResult& result)>& check) {
  for (std::size_t length = 0; length <= end; length += step) {
    ScratchDir scratch;
    std::vector<std::uint8_t> cut = image;
    truncate_image(cut, length);
    write_bytes(scratch / name, cut);
    check(length, run_korlix(words, scratch.path()));
  }
}

void expect_orderly_end(std::size_t length, const RunResult& result) {
  SCOPED_TRACE("image cut to " + std::to_string(length) + " bytes");
  EXPECT_TRUE(result.status == 0 || result.status == 2) << result.status;
  EXPECT_EQ(result.errors, "");
}

std::string expected_text(const std::string& name) {
  std::filesystem::path path = std::filesystem::path(KORLIX_EXPECTED_DIR) / name;
  std::ifstream file(path, std::ios::binary);
  // A missing file gives a text no run can print, so the comparison fails
  // and names the file.
  if (!file) return "<expected text " + path.string() + " is missing>";
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string halted(const std::string& error_class, const std::string& message) {
  return HALTED_BANNER + error_class + " Error -> " + message + "\n";
}

bool korlix_is_windows_build() {
  const std::string binary = environment_text("KORLIX_BINARY");
  if (binary.size() < 4) return false;
  std::string ending = binary.substr(binary.size() - 4);
  for (char& c : ending) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ending == ".exe";
}

}  // namespace korlix::testing
