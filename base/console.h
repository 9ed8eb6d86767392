// Console output. Everything KORLIX reports goes to standard output through
// these calls; standard error carries the progress of a long run over an
// archive on a terminal, and one line when standard output itself failed.
#pragma once

#include <cstddef>
#include <string_view>

namespace korlix {

// Writes the bytes of text unchanged (no format interpretation). The text
// is the program's own, UTF-8: a Windows console shows its characters.
void console_write(std::string_view text);

// Writes bytes that came from a disc (a file name's characters), unchanged
// as console_write does. A Windows console shows characters, not bytes,
// and no one knows which character a byte of 0x80 and above stood for on
// the disc's machine: there such a byte shows as '?'.
void console_write_disc_bytes(std::string_view bytes);

// Writes text whose first `from_disc` bytes came from a disc (a file name
// leading a line): those as console_write_disc_bytes writes them, the rest
// as console_write does. Where no console window takes them, in one write:
// a listing of a thousand images writes tens of thousands of such lines.
void console_write_led_by_disc_bytes(std::string_view text, std::size_t from_disc);
// True when standard output is a console window, which shows a disc's bytes
// apart from composed text: a caller that joins several names and the text
// between them into one piece writes them one by one there.
bool console_is_window();

// Writes a formatted line piece. The format must be a literal of the
// program, never text that came from a disc or the command line.
void console_printf(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Hands pending output to the operating system.
void console_flush();

// True once standard output has refused bytes (a full disc, a device
// error): output of this run is lost.
bool console_failed();

// Prints the one line on standard error that names the failure of
// standard output.
void console_report_failure();

// Shows text on standard error in place of the progress shown before (a
// carriage return, the text, spaces over the rest of the earlier one).
void console_show_progress(std::string_view text);
// Clears the progress line, when one is shown.
void console_clear_progress();

}  // namespace korlix
