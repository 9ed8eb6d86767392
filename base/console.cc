#include "base/console.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/console_window.h"

namespace korlix {
namespace {

// The error number of the first failure of standard output, 0 while there
// was none.
int failure_code = 0;

void note_failure() {
  if (failure_code == 0) failure_code = errno != 0 ? errno : EIO;
}

// A console window refused text; the system says no error number.
void note_window_failure() {
  if (failure_code == 0) failure_code = EIO;
}

// The length of the progress text on standard error; 0 when none is shown.
std::size_t progress_width = 0;

// Asked once: what standard output is does not change during a run.
bool window_present() {
  static const bool present = console_window_present();
  return present;
}

// Text for a console window goes to it at once, past the C library's
// buffer, which holds nothing then.
void write_text(std::string_view text, ConsoleText kind) {
  if (text.empty()) return;
  if (window_present()) {
    if (!console_window_write(text, kind)) note_window_failure();
    return;
  }
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) note_failure();
}

// A formatted piece for a console window is made in full before it is shown.
void print_to_window(const char* format, std::va_list values) {
  std::va_list measuring;
  va_copy(measuring, values);
  const int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  if (length < 0) {
    note_window_failure();
    return;
  }
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, values);
  text.pop_back();
  write_text(text, ConsoleText::Composed);
}

}  // namespace

void console_write(std::string_view text) { write_text(text, ConsoleText::Composed); }

void console_write_disc_bytes(std::string_view bytes) { write_text(bytes, ConsoleText::FromDisc); }

void console_write_led_by_disc_bytes(std::string_view text, std::size_t from_disc) {
  if (!window_present()) {
    write_text(text, ConsoleText::Composed);
    return;
  }
  const std::size_t split = std::min(from_disc, text.size());
  write_text(text.substr(0, split), ConsoleText::FromDisc);
  write_text(text.substr(split), ConsoleText::Composed);
}

bool console_is_window() { return window_present(); }

void console_printf(const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  if (window_present()) {
    print_to_window(format, values);
  } else if (std::vfprintf(stdout, format, values) < 0) {
    note_failure();
  }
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
