// Standard output as a console window, the one thing about the console that
// differs between platforms. A Windows console shows characters, not bytes:
// bytes written to it are read in the console's code page, so a UTF-8 path
// would show as other characters. Text goes to such a window as UTF-16
// instead. On POSIX systems standard output always takes bytes, and a
// terminal reads them itself.
#pragma once

#include <string_view>

namespace korlix {

// Where a text written to the console came from, which tells how a window
// shows it.
enum class ConsoleText {
  Composed,  // the program's own text: messages, paths (UTF-8)
  FromDisc,  // bytes from a disc (a file name): no character set is known
};

// True when standard output is a console window (Windows, with standard
// output not sent to a file or a pipe); never on POSIX systems.
bool console_window_present();

// Shows text on the console window: composed text as its characters,
// bytes from a disc one character each, where a byte of 0x80 and above
// (whose character no one knows) shows as '?'. Composed text that is not
// valid UTF-8 is shown as disc bytes are. False when the window refused
// the text.
bool console_window_write(std::string_view text, ConsoleText kind);

}  // namespace korlix
