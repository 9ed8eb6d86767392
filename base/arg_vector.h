// The positional words of the command line, as the option parser leaves
// them for the command handlers: word 0 is the command word, the handler's
// parameters follow.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace korlix {

// The positional words in command-line order. The words are the process's
// own argument texts (not copies); a handler may edit a word in place.
struct ArgVector {
  std::int32_t count = 0;
  std::vector<char*> words;  // argc + 1 slots, the first count in use
};

// The number of words held; 0 for a null vector.
std::int32_t arg_count(const ArgVector* args);
// Word `index`, or null for a null vector or an index outside 0..count-1.
char* arg_get(const ArgVector* args, std::int32_t index);
// Releases the vector (never the words); null is fine.
void free_arguments(ArgVector* args);

struct ArgVectorCloser {
  void operator()(ArgVector* args) const { free_arguments(args); }
};
using ArgVectorPtr = std::unique_ptr<ArgVector, ArgVectorCloser>;

}  // namespace korlix
