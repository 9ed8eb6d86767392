#include "render/json_memory.h"

#ifdef KORLIX_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace korlix {
namespace {

// The pool, with each piece it holds for reuse poisoned under
// AddressSanitizer. The pool keeps its own links in a free piece, so a
// piece is poisoned only once the pool has taken it back, and unpoisoned
// as it is handed out; the pool's own code reads and writes them unchecked.
class JsonPool final : public std::pmr::memory_resource {
 private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    void* piece = pool_.allocate(bytes, alignment);
#ifdef KORLIX_ASAN
    ASAN_UNPOISON_MEMORY_REGION(piece, bytes);
#endif
    return piece;
  }

  void do_deallocate(void* piece, std::size_t bytes, std::size_t alignment) override {
    pool_.deallocate(piece, bytes, alignment);
#ifdef KORLIX_ASAN
    ASAN_POISON_MEMORY_REGION(piece, bytes);
#endif
  }

  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  std::pmr::unsynchronized_pool_resource pool_;
};

}  // namespace

// Made on first use, so it outlives every value made after it, even one
// held in a static.
std::pmr::memory_resource& json_memory() {
  static JsonPool pool;
  return pool;
}

}  // namespace korlix
