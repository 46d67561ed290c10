#pragma once
// Handle tables. A ResourceManager<T> keeps values in separately allocated
// cells behind slot indices; every slot has a generation, 0 while free, so a
// handle is valid only while its slot holds the generation the handle was
// given. Freed indices are reused last-freed first. The table's id (from the
// ResourceMaster) goes into the handles it gives out, but validity never
// compares it: handles given before the table had an id work all the same.
#include <cstdint>
#include <vector>

#include "core/ListenerHandle.h"

namespace Thornwick {

class ResourceMaster;

class IResourceManager {
public:
  IResourceManager() = default;
  IResourceManager(const IResourceManager&) = delete;
  IResourceManager& operator=(const IResourceManager&) = delete;
  // Leaves the ResourceMaster when still registered with it.
  virtual ~IResourceManager();
  virtual bool isValid(ListenerHandle handle) const = 0;
  virtual bool hasAny() const = 0;
  virtual uint32_t count() const = 0;

  ResourceMaster* owner = nullptr;
  uint8_t id = 0;
};

template <class T>
class ResourceManager : public IResourceManager {
public:
  static constexpr uint32_t kMaxSlots = 65536;

  ~ResourceManager() override {
    for (T* cell : slots) delete cell;
  }

  // A new cell holding a default value, and its handle in `handle`; null
  // (and `handle` 0) when all 65,536 slots are taken.
  T* add(ListenerHandle& handle) {
    uint32_t index;
    if (freeIndices.empty()) {
      if (slots.size() >= kMaxSlots) {
        handle = 0;
        return nullptr;
      }
      index = static_cast<uint32_t>(slots.size());
      slots.push_back(nullptr);
      generations.push_back(0);
    } else {
      index = freeIndices.back();
      freeIndices.pop_back();
    }
    T* cell = new T();
    ++liveCount;
    uint32_t generation = nextListenerGeneration();
    generations[index] = static_cast<uint8_t>(generation);
    slots[index] = cell;
    handle = makeHandle(index, generation, id);
    return cell;
  }

  bool isValid(ListenerHandle handle) const override {
    if (handle == 0) return false;
    uint32_t index = handleIndex(handle);
    return index < slots.size() && generations[index] == handleGeneration(handle);
  }

  // The cell of a valid handle, else null.
  T* lookup(ListenerHandle handle) const { return isValid(handle) ? slots[handleIndex(handle)] : nullptr; }

  // Frees the slot of a valid handle; an invalid one is left alone, so a
  // slot is never freed twice.
  void remove(ListenerHandle handle) {
    if (!isValid(handle)) return;
    uint32_t index = handleIndex(handle);
    delete slots[index];
    slots[index] = nullptr;
    generations[index] = 0;
    --liveCount;
    freeIndices.push_back(index);
  }

  bool hasAny() const override { return liveCount != 0; }
  uint32_t count() const override { return liveCount; }

  std::vector<T*> slots;
  std::vector<uint8_t> generations;
  std::vector<uint32_t> freeIndices;
  uint32_t liveCount = 0;
};

}  // namespace Thornwick
