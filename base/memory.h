// The one allocation point of the system's records and buffers. Tests make
// it fail on purpose to reach the "Cannot allocate" reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace korlix {

// False when an injected failure is due; counts the allocation otherwise.
bool memory_may_allocate();

// After `successes` further allocations succeed, the next one fails (once).
// A negative value switches injection off.
void memory_fail_after(std::int32_t successes);

// A value-initialised T, or null when memory is short (or a failure is
// injected). The caller owns the result.
template <class T>
std::unique_ptr<T> memory_new() {
  if (!memory_may_allocate()) return nullptr;
  return std::unique_ptr<T>(new (std::nothrow) T());
}

// `count` bytes, not zero-filled (a stream fills its buffer before it reads
// from it), or null when memory is short (or a failure is injected).
std::unique_ptr<std::uint8_t[]> memory_new_bytes(std::size_t count);

}  // namespace korlix
