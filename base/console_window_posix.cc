// On POSIX systems standard output takes bytes, whatever it is.

#include "base/console_window.h"

namespace korlix {

bool console_window_present() { return false; }

bool console_window_write(std::string_view /*text*/, ConsoleText /*kind*/) { return false; }

}  // namespace korlix
