/*
 * Walks a layer's owned system list: init and update run first to last, while shutdown and
 * deletion run last to first.
 */
#include "core/ILayer.h"

namespace Thornwick {

void ILayer::clearSystems() {
  // i-- > 0 tests before it decrements, so an empty list runs no pass and index 0 is still
  // visited.
  for (size_t i = systems.size(); i-- > 0;) delete systems[i];
  systems.clear();
}

void ILayer::initSystems() {
  for (size_t i = 0; i < systems.size(); ++i) systems[i]->init();
}

void ILayer::updateSystems() {
  for (size_t i = 0; i < systems.size(); ++i) systems[i]->update();
}

void ILayer::shutdownSystems() {
  for (size_t i = systems.size(); i-- > 0;) systems[i]->shutdown();
  clearSystems();
}

}  // namespace Thornwick
