#include "base/console.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace korlix {
namespace {

// The error number of the first failure of standard output, 0 while there
// was none.
int failure_code = 0;

void note_failure() {
  if (failure_code == 0) failure_code = errno != 0 ? errno : EIO;
}

// The length of the progress text on standard error; 0 when none is shown.
std::size_t progress_width = 0;

}  // namespace

void console_write(std::string_view text) {
  if (text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) note_failure();
}

void console_printf(const char* format, ...) {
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

void console_show_progress(std::string_view text) {
  std::string line = "\r";
  line += text;
  if (text.size() < progress_width) line.append(progress_width - text.size(), ' ');
  progress_width = text.size();
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void console_clear_progress() {
  if (progress_width == 0) return;
  std::string line = "\r";
  line.append(progress_width, ' ');
  line += '\r';
  progress_width = 0;
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace korlix
