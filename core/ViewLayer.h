#pragma once
// ViewLayer ("Views"): the layer of the systems that face the player, in
// their order: Window, Input, Graphics, Sound. It is built from the start-up
// arguments and hands the window its three start-up values; it is not a
// listener.
#include <cstdint>
#include <string>

#include "core/ILayer.h"

namespace Thornwick {

class LayerManager;
class RawStore;

class ViewLayer : public ILayer {
 public:
  // Reads the ints "instance", "prev_instance" and "cmd_show", in that order;
  // one that is missing or not an int throws Exception code 0 without a
  // message. "cmd_line" is not read.
  explicit ViewLayer(const RawStore& startupArgs);

  // Adds every system, then initialises them first to last.
  void init() override;
  void shutdown() override;
  void update() override;
  std::string getName() override;

  // Appends a heap copy of this layer, with its systems and start-up values,
  // to the core's layers.
  void addToCore(LayerManager& layers) const;

  int32_t instance;
  int32_t prevInstance;
  int32_t cmdShow;
};

}  // namespace Thornwick
