// Bounded single-producer single-consumer ring: the only queue between the real-time audio
// callbacks, the feeder and analysis threads and the interface thread.
//
// Invariants:
// - `head` (read position) is written only by the consumer, `tail` (write position) only by
//   the producer. Each side publishes its own position with a release store and reads the
//   other's with an acquire load; there are no other fences or read-modify-writes on them.
// - Positions run over 0 .. 2 * capacity - 1, so full (queued == capacity) and empty
//   (head == tail) differ without giving up a slot: a ring of capacity 1 holds one item.
// - Each handle caches the other side's position and re-reads it only when the cache makes the
//   ring look full (producer) or empty (consumer), or when a count is asked for.
// - "Released": bit 7 of `released` is set by the first handle dropped. The second handle to
//   go is the last owner: it destroys every item still queued (oldest first) exactly once and
//   frees the ring. Nothing allocates or blocks after `ring_buffer`.
#pragma once

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>

namespace tarlumen::audio {

template <typename T>
class Producer;
template <typename T>
class Consumer;

inline constexpr std::size_t ring_line_size = 128;
inline constexpr std::uint8_t ring_released_bit = 0x80;

// The record shared by the two handles. head and tail sit on lines of their own so the two
// sides' stores never share a cache line with each other or with the read-only fields.
template <typename T>
struct alignas(ring_line_size) RingBuffer {
  alignas(ring_line_size) std::atomic<std::size_t> head{0};
  alignas(ring_line_size) std::atomic<std::size_t> tail{0};
  alignas(ring_line_size) T* data = nullptr;
  std::size_t capacity = 0;
  std::atomic<std::uint8_t> released{0};
};

// The owning reference to the shared record; exactly two exist per ring (one per handle).
template <typename T>
struct ArcRingBuffer {
  RingBuffer<T>* ptr = nullptr;
};

// Up to two contiguous runs of slots, in ring order; `second` may be empty.
template <typename S>
struct RingRuns {
  std::span<S> first;
  std::span<S> second;
  std::size_t size() const { return first.size() + second.size(); }
};

namespace ring_detail {

constexpr std::size_t queued(std::size_t head, std::size_t tail, std::size_t capacity) {
  return tail >= head ? tail - head : tail + 2 * capacity - head;
}

constexpr std::size_t advance(std::size_t pos, std::size_t n, std::size_t capacity) {
  assert(pos < 2 * capacity && n <= capacity);
  const std::size_t wrap = 2 * capacity;
  return pos + n < wrap ? pos + n : pos + n - wrap;
}

constexpr std::size_t slot(std::size_t pos, std::size_t capacity) {
  assert(pos < 2 * capacity);
  return pos < capacity ? pos : pos - capacity;
}

// Called by each handle as it goes; the second caller destroys what is left and frees.
template <typename T>
void release(ArcRingBuffer<T>& arc) {
  RingBuffer<T>* rb = std::exchange(arc.ptr, nullptr);
  if (rb == nullptr) return;
  const std::uint8_t before = rb->released.fetch_or(ring_released_bit, std::memory_order_acq_rel);
  if ((before & ring_released_bit) == 0) return;
  const std::size_t cap = rb->capacity;
  if constexpr (!std::is_trivially_destructible_v<T>) {
    std::size_t pos = rb->head.load(std::memory_order_acquire);
    const std::size_t tail = rb->tail.load(std::memory_order_acquire);
    while (pos != tail) {
      std::destroy_at(rb->data + slot(pos, cap));
      pos = advance(pos, 1, cap);
    }
  }
  if (cap != 0) ::operator delete(static_cast<void*>(rb->data), std::align_val_t(alignof(T)));
  delete rb;
}

template <typename S>
RingRuns<S> runs(S* data, std::size_t pos, std::size_t n, std::size_t capacity) {
  const std::size_t start = slot(pos, capacity);
  const std::size_t first = std::min(n, capacity - start);
  return RingRuns<S>{std::span<S>(data + start, first), std::span<S>(data, n - first)};
}

}  // namespace ring_detail

// Creates a ring of `capacity` slots (a capacity of 0 is taken as 1) and splits it into its two
// handles. Allocation failure throws std::bad_alloc (there is no error result).
template <typename T>
std::pair<Producer<T>, Consumer<T>> ring_buffer(std::size_t capacity);

template <typename T>
class Producer {
 public:
  Producer() = default;
  Producer(Producer&& other) noexcept
      : buffer_{std::exchange(other.buffer_.ptr, nullptr)},
        cached_head_(other.cached_head_),
        cached_tail_(other.cached_tail_) {}
  Producer& operator=(Producer&& other) noexcept {
    if (this != &other) {
      ring_detail::release(buffer_);
      buffer_.ptr = std::exchange(other.buffer_.ptr, nullptr);
      cached_head_ = other.cached_head_;
      cached_tail_ = other.cached_tail_;
    }
    return *this;
  }
  Producer(const Producer&) = delete;
  Producer& operator=(const Producer&) = delete;
  ~Producer() { ring_detail::release(buffer_); }

  bool valid() const { return buffer_.ptr != nullptr; }
  std::size_t capacity() const { return buffer_.ptr->capacity; }

  // Moves the item in; when the ring is full the item is handed back as the error.
  std::expected<void, T> try_push(T item) {
    RingBuffer<T>& rb = *buffer_.ptr;
    if (ring_detail::queued(cached_head_, cached_tail_, rb.capacity) == rb.capacity) {
      cached_head_ = rb.head.load(std::memory_order_acquire);
      if (ring_detail::queued(cached_head_, cached_tail_, rb.capacity) == rb.capacity) {
        return std::unexpected<T>(std::move(item));
      }
    }
    std::construct_at(rb.data + ring_detail::slot(cached_tail_, rb.capacity), std::move(item));
    cached_tail_ = ring_detail::advance(cached_tail_, 1, rb.capacity);
    rb.tail.store(cached_tail_, std::memory_order_release);
    return {};
  }

  // Capacity minus the queued count, after re-reading the consumer's position.
  std::size_t free_slots() {
    RingBuffer<T>& rb = *buffer_.ptr;
    cached_head_ = rb.head.load(std::memory_order_acquire);
    return rb.capacity - ring_detail::queued(cached_head_, cached_tail_, rb.capacity);
  }

  // Runs of n writable slots starting at the write position, or none when fewer are free.
  // The slots are raw storage: the caller overwrites whole runs, then calls commit_written.
  std::optional<RingRuns<T>> write_chunk(std::size_t n)
    requires std::is_trivially_copyable_v<T>
  {
    RingBuffer<T>& rb = *buffer_.ptr;
    if (rb.capacity - ring_detail::queued(cached_head_, cached_tail_, rb.capacity) < n &&
        free_slots() < n) {
      return std::nullopt;
    }
    return ring_detail::runs(rb.data, cached_tail_, n, rb.capacity);
  }

  void commit_written(std::size_t n)
    requires std::is_trivially_copyable_v<T>
  {
    RingBuffer<T>& rb = *buffer_.ptr;
    assert(n <= rb.capacity - ring_detail::queued(cached_head_, cached_tail_, rb.capacity) &&
           "commit only the slots write_chunk handed out");
    cached_tail_ = ring_detail::advance(cached_tail_, n, rb.capacity);
    rb.tail.store(cached_tail_, std::memory_order_release);
  }

  // Copies as many leading items of `items` as fit (two memory copies at most) and publishes
  // them; returns how many were written.
  std::size_t push_slice(std::span<const T> items)
    requires std::is_trivially_copyable_v<T>
  {
    const std::size_t n = std::min(items.size(), free_slots());
    if (n == 0) return 0;
    const RingRuns<T> r = *write_chunk(n);
    if (!r.first.empty()) std::memcpy(r.first.data(), items.data(), r.first.size_bytes());
    if (!r.second.empty()) {
      std::memcpy(r.second.data(), items.data() + r.first.size(), r.second.size_bytes());
    }
    commit_written(n);
    return n;
  }

  // Whether the consumer handle has been dropped (nothing will read further pushes).
  bool consumer_released() const {
    return (buffer_.ptr->released.load(std::memory_order_acquire) & ring_released_bit) != 0;
  }

  std::string debug_string() const;

 private:
  friend std::pair<Producer<T>, Consumer<T>> ring_buffer<T>(std::size_t);
  explicit Producer(RingBuffer<T>* rb) : buffer_{rb} {}

  ArcRingBuffer<T> buffer_;
  std::size_t cached_head_ = 0;  // last head read (may be stale)
  std::size_t cached_tail_ = 0;  // own write position (always current)
};

template <typename T>
class Consumer {
 public:
  Consumer() = default;
  Consumer(Consumer&& other) noexcept
      : buffer_{std::exchange(other.buffer_.ptr, nullptr)},
        cached_head_(other.cached_head_),
        cached_tail_(other.cached_tail_) {}
  Consumer& operator=(Consumer&& other) noexcept {
    if (this != &other) {
      drop();
      buffer_.ptr = std::exchange(other.buffer_.ptr, nullptr);
      cached_head_ = other.cached_head_;
      cached_tail_ = other.cached_tail_;
    }
    return *this;
  }
  Consumer(const Consumer&) = delete;
  Consumer& operator=(const Consumer&) = delete;
  ~Consumer() { drop(); }

  bool valid() const { return buffer_.ptr != nullptr; }
  std::size_t capacity() const { return buffer_.ptr->capacity; }

  std::optional<T> try_pop() {
    std::optional<T> out;
    pop_into(out);
    return out;
  }

  // Moves the oldest item straight into `dst` (replacing what it held); false when the ring is
  // empty, and `dst` is left alone.
  bool pop_into(std::optional<T>& dst) {
    RingBuffer<T>& rb = *buffer_.ptr;
    if (!refresh_if_empty()) return false;
    T* item = rb.data + ring_detail::slot(cached_head_, rb.capacity);
    dst.emplace(std::move(*item));
    std::destroy_at(item);
    cached_head_ = ring_detail::advance(cached_head_, 1, rb.capacity);
    rb.head.store(cached_head_, std::memory_order_release);
    return true;
  }

  // The oldest item without taking it, or nullptr when the ring is empty.
  const T* front() {
    if (!refresh_if_empty()) return nullptr;
    return buffer_.ptr->data + ring_detail::slot(cached_head_, buffer_.ptr->capacity);
  }

  // Queued count, after re-reading the producer's position.
  std::size_t queued() {
    RingBuffer<T>& rb = *buffer_.ptr;
    cached_tail_ = rb.tail.load(std::memory_order_acquire);
    return ring_detail::queued(cached_head_, cached_tail_, rb.capacity);
  }

  // Runs holding the n oldest items, or none when fewer are queued; then commit_read(n).
  std::optional<RingRuns<const T>> read_chunk(std::size_t n)
    requires std::is_trivially_copyable_v<T>
  {
    RingBuffer<T>& rb = *buffer_.ptr;
    if (ring_detail::queued(cached_head_, cached_tail_, rb.capacity) < n && queued() < n) {
      return std::nullopt;
    }
    return ring_detail::runs(static_cast<const T*>(rb.data), cached_head_, n, rb.capacity);
  }

  void commit_read(std::size_t n)
    requires std::is_trivially_copyable_v<T>
  {
    assert(n <= ring_detail::queued(cached_head_, cached_tail_, buffer_.ptr->capacity) &&
           "commit only the items read_chunk handed out");
    advance_head(n);
  }

  // Copies up to out.size() of the oldest items into `out` and takes them; returns the count.
  std::size_t pop_slice(std::span<T> out)
    requires std::is_trivially_copyable_v<T>
  {
    const std::size_t n = std::min(out.size(), queued());
    if (n == 0) return 0;
    const RingRuns<const T> r = *read_chunk(n);
    if (!r.first.empty()) std::memcpy(out.data(), r.first.data(), r.first.size_bytes());
    if (!r.second.empty()) {
      std::memcpy(out.data() + r.first.size(), r.second.data(), r.second.size_bytes());
    }
    commit_read(n);
    return n;
  }

  // Drops n items unread (n is cut to the queued count); used to drop a backlog.
  void skip(std::size_t n) {
    RingBuffer<T>& rb = *buffer_.ptr;
    const std::size_t q = queued();
    n = std::min(n, q);
    if constexpr (!std::is_trivially_destructible_v<T>) {
      std::size_t pos = cached_head_;
      for (std::size_t i = 0; i < n; ++i) {
        std::destroy_at(rb.data + ring_detail::slot(pos, rb.capacity));
        pos = ring_detail::advance(pos, 1, rb.capacity);
      }
    }
    advance_head(n);
  }

  // Whether the producer handle has been dropped (no further items will arrive).
  bool producer_released() const {
    return (buffer_.ptr->released.load(std::memory_order_acquire) & ring_released_bit) != 0;
  }

  // Diagnostic text naming the fields buffer, cached_head and cached_tail.
  std::string debug_string() const;

 private:
  friend std::pair<Producer<T>, Consumer<T>> ring_buffer<T>(std::size_t);
  explicit Consumer(RingBuffer<T>* rb) : buffer_{rb} {}

  bool refresh_if_empty() {
    if (cached_head_ == cached_tail_) {
      cached_tail_ = buffer_.ptr->tail.load(std::memory_order_acquire);
      if (cached_head_ == cached_tail_) return false;
    }
    return true;
  }

  void advance_head(std::size_t n) {
    RingBuffer<T>& rb = *buffer_.ptr;
    cached_head_ = ring_detail::advance(cached_head_, n, rb.capacity);
    rb.head.store(cached_head_, std::memory_order_release);
  }

  void drop() {
    // Publish the exact read position so the last owner destroys only what is still queued.
    if (buffer_.ptr != nullptr) buffer_.ptr->head.store(cached_head_, std::memory_order_release);
    ring_detail::release(buffer_);
  }

  ArcRingBuffer<T> buffer_;
  std::size_t cached_head_ = 0;  // own read position (always current)
  std::size_t cached_tail_ = 0;  // last tail read (may be stale)
};

template <typename T>
std::pair<Producer<T>, Consumer<T>> ring_buffer(std::size_t capacity) {
  capacity = std::max<std::size_t>(capacity, 1);
  // Positions count to 2 * capacity; refuse sizes whose byte count or positions overflow.
  if (capacity > (std::size_t{1} << (sizeof(std::size_t) * 8 - 2)) / sizeof(T)) {
    throw std::bad_alloc();
  }
  auto* rb = new RingBuffer<T>();
  try {
    rb->data = static_cast<T*>(::operator new(capacity * sizeof(T), std::align_val_t(alignof(T))));
  } catch (...) {
    delete rb;
    throw;
  }
  rb->capacity = capacity;
  return {Producer<T>(rb), Consumer<T>(rb)};
}

namespace ring_detail {
std::string arc_text(const void* ptr);
std::string handle_text(const void* ptr, std::size_t cached_head, std::size_t cached_tail);
}  // namespace ring_detail

template <typename T>
std::string Producer<T>::debug_string() const {
  return "Producer " + ring_detail::handle_text(buffer_.ptr, cached_head_, cached_tail_);
}

template <typename T>
std::string Consumer<T>::debug_string() const {
  return "Consumer " + ring_detail::handle_text(buffer_.ptr, cached_head_, cached_tail_);
}

}  // namespace tarlumen::audio
