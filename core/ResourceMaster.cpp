/*
 * Hands out one-byte table ids and takes them back. A registered table sits at managers[id - 1],
 * and a released id's slot stays null until a later registration reuses it.
 */
#include "core/ResourceMaster.h"

#include "core/ResourceManager.h"

namespace Thornwick {

IResourceManager::~IResourceManager() {
  // A table destroyed while registered gives its id back itself, so the master keeps no pointer to
  // a table that is gone.
  if (owner) owner->releaseManager(*this);
}

ResourceMaster::ResourceMaster() : Singleton<ResourceMaster>(this) {}

ResourceMaster::~ResourceMaster() {
  for (IResourceManager* table : managers) {
    if (table) {
      table->owner = nullptr;
      table->id = 0;
    }
  }
}

void ResourceMaster::registerManager(IResourceManager& table) {
  // A table that already has an owner keeps its id, so registering it twice takes no second slot.
  if (table.owner) return;
  uint32_t index;
  if (!freeIds.empty()) {
    index = freeIds.back();
    freeIds.pop_back();
    managers[index] = &table;
  } else {
    // This is checked only when no freed id is left, so once ids 1 to 255 are all in use, a
    // further table stays unregistered with id 0.
    if (managers.size() >= 255) return;
    index = static_cast<uint32_t>(managers.size());
    managers.push_back(&table);
  }
  table.owner = this;
  table.id = static_cast<uint8_t>(index + 1);
}

void ResourceMaster::releaseManager(IResourceManager& table) {
  if (table.owner != this || table.id == 0) return;
  uint32_t index = table.id - 1u;
  freeIds.push_back(index);
  // The index is checked before writing, so an id beyond the list only goes back on the free list.
  if (index < managers.size()) managers[index] = nullptr;
  table.id = 0;
  table.owner = nullptr;
}

}  // namespace Thornwick
