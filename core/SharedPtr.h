#pragma once
// SharedPtr: the engine's reference-counted pointer. It holds a separately
// allocated counter (the object pointer and the count) and, beside it, the
// object pointer itself for direct access; both are null when it is empty.
// A counter lives exactly as long as some SharedPtr refers to it: the last
// release destroys the object (when there is one) and frees the counter.
//
// The count is atomic. Tasks hand their references between the main thread
// and the workers, and a dependency shared by two tasks is released on
// whichever worker finishes last; a plain integer would lose counts there.
// Copying and releasing are otherwise the plain operations they look like.
#include <atomic>
#include <utility>

namespace Thornwick {

template <typename T>
class SharedPtr {
public:
  SharedPtr() = default;
  SharedPtr(const SharedPtr& other) { take(other); }
  SharedPtr(SharedPtr&& other) noexcept
      : counter_(std::exchange(other.counter_, nullptr)), object_(std::exchange(other.object_, nullptr)) {}
  ~SharedPtr() { release(); }

  SharedPtr& operator=(const SharedPtr& other) {
    if (this == &other) return *this;
    release();
    take(other);
    return *this;
  }
  SharedPtr& operator=(SharedPtr&& other) noexcept {
    if (this == &other) return *this;
    release();
    counter_ = std::exchange(other.counter_, nullptr);
    object_ = std::exchange(other.object_, nullptr);
    return *this;
  }

  // Takes ownership of `p` with a count of 1; holding `p` already, nothing
  // happens.
  void reset(T* p) {
    if (object_ == p && p) return;
    release();
    if (p) {
      counter_ = new Counter{p, {1}};
      object_ = p;
    }
  }

  // Drops this reference; the SharedPtr is empty afterwards.
  void release() {
    if (counter_ && counter_->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete counter_->object;
      delete counter_;
    }
    counter_ = nullptr;
    object_ = nullptr;
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // The number of SharedPtrs sharing this one's counter; 0 when empty.
  int useCount() const { return counter_ ? counter_->count.load(std::memory_order_acquire) : 0; }

  bool operator==(const SharedPtr& other) const { return object_ == other.object_; }

private:
  // The counter deletes through T*, so a SharedPtr<Base> given a Derived*
  // needs a virtual destructor in Base.
  struct Counter {
    T* object;
    std::atomic<int> count;
  };

  void take(const SharedPtr& other) {
    counter_ = other.counter_;
    object_ = other.object_;
    if (counter_) counter_->count.fetch_add(1, std::memory_order_relaxed);
  }

  Counter* counter_ = nullptr;
  T* object_ = nullptr;
};

}  // namespace Thornwick
