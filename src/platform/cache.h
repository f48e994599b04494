#pragma once
// Laying records out for the cache and reading them ahead: what the loops
// over thousands of agents, colliders and handles use.
//
// ChunkPool: records of one type made from chunks, each starting on a cache
// line and handed out in address order: records made one after another sit
// side by side, so a loop over them in that order reads them as one stream
// rather than as scattered heap allocations (each of those sat among
// whatever was allocated with it: a navigation slot beside its 4 KiB path,
// a page from the next). Released records are handed out again first.
// Under AddressSanitizer every record is an allocation of its own, so that
// a record used after its release is reported.
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace cm {

// Starts fetching `count` cache lines from `p` on, for a loop that reads
// them a few steps later.
inline void PrefetchLines(const void* p, int count) {
  for (int i = 0; i < count; ++i) __builtin_prefetch(static_cast<const char*>(p) + 64 * i);
}

template <typename T, std::size_t kPerChunk = 64>
class ChunkPool {
 public:
  // Gives the record back to its pool (which has to outlive it).
  struct Return {
    ChunkPool* pool;
    void operator()(T* record) const { pool->Release(record); }
  };
  using Ptr = std::unique_ptr<T, Return>;

  ChunkPool() = default;
  ChunkPool(const ChunkPool&) = delete;
  ChunkPool& operator=(const ChunkPool&) = delete;

  template <typename... Args>
  Ptr Make(Args&&... args) {
    if constexpr (!kPooled) {
      return Ptr(new T(std::forward<Args>(args)...), Return{this});
    } else {
      if (free_.empty()) {
        chunks_.push_back(std::make_unique<Cell[]>(kPerChunk));
        Cell* cells = chunks_.back().get();
        for (std::size_t i = kPerChunk; i-- > 0;) free_.push_back(&cells[i]);
      }
      Cell* cell = free_.back();
      free_.pop_back();
      try {
        return Ptr(new (cell->bytes) T(std::forward<Args>(args)...), Return{this});
      } catch (...) {
        free_.push_back(cell);
        throw;
      }
    }
  }

 private:
#if defined(__SANITIZE_ADDRESS__)
  static constexpr bool kPooled = false;
#else
  static constexpr bool kPooled = true;
#endif
  struct alignas(64) Cell {
    alignas(T) unsigned char bytes[sizeof(T)];
  };

  void Release(T* record) {
    if constexpr (!kPooled) {
      delete record;
    } else {
      record->~T();
      free_.push_back(reinterpret_cast<Cell*>(record));
    }
  }

  std::vector<std::unique_ptr<Cell[]>> chunks_;
  std::vector<Cell*> free_;  // the next to hand out last
};

}  // namespace cm
