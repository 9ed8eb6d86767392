// The entry point on Windows. The narrow main would receive the command
// line in the ANSI code page, where a character outside that page becomes
// '?' and a file or folder named with it cannot be reached; wmain (linked
// with -municode) receives it as UTF-16. Every word is made UTF-8 once,
// here, so that everything above the platform layer handles the same UTF-8
// texts as on POSIX systems.
#include <string>
#include <vector>

#include "base/win32_text.h"
#include "cli/command_table.h"

int wmain(int argc, wchar_t** argv) {
  // The words live until the run ends: the parsed command line points into
  // them, and a handler may change a word in place.
  std::vector<std::string> words;
  for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    words.push_back(korlix::wide_to_utf8(argv[i]));
  }
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return korlix::korlix_main(static_cast<int>(words.size()), pointers.data());
}
