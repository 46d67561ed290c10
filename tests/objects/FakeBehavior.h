#pragma once
// A behaviour with C++ functions in place of script ones, for the object's
// own rules (hook order, dispatch and its stop rules, bones). Every call is
// written to a shared log as "<behaviour>:<function>" (and "(<text>)" for a
// text argument); `effect` lets a case act from inside a call, as a script
// function would through the bound methods.
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/RawStore.h"
#include "objects/Object.h"

namespace Thornwick::testing {

class FakeBehavior : public IBehavior {
 public:
  FakeBehavior(std::string name, std::set<std::string> messages, std::set<std::string> functions,
               std::vector<std::string>& log)
      : name(std::move(name)), messages(std::move(messages)), functions(std::move(functions)), log(log) {}

  const std::string& getName() const override { return name; }
  std::vector<std::string> messageNames() const override { return {messages.begin(), messages.end()}; }
  bool hasFunction(const std::string& functionName) const override { return functions.count(functionName) != 0; }

  void callMessage(const std::string& message, Object& object, const RawStore& args) override {
    if (!messages.count(message)) return;
    log.push_back(name + ":" + message);
    lastStore = &args;
    lastStoreCopy = args;
    if (effect) effect(object, message);
  }

  void callFunction(const std::string& functionName, Object& object, BehaviorArgument argument) override {
    if (!functions.count(functionName)) return;
    log.push_back(name + ":" + functionName + (argument.text ? "(" + *argument.text + ")" : ""));
    if (argument.store) {
      lastStore = argument.store;
      lastStoreCopy = *argument.store;
    }
    if (effect) effect(object, functionName);
  }

  std::string name;
  std::set<std::string> messages;
  std::set<std::string> functions;
  std::vector<std::string>& log;
  std::function<void(Object&, const std::string&)> effect;
  const RawStore* lastStore = nullptr;
  RawStore lastStoreCopy;
};

}  // namespace Thornwick::testing
