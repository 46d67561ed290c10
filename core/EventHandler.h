#pragma once
// EventHandler: the message router. It keeps the listener table, the
// subscriptions by message name, the listeners of every message, the queue
// of pending messages and the pending console lines.
//
// Queue order: higher priority first; at equal priority the later send frame
// first; at equal priority and frame, the message queued first. The due frame
// takes no part in the order: once per frame, update() takes every message
// off the queue, delivers those that are due (messages queued meanwhile and
// already due are delivered in the same pass) and puts the others back. A
// pass delivers at most kMaxDeliveriesPerPass messages; the rest wait for the
// next frame, so a handler that keeps re-sending to itself cannot hang it.
//
// Delivery: a message goes to the subscribers of its name in subscription
// order (a targeted message only to its target among them) until one
// consumes it, unless bit 0x20 says to go on; then to every listener of all
// messages, target or not, until one consumes it. A name nobody ever
// subscribed to reaches no one, not even those.
//
// Every walk (delivery, requests, console lines) looks each handle up before
// calling it and skips one that no longer names a live listener. Handlers
// may subscribe, unsubscribe, register and unregister during a walk: a walk
// visits the entries its list had when it began, and an entry removed
// meanwhile is not called. (Removals during a walk leave a 0 in the list,
// and the lists are compacted when the outermost walk ends.)
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/IListener.h"
#include "core/ListenerHandle.h"
#include "core/Message.h"
#include "core/RawStore.h"
#include "core/ResourceManager.h"

namespace Thornwick {

class EventHandler {
public:
  static constexpr uint32_t kMaxDeliveriesPerPass = 65536;
  static constexpr const char* kAllMessages = "__SUBSCRIBE_TO_ALL_MESSAGES__";

  EventHandler();
  EventHandler(const EventHandler&) = delete;
  EventHandler& operator=(const EventHandler&) = delete;
  // Unregisters every listener first.
  virtual ~EventHandler();

  // The frame counter messages are stamped with (the core's frame number);
  // until one is given, a counter of the router's own that stays 0.
  void useFrameCounter(const uint32_t* frameNumber);
  uint32_t currentFrame() const { return *frame; }

  // Registration and subscription.
  void registerListener(IListener& listener);
  void subscribe(ListenerHandle handle, std::string_view name);
  void unsubscribeHandle(ListenerHandle handle);
  void unregisterListener(IListener& listener);
  void unregisterAll();

  // The listener a handle names while it is registered, else null.
  IListener* listenerOf(ListenerHandle handle) const;

  // Queued sends (delivered by update).
  void send(std::string_view name, uint8_t flags);
  void sendWith(std::string_view name, uint8_t flags, const RawStore& args);
  void sendDelayed(std::string_view name, float delay, uint8_t flags);
  void sendDelayedWith(std::string_view name, uint8_t flags, const RawStore& args, float delay);
  void sendTo(std::string_view name, ListenerHandle target);
  void sendToWith(std::string_view name, uint8_t flags, ListenerHandle target, const RawStore& args);
  void sendToDelayed(std::string_view name, ListenerHandle target, float delay, uint8_t flags);
  void sendToDelayedWith(std::string_view name, uint8_t flags, ListenerHandle target, const RawStore& args,
                         float delay);
  // Immediate sends (delivered inside the call).
  void sendImmediate(std::string_view name, uint8_t flags);
  void sendImmediateWith(std::string_view name, uint8_t flags, const RawStore& args);
  void sendImmediateTo(std::string_view name, ListenerHandle target);

  // Queues "con_print" (flags 4) with the text argument "message". A text
  // longer than the store's 254 characters is cut there rather than lost.
  void printToConsole(std::string_view text);

  // Asks every subscribed listener, list by list in name order, whatever the
  // request's name; true at the first that answers.
  bool request(std::string_view name, const RawStore& args);

  void queueCommand(std::string line);
  void clearQueue();
  void update();
  void dispatch(const Message& message);

  ResourceManager<IListener*> listeners;
  std::vector<Message> queue;  // a heap in the order above
  std::map<std::string, std::vector<ListenerHandle>, std::less<>> subscriptions;
  std::vector<ListenerHandle> allMessages;
  std::vector<std::string> pendingCommands;

private:
  class WalkGuard;
  void push(Message message);
  void runCommands();
  void forget(ListenerHandle handle);
  void compactLists();

  const uint32_t* frame;
  uint32_t ownFrame = 0;
  uint64_t nextSequence = 0;
  int walkDepth = 0;
  bool listsDirty = false;
  bool capReported = false;
};

}  // namespace Thornwick
