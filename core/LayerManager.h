#pragma once
// The core's layers, in the order they were added (the view layer first,
// the game layer second). `started` is set while the layers are initialised
// and not yet shut down; a manager destroyed while started shuts its layers
// down, last to first, before deleting them.
#include <vector>

namespace Thornwick {

class ILayer;

class LayerManager {
public:
  LayerManager() = default;
  LayerManager(const LayerManager&) = delete;
  LayerManager& operator=(const LayerManager&) = delete;
  virtual ~LayerManager();

  // Takes ownership of `layer` and appends it.
  void add(ILayer* layer);
  void initLayers();      // first to last
  void updateLayers();    // first to last
  void shutdownLayers();  // last to first; the layers stay until the manager goes
  // The shut-down of a process that ends without a shut-down step (after the
  // fatal box): shuts the layers down when still started. A failure there is
  // swallowed, so that the process still ends with the box's exit code.
  void shutdownIfStarted() noexcept;

  std::vector<ILayer*> layers;  // owned
  bool started = false;
};

}  // namespace Thornwick
