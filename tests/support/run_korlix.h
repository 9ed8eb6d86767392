// Runs the built korlix binary as a separate process and captures what it
// prints, for the end-to-end tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/run_process.h"

namespace korlix::testing {

// standard output, standard error (KORLIX writes nothing there), status
using RunResult = ProcessResult;

// Runs korlix with `words` after the program name, in folder `cwd` (empty:
// the current folder). The binary is $KORLIX_BINARY when set, else the one
// the build made; $KORLIX_WRAPPER (e.g. "wine" or "valgrind ...") is put
// in front when set. The words are passed without a shell.
RunResult run_korlix(const std::vector<std::string>& words, const std::filesystem::path& cwd = {});

// Runs korlix as run_korlix does, from a POSIX shell that first runs
// `setup`, for instance "exec >/dev/full" (standard output to a full disc)
// or "ulimit -f 8" (a file size limit for korlix).
RunResult run_korlix_after(const std::string& setup, const std::vector<std::string>& words,
                           const std::filesystem::path& cwd = {});

// Empty when korlix can run without privileges (so that a folder without
// read permission stays closed to it): this process has none, or it is
// root and setpriv is there to run korlix as "nobody"; otherwise why not,
// for GTEST_SKIP. The Windows build under wine cannot, nor a run as root
// through $KORLIX_WRAPPER.
std::string unprivileged_run_missing();

// Runs korlix as run_korlix does, without privileges: as it is when this
// process has none, else as "nobody" (user and group 65534) through
// setpriv. Whatever the run reads or writes must be open to that user.
RunResult run_korlix_unprivileged(const std::vector<std::string>& words,
                                  const std::filesystem::path& cwd = {});

// Runs korlix with `words` over copies of `image` cut to 0, step, 2 x step,
// ... bytes, up to `end`; each copy is written as `name` into a fresh
// folder that is the run's current folder. Hands each length and run to
// `check`.
void run_over_cut_images(const std::vector<std::uint8_t>& image, std::size_t end, std::size_t step,
                         const std::string& name, const std::vector<std::string>& words,
                         const std::function<void(std::size_t length, const RunResult& result)>& check);

// Checks a run over an image cut to `length` bytes for an orderly end: a
// status of 0, or 2 when the run reported a failure, and nothing on
// standard error. A check for run_over_cut_images.
void expect_orderly_end(std::size_t length, const RunResult& result);

// The text of an expected-output file kept beside the end-to-end tests.
std::string expected_text(const std::string& name);

// What the error reporter prints when it halts a run: the banner, then
// "<error_class> Error -> <message>".
inline constexpr const char* HALTED_BANNER = "*** KORLIX HALTED ***\n";
std::string halted(const std::string& error_class, const std::string& message);

// True when $KORLIX_BINARY names the Windows build (a path ending in .exe,
// in any case), which runs under wine and keeps Windows' path rules; a
// test whose expectations hold on POSIX systems only skips itself then.
bool korlix_is_windows_build();

}  // namespace korlix::testing
