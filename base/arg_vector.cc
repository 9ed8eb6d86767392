/*
 * Reads the positional words behind null and range checks, and frees the vector that
 * ArgVectorPtr's closer hands over.
 */
#include "base/arg_vector.h"

namespace korlix {

std::int32_t arg_count(const ArgVector* args) { return args != nullptr ? args->count : 0; }

char* arg_get(const ArgVector* args, std::int32_t index) {
  if (args == nullptr || index < 0 || index >= args->count) return nullptr;
  return args->words[static_cast<std::size_t>(index)];
}

void free_arguments(ArgVector* args) { delete args; }

}  // namespace korlix
