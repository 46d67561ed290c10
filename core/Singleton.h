#pragma once
// A class of which one object at a time is reachable from anywhere: the
// object registers itself when built and leaves when destroyed. The pointer
// is constant-initialised, so it reads null (never garbage) before the object
// exists, even from a static initialiser.
namespace Thornwick {

template <class T>
class Singleton {
public:
  static T* getInstance() { return instancePtr; }

protected:
  explicit Singleton(T* self) {
    instancePtr = self;
    instanceBase = this;
  }
  ~Singleton() {
    // Compared as the base: the derived part is already gone here.
    if (instanceBase == this) {
      instancePtr = nullptr;
      instanceBase = nullptr;
    }
  }
  Singleton(const Singleton&) = delete;
  Singleton& operator=(const Singleton&) = delete;

private:
  inline static constinit T* instancePtr = nullptr;
  inline static constinit Singleton* instanceBase = nullptr;
};

}  // namespace Thornwick
