#include "core/EventHandler.h"

#include <algorithm>
#include <utility>

#include "core/ResourceMaster.h"
#include "core/Split.h"
#include "platform/os/Debug.h"

namespace Thornwick {
namespace {

// The heap's "goes after": true when `a` leaves the queue after `b`.
struct GoesAfter {
  bool operator()(const Message& a, const Message& b) const {
    uint32_t pa = messagePriority(a.flags), pb = messagePriority(b.flags);
    if (pa != pb) return pa < pb;
    if (a.sendFrame != b.sendFrame) return a.sendFrame < b.sendFrame;
    return a.sequence > b.sequence;
  }
};

constexpr uint8_t kConsoleFlags = 4;

}  // namespace

// Marks a walk in progress: removals leave a 0 in place of the handle, so
// indices stay put, and the lists are compacted when the last walk ends.
class EventHandler::WalkGuard {
public:
  explicit WalkGuard(EventHandler& router) : router(router) { ++router.walkDepth; }
  ~WalkGuard() {
    if (--router.walkDepth == 0 && router.listsDirty) router.compactLists();
  }
  WalkGuard(const WalkGuard&) = delete;
  WalkGuard& operator=(const WalkGuard&) = delete;

private:
  EventHandler& router;
};

EventHandler::EventHandler() : frame(&ownFrame) {}

EventHandler::~EventHandler() {
  unregisterAll();
  // Registered listeners that never subscribed are not in any list; let
  // them go too, so that their destructors do not reach back into us.
  for (IListener** cell : listeners.slots) {
    if (cell && *cell) (*cell)->owner = nullptr;
  }
}

void EventHandler::useFrameCounter(const uint32_t* frameNumber) { frame = frameNumber ? frameNumber : &ownFrame; }

void EventHandler::registerListener(IListener& listener) {
  if (handleGeneration(listener.handle) != 0) return;
  ListenerHandle handle;
  IListener** cell = listeners.add(handle);
  if (!cell) return;
  *cell = &listener;
  listener.owner = this;
  listener.handle = handle;
}

void EventHandler::subscribe(ListenerHandle handle, std::string_view name) {
  if (name == kAllMessages) {
    allMessages.push_back(handle);
    return;
  }
  auto it = subscriptions.find(name);
  if (it == subscriptions.end()) it = subscriptions.emplace(std::string(name), std::vector<ListenerHandle>()).first;
  it->second.push_back(handle);
}

void EventHandler::unsubscribeHandle(ListenerHandle handle) {
  auto removeFrom = [&](std::vector<ListenerHandle>& list) {
    if (walkDepth > 0) {
      for (ListenerHandle& h : list) {
        if (h == handle) {
          h = 0;
          listsDirty = true;
        }
      }
    } else {
      list.erase(std::remove(list.begin(), list.end(), handle), list.end());
    }
  };
  for (auto& entry : subscriptions) removeFrom(entry.second);
  removeFrom(allMessages);
}

void EventHandler::compactLists() {
  listsDirty = false;
  auto compact = [](std::vector<ListenerHandle>& list) {
    list.erase(std::remove(list.begin(), list.end(), ListenerHandle(0)), list.end());
  };
  for (auto& entry : subscriptions) compact(entry.second);
  compact(allMessages);
}

void EventHandler::unregisterListener(IListener& listener) {
  unsubscribeHandle(listener.handle);
  // Only the listener's own live slot is freed: a second unregistration, or
  // a stale handle whose slot went to someone else, frees nothing.
  if (listener.handle != 0 && listenerOf(listener.handle) == &listener) listeners.remove(listener.handle);
  listener.owner = nullptr;
}

void EventHandler::forget(ListenerHandle handle) {
  if (IListener* listener = listenerOf(handle)) listener->owner = nullptr;
  listeners.remove(handle);
}

void EventHandler::unregisterAll() {
  for (auto& entry : subscriptions) {
    for (ListenerHandle h : entry.second) forget(h);
  }
  for (ListenerHandle h : allMessages) forget(h);
  if (listeners.owner) listeners.owner->releaseManager(listeners);
}

IListener* EventHandler::listenerOf(ListenerHandle handle) const {
  IListener** cell = listeners.lookup(handle);
  return cell ? *cell : nullptr;
}

void EventHandler::push(Message message) {
  if (message.sequence == 0) message.sequence = ++nextSequence;
  queue.push_back(std::move(message));
  std::push_heap(queue.begin(), queue.end(), GoesAfter{});
}

void EventHandler::send(std::string_view name, uint8_t flags) {
  push(Message(std::string(name), flags, nullptr, 0, currentFrame(), 0.0f));
}
void EventHandler::sendWith(std::string_view name, uint8_t flags, const RawStore& args) {
  push(Message(std::string(name), flags, &args, 0, currentFrame(), 0.0f));
}
void EventHandler::sendDelayed(std::string_view name, float delay, uint8_t flags) {
  push(Message(std::string(name), flags, nullptr, 0, currentFrame(), delay));
}
void EventHandler::sendDelayedWith(std::string_view name, uint8_t flags, const RawStore& args, float delay) {
  push(Message(std::string(name), flags, &args, 0, currentFrame(), delay));
}
void EventHandler::sendTo(std::string_view name, ListenerHandle target) {
  push(Message(std::string(name), 0, nullptr, target, currentFrame(), 0.0f));
}
void EventHandler::sendToWith(std::string_view name, uint8_t flags, ListenerHandle target, const RawStore& args) {
  push(Message(std::string(name), flags, &args, target, currentFrame(), 0.0f));
}
void EventHandler::sendToDelayed(std::string_view name, ListenerHandle target, float delay, uint8_t flags) {
  push(Message(std::string(name), flags, nullptr, target, currentFrame(), delay));
}
void EventHandler::sendToDelayedWith(std::string_view name, uint8_t flags, ListenerHandle target,
                                     const RawStore& args, float delay) {
  push(Message(std::string(name), flags, &args, target, currentFrame(), delay));
}
void EventHandler::sendImmediate(std::string_view name, uint8_t flags) {
  dispatch(Message(std::string(name), flags, nullptr, 0, currentFrame(), 0.0f));
}
void EventHandler::sendImmediateWith(std::string_view name, uint8_t flags, const RawStore& args) {
  dispatch(Message(std::string(name), flags, &args, 0, currentFrame(), 0.0f));
}
void EventHandler::sendImmediateTo(std::string_view name, ListenerHandle target) {
  dispatch(Message(std::string(name), 0, nullptr, target, currentFrame(), 0.0f));
}

void EventHandler::printToConsole(std::string_view text) {
  RawStore args;
  args.setT("message", text.substr(0, 254));
  sendWith("con_print", kConsoleFlags, args);
}

void EventHandler::dispatch(const Message& message) {
  const bool stopOnConsume = !(message.flags & FlagKeepDelivering);
  auto it = subscriptions.find(message.name);
  if (it == subscriptions.end()) return;
  const float sendTime = static_cast<float>(message.sendFrame) * kSecondsPerFrame;
  const bool targeted = handleGeneration(message.target) != 0;

  WalkGuard walk(*this);
  // Map entries are never erased, so `list` stays valid while handlers
  // subscribe to new names.
  std::vector<ListenerHandle>& list = it->second;
  for (size_t i = 0, n = list.size(); i < n && i < list.size(); ++i) {
    ListenerHandle h = list[i];
    if (targeted && message.target != h) continue;
    IListener* listener = listenerOf(h);
    if (!listener) continue;
    if (listener->handleMessage(message.name, message.args, message.flags, sendTime) && stopOnConsume) break;
  }
  for (size_t i = 0, n = allMessages.size(); i < n && i < allMessages.size(); ++i) {
    IListener* listener = listenerOf(allMessages[i]);
    if (!listener) continue;
    if (listener->handleMessage(message.name, message.args, message.flags, sendTime)) break;
  }
}

bool EventHandler::request(std::string_view name, const RawStore& args) {
  WalkGuard walk(*this);
  const std::string requestName(name);
  for (auto& entry : subscriptions) {
    std::vector<ListenerHandle>& list = entry.second;
    for (size_t i = 0, n = list.size(); i < n && i < list.size(); ++i) {
      IListener* listener = listenerOf(list[i]);
      if (listener && listener->handleRequest(requestName, args)) return true;
    }
  }
  return false;
}

void EventHandler::queueCommand(std::string line) { pendingCommands.push_back(std::move(line)); }

void EventHandler::clearQueue() { queue.clear(); }

void EventHandler::update() {
  const uint32_t now = currentFrame();
  std::vector<Message> notYetDue;
  uint32_t delivered = 0;
  while (!queue.empty()) {
    if (delivered == kMaxDeliveriesPerPass) {
      if (!capReported) {
        capReported = true;
        os::debugOutput("EventHandler: more than 65536 deliveries in one frame; the rest wait for the next.\n");
      }
      break;
    }
    std::pop_heap(queue.begin(), queue.end(), GoesAfter{});
    Message message = std::move(queue.back());
    queue.pop_back();
    if (message.dueFrame > now) {
      notYetDue.push_back(std::move(message));
    } else {
      ++delivered;
      dispatch(message);
    }
  }
  for (Message& message : notYetDue) push(std::move(message));
  runCommands();
}

void EventHandler::runCommands() {
  if (pendingCommands.empty()) return;
  // Each line is split once, when it joins the walk, and a taken line is
  // only marked: the walk offers every line to every listener, so copying,
  // splitting or erasing per offer would make a long configuration cost the
  // square of its length. The lines sit side by side with their command
  // word beside them, so that offering a line a listener does not take
  // reads no more than that word. Lines that handlers queue meanwhile join
  // the walk at its end.
  struct Line {
    std::string command;
    std::vector<std::string> words;
    std::string text;
    bool taken = false;
  };
  std::vector<Line> lines;
  size_t open = 0;
  const auto takeQueued = [&] {
    for (std::string& text : pendingCommands) {
      std::vector<std::string> words = split(text, " ");
      std::string command = words[0];
      lines.push_back({std::move(command), std::move(words), std::move(text)});
      ++open;
    }
    pendingCommands.clear();
  };
  takeQueued();
  {
    // Listener by listener: a line leaves the list as soon as someone takes
    // it, so lines run in the order of their takers in this walk.
    WalkGuard walk(*this);
    for (auto& entry : subscriptions) {
      std::vector<ListenerHandle>& list = entry.second;
      for (size_t i = 0, n = list.size(); i < n && i < list.size(); ++i) {
        const ListenerHandle h = list[i];
        for (size_t j = 0; j < lines.size(); ++j) {
          if (lines[j].taken) continue;
          IListener* listener = listenerOf(h);
          if (!listener) break;
          // The line stays put while its handler runs: queued lines wait in
          // pendingCommands until it has returned.
          const bool taken = listener->handleCommand(lines[j].command, lines[j].words);
          takeQueued();
          if (!taken) continue;
          lines[j].taken = true;
          if (--open == 0) return;
        }
        // The taken lines go before the next listener's pass.
        std::erase_if(lines, [](const Line& line) { return line.taken; });
      }
    }
  }
  for (const Line& line : lines)
    if (!line.taken) printToConsole("ERROR: Unknown command '" + line.text + "'");
}

}  // namespace Thornwick
