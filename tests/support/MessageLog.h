#pragma once
// A listener on the program's core that keeps every message it is sent under
// the names it subscribed to: name, flags, a copy of the arguments and the
// frame of delivery. It never consumes one.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/Core.h"
#include "core/IListener.h"
#include "core/RawStore.h"

namespace Thornwick::testing {

struct MessageLog : IListener {
  struct Received {
    std::string name;
    std::uint8_t flags;
    RawStore args;
    std::uint32_t frame;
  };
  std::vector<Received> received;

  explicit MessageLog(std::initializer_list<const char*> names) {
    EventHandler& events = Core::instance().eventHandler;
    events.registerListener(*this);
    for (const char* n : names) events.subscribe(handle, n);
  }
  bool handleMessage(const std::string& name, const RawStore& args, std::uint8_t flags, float) override {
    received.push_back({name, flags, args, Core::instance().frameNumber});
    return false;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Received& r : received) out.push_back(r.name);
    return out;
  }
};

}  // namespace Thornwick::testing
