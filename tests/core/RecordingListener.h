#pragma once
// A listener for router tests: it records every message, line and request it
// is offered into a shared log, and consumes or takes them when told to.
#include <functional>
#include <string>
#include <vector>

#include "core/EventHandler.h"
#include "core/IListener.h"
#include "core/RawStore.h"

namespace Thornwick::testing {

struct Delivery {
  std::string who;
  std::string name;
  uint8_t flags;
  float sendTime;
};

class RecordingListener : public IListener {
public:
  RecordingListener(std::string who, std::vector<Delivery>* log) : who(std::move(who)), log(log) {}

  bool handleMessage(const std::string& name, const RawStore& args, uint8_t flags, float sendTime) override {
    log->push_back({who, name, flags, sendTime});
    lastArgs = args;
    if (onMessage) onMessage(name);
    return consume;
  }
  bool handleCommand(const std::string& command, const std::vector<std::string>& words) override {
    log->push_back({who, "cmd:" + command, 0, 0.0f});
    if (onCommand) return onCommand(command, words);
    return false;
  }
  bool handleRequest(const std::string& name, const RawStore&) override {
    log->push_back({who, "req:" + name, 0, 0.0f});
    return answer;
  }

  // Registers with `router` and subscribes to each name.
  void join(EventHandler& router, std::initializer_list<const char*> names) {
    router.registerListener(*this);
    for (const char* n : names) router.subscribe(handle, n);
  }

  std::string who;
  std::vector<Delivery>* log;
  bool consume = false;
  bool answer = false;
  RawStore lastArgs;
  std::function<void(const std::string&)> onMessage;
  std::function<bool(const std::string&, const std::vector<std::string>&)> onCommand;
};

// "who:name" for each delivery, for compact expectations.
inline std::vector<std::string> trace(const std::vector<Delivery>& log) {
  std::vector<std::string> out;
  for (const Delivery& d : log) out.push_back(d.who + ":" + d.name);
  return out;
}

}  // namespace Thornwick::testing
