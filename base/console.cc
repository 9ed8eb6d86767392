#include "base/console.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace korlix {
namespace {

// The error number of the first failure of standard output, 0 while there
// was none.
int failure_code = 0;

// How many ConsoleSilence objects live.
int silence_depth = 0;

void note_failure() {
  if (failure_code == 0) failure_code = errno != 0 ? errno : EIO;
}

}  // namespace

ConsoleSilence::ConsoleSilence() { ++silence_depth; }
ConsoleSilence::~ConsoleSilence() { --silence_depth; }

void console_write(std::string_view text) {
  if (text.empty() || silence_depth > 0) return;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) note_failure();
}

void console_printf(const char* format, ...) {
  if (silence_depth > 0) return;
  std::va_list values;
  va_start(values, format);
  if (std::vfprintf(stdout, format, values) < 0) note_failure();
  va_end(values);
}

void console_flush() {
  // Output is buffered, so a full disc is mostly seen here; the error flag
  // keeps a failure that an earlier write met.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) note_failure();
}

bool console_failed() { return failure_code != 0; }

void console_report_failure() {
  std::fprintf(stderr, "KORLIX: Could not write standard output: %s\n", std::strerror(failure_code));
  std::fflush(stderr);
}

}  // namespace korlix
