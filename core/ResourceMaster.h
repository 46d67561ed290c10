#pragma once
// The registry of handle tables: each registered table gets an id (index + 1)
// that goes into the top byte of its handles. Released ids are reused, last
// released first. At most 255 tables (the id is one byte).
#include <cstdint>
#include <vector>

#include "core/Singleton.h"

namespace Thornwick {

class IResourceManager;

class ResourceMaster : public Singleton<ResourceMaster> {
public:
  ResourceMaster();
  // Tables still registered are let go (id 0, no owner), so that releasing
  // them later touches nothing that is gone.
  ~ResourceMaster();

  // Gives `table` an id; nothing when all 255 ids are in use.
  void registerManager(IResourceManager& table);
  // Returns the table's id; nothing when the table is not registered here.
  void releaseManager(IResourceManager& table);

  std::vector<IResourceManager*> managers;
  std::vector<uint32_t> freeIds;
};

}  // namespace Thornwick
