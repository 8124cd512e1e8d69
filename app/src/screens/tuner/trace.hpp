// The tuner's pitch trace: a fixed-size ring of points, oldest first, allocated once.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarlumen::app::screens::tuner {

struct TracePoint {
  double time = 0.0;       // capture clock, seconds
  std::uint32_t voiced = 0;  // a 32-bit flag keeps the point at 16 bytes
  float midi = 0.0F;       // meaningless when not voiced
};

class TraceRing {
 public:
  explicit TraceRing(std::size_t capacity) : points_(capacity) { assert(capacity > 0); }
  std::size_t capacity() const { return points_.size(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool full() const { return size_ == points_.size(); }
  // 0 is the oldest point.
  const TracePoint& operator[](std::size_t i) const {
    assert(i < size_);
    return points_[(head_ + i) % points_.size()];
  }
  const TracePoint& front() const { return (*this)[0]; }
  const TracePoint& back() const { return (*this)[size_ - 1]; }
  // Only when not full.
  void push_back(TracePoint p) {
    assert(!full());
    points_[(head_ + size_) % points_.size()] = p;
    ++size_;
  }
  void pop_front() {
    assert(!empty());
    head_ = (head_ + 1) % points_.size();
    --size_;
  }
  void clear() { head_ = size_ = 0; }

 private:
  std::vector<TracePoint> points_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

}  // namespace tarlumen::app::screens::tuner
