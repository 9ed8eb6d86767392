// Console output. Everything KORLIX reports goes to standard output through
// these calls; standard error carries one line only, when standard output
// itself failed.
#pragma once

#include <string_view>

namespace korlix {

// Writes the bytes of text unchanged (no format interpretation).
void console_write(std::string_view text);

// Writes a formatted line piece. The format must be a literal of the
// program, never text that came from a disc or the command line.
void console_printf(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// While one lives, console_write and console_printf print nothing: a file
// the run has just made is read back through the reader and the directory
// loader, whose lines would speak of that file, not of the user's.
class ConsoleSilence {
 public:
  ConsoleSilence();
  ~ConsoleSilence();
  ConsoleSilence(const ConsoleSilence&) = delete;
  ConsoleSilence& operator=(const ConsoleSilence&) = delete;
};

// Hands pending output to the operating system.
void console_flush();

// True once standard output has refused bytes (a full disc, a device
// error): output of this run is lost.
bool console_failed();

// Prints the one line on standard error that names the failure of
// standard output.
void console_report_failure();

}  // namespace korlix
