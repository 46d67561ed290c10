#include "core/ViewLayer.h"

#include "core/LayerManager.h"
#include "core/RawStore.h"
#include "core/Window.h"
#include "graphics/Graphics.h"
#include "input/Input.h"
#include "sound/Sound.h"

namespace Thornwick {

// The getters throw Exception code 0 for a missing key or one of another type.
ViewLayer::ViewLayer(const RawStore& startupArgs)
    : instance(startupArgs.getI("instance")),
      prevInstance(startupArgs.getI("prev_instance")),
      cmdShow(startupArgs.getI("cmd_show")) {}

void ViewLayer::init() {
  // The window comes first: the graphics device is created on it.
  {
    Window window(instance, prevInstance, cmdShow);
    addSystem(window);
  }
  {
    Input input;
    addSystem(input);
  }
  {
    Graphics graphics;
    // The device goes on the window, whose handle exists once the window system is initialised.
    graphics.setWindowSource(&windowHandle);
    addSystem(graphics);
  }
  {
    Sound sound;
    addSystem(sound);
  }
  initSystems();
}

void ViewLayer::shutdown() { shutdownSystems(); }

void ViewLayer::update() { updateSystems(); }

std::string ViewLayer::getName() { return "Views"; }

void ViewLayer::addToCore(LayerManager& layers) const { layers.add(new ViewLayer(*this)); }

}  // namespace Thornwick
