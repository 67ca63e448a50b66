// A fixed-capacity, lock-free queue for exactly one producer thread and one consumer thread.
// The storage is allocated once in the constructor; TryPush and TryPop never allocate, lock or
// wait, so the consumer may be a real-time audio thread. T must be trivially copyable.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace engine {

template <typename T>
class SpscQueue {
  static_assert(std::is_trivially_copyable_v<T>, "SpscQueue elements are copied by value on a real-time thread");

 public:
  // The capacity is rounded up to a power of two (at least 2).
  explicit SpscQueue(std::size_t minCapacity) {
    std::size_t capacity = 2;
    while (capacity < minCapacity) capacity *= 2;
    slots_ = std::make_unique<T[]>(capacity);
    mask_ = capacity - 1;
  }

  SpscQueue(const SpscQueue&) = delete;
  SpscQueue& operator=(const SpscQueue&) = delete;

  std::size_t capacity() const { return mask_ + 1; }

  // Producer thread only. False (and nothing queued) when the queue is full.
  bool TryPush(const T& item) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) > mask_) return false;
    slots_[tail & mask_] = item;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Consumer thread: true when TryPop would find nothing.
  bool Empty() const { return head_.load(std::memory_order_relaxed) == tail_.load(std::memory_order_acquire); }

  // Consumer thread only. False when the queue is empty.
  bool TryPop(T& out) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    out = slots_[head & mask_];
    head_.store(head + 1, std::memory_order_release);
    return true;
  }

 private:
  std::unique_ptr<T[]> slots_;
  std::size_t mask_ = 0;
  // The counters only grow; unsigned wrap-around keeps `tail - head` correct.
  alignas(64) std::atomic<std::size_t> head_{0};  // next item to pop, written by the consumer
  alignas(64) std::atomic<std::size_t> tail_{0};  // next free place, written by the producer
};

}  // namespace engine
