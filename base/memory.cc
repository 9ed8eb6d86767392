/*
 * Allocates behind a countdown that can inject one failure: memory_new and memory_new_bytes ask it
 * first, the aligned pair does not.
 */
#include "base/memory.h"

namespace korlix {
namespace {

// Allocations still to succeed before the injected failure; -1 when off.
std::int32_t allocations_before_failure = -1;

}  // namespace

bool memory_may_allocate() {
  if (allocations_before_failure < 0) return true;
  if (allocations_before_failure == 0) {
    // Switching off here makes the failure happen once: after memory_fail_after(2) the calls give
    // true, true, false, then true.
    allocations_before_failure = -1;
    return false;
  }
  --allocations_before_failure;
  return true;
}

void memory_fail_after(std::int32_t successes) { allocations_before_failure = successes < 0 ? -1 : successes; }

std::unique_ptr<std::uint8_t[]> memory_new_bytes(std::size_t count) {
  if (!memory_may_allocate()) return nullptr;
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[count == 0 ? 1 : count]);
}

void* memory_aligned_bytes(std::size_t count) {
  return ::operator new(count == 0 ? 1 : count, std::align_val_t{LOAD_ALIGNMENT});
}

// The alignment must match the one given to operator new.
void memory_release_aligned(void* bytes) noexcept {
  ::operator delete(bytes, std::align_val_t{LOAD_ALIGNMENT});
}

}  // namespace korlix
