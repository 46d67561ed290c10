/*
 * Runs the owned layers through init, update and shutdown in a fixed order and deletes them when
 * the manager goes. Shutdown walks the list in reverse, so the last layer added is shut down
 * first.
 */
#include "core/LayerManager.h"

#include "core/ILayer.h"

namespace Thornwick {

LayerManager::~LayerManager() {
  shutdownIfStarted();
  for (ILayer* layer : layers) delete layer;
}

void LayerManager::shutdownIfStarted() noexcept {
  if (!started) return;
  // This is cleared before shutting down, so a later call or the destructor never repeats a
  // shutdown, even one that threw.
  started = false;
  try {
    shutdownLayers();
  } catch (...) {
  }
}

void LayerManager::add(ILayer* layer) {
  if (layer) layers.push_back(layer);
}

void LayerManager::initLayers() {
  for (size_t i = 0; i < layers.size(); ++i) layers[i]->init();
}

void LayerManager::updateLayers() {
  for (size_t i = 0; i < layers.size(); ++i) layers[i]->update();
}

void LayerManager::shutdownLayers() {
  // The post-decrement test stops at index 0 and does nothing on an empty list.
  for (size_t i = layers.size(); i-- > 0;) layers[i]->shutdown();
}

}  // namespace Thornwick
