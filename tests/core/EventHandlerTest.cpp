/*
 * Exercises the EventHandler message router through a fixture that owns a frame counter, a shared
 * delivery log and RecordingListeners joined to named lists. Tests either queue messages with the
 * send variants and drain them with update, or deliver them at once with sendImmediate. They then
 * compare trace(log) with the expected "listener:name" order. The fixture sets the frame before
 * every send or update, so send frames and due frames come from that one field. Console lines go
 * in through queueCommand and are offered during update, while requests walk the lists
 * synchronously. Some tests read router.queue, subscriptions and pendingCommands directly to check
 * state after a pass.
 */
#include <gtest/gtest.h>

#include <memory>

#include "RecordingListener.h"
#include "core/EventHandler.h"
#include "core/Split.h"

using namespace Thornwick;
using namespace Thornwick::testing;
using Strings = std::vector<std::string>;

namespace {

// Gives every test a router that reads its frame from `frame`, and listeners that all record into
// the shared `log`.
class Router : public ::testing::Test {
protected:
  // The router keeps a pointer to `frame`, which is declared before it and so outlives it; each
  // send and update reads the current value there.
  Router() { router.useFrameCounter(&frame); }

  // Creates a listener, stores it and joins it to the router under each name. The returned
  // reference stays valid as the vector grows, because growing moves the unique_ptrs, not the
  // listeners.
  RecordingListener& make(const std::string& who, std::initializer_list<const char*> names) {
    listeners.push_back(std::make_unique<RecordingListener>(who, &log));
    listeners.back()->join(router, names);
    return *listeners.back();
  }

  // Runs the update of `f`.
  void updateAt(uint32_t f) {
    // Setting the frame first is what makes delayed messages due: a message due at 40 is not
    // delivered by updateAt(39) and is delivered by updateAt(40).
    frame = f;
    router.update();
  }

  // Members are destroyed in reverse order, so the listeners go first and unregister from a live
  // router while the log they write to still exists.
  uint32_t frame = 0;
  std::vector<Delivery> log;
  EventHandler router;
  std::vector<std::unique_ptr<RecordingListener>> listeners;
};

}  // namespace

TEST_F(Router, QueueOrderIsPriorityThenLaterSendFrame) {
  // Subscribes one listener to every name, so the log shows only the queue order.
  make("a", {"p0f6", "p4f5", "p0f5", "p2f5", "p2f5b", "p0f6b"});
  struct Send {
    const char* name;
    uint8_t flags;
    uint32_t frame;
  } sends[] = {
      {"p0f5", 0, 5}, {"p4f5", 8, 5}, {"p0f6", 0, 6}, {"p2f5", 4, 5}, {"p2f5b", 4, 5}, {"p0f6b", 1, 6},
  };
  // Each send is stamped with the frame set just before it. As the expected order shows, flags 8
  // rank as priority 4, flags 4 as priority 2, and flags 1 or 0 as priority 0.
  for (const Send& s : sends) {
    frame = s.frame;
    router.send(s.name, s.flags);
  }
  // At frame 6 all six messages are due, so the whole queue drains in this one pass.
  updateAt(6);
  // Priority 4 first; the two priority-2 ones in queueing order; then frame 6
  // before frame 5 at priority 0 (bit 0 is no priority).
  EXPECT_EQ(trace(log), (Strings{"a:p4f5", "a:p2f5", "a:p2f5b", "a:p0f6", "a:p0f6b", "a:p0f5"}));
}

TEST_F(Router, DelaysBecomeDueFrames) {
  struct Row {
    uint32_t sendFrame;
    float delay;
    uint32_t due;
  } rows[] = {{100, 2.0f, 220}, {100, 0.01f, 100}, {10, 0.5f, 40}, {7, 0.0f, 7}, {7, -1.0f, 7}};
  // The rows work out to sixty frames per second of delay, truncated. From frame 100, 2.0 s adds
  // 120 to give 220; from frame 10, 0.5 s adds 30 to give 40. A delay of 0.01 s is under one frame
  // and stays at 100, and zero or negative delays are due in the send frame.
  for (const Row& r : rows) EXPECT_EQ(dueFrameFor(r.sendFrame, r.delay), r.due) << r.sendFrame << " " << r.delay;

  make("a", {"late"});
  frame = 10;
  // Due at frame 40. The send after it carries arguments and no delay, so it is due at frame 10.
  router.sendDelayed("late", 0.5f, 0);
  RawStore args;
  args.setI("n", 1);
  router.sendDelayedWith("late", 0, args, 0.0f);
  updateAt(10);
  EXPECT_EQ(log.size(), 1u);  // only the undelayed one
  updateAt(39);
  EXPECT_EQ(log.size(), 1u);
  updateAt(40);
  ASSERT_EQ(log.size(), 2u);
  // The delivery reports the send frame, 10, converted to seconds at 1/60 each, not the frame in
  // which it was delivered.
  EXPECT_FLOAT_EQ(log[1].sendTime, 10 * 0.016666668f);
  EXPECT_TRUE(router.queue.empty());
}

TEST_F(Router, TargetsReachOnlyTheirListenerAndEveryAllMessageListener) {
  RecordingListener& a = make("a", {"hit"});
  RecordingListener& b = make("b", {"hit"});
  make("all", {EventHandler::kAllMessages});
  make("all2", {EventHandler::kAllMessages});
  // A targeted send reaches only the listener holding that handle, then every all-message listener
  // in the order they joined.
  router.sendTo("hit", b.handle);
  router.update();
  EXPECT_EQ(trace(log), (Strings{"b:hit", "all:hit", "all2:hit"}));

  // A target whose generation bits are 0 is a broadcast.
  log.clear();
  // The mask clears only the generation bits and keeps the rest of the handle.
  router.sendTo("hit", a.handle & 0xFF00FFFFu);
  router.update();
  EXPECT_EQ(trace(log), (Strings{"a:hit", "b:hit", "all:hit", "all2:hit"}));
}

TEST_F(Router, ConsumingStopsDeliveryUnlessFlag0x20) {
  // Both a per-name listener and an all-message listener consume here, so the two walks can be
  // seen stopping separately.
  make("a", {"m"}).consume = true;
  make("b", {"m"});
  make("all", {EventHandler::kAllMessages}).consume = true;
  make("all2", {EventHandler::kAllMessages});
  struct Row {
    uint8_t flags;
    Strings expected;
  } rows[] = {
      {0, {"a:m", "all:m"}},
      {0x28, {"a:m", "b:m", "all:m"}},  // all-message listeners stop at the first consumer whatever the flags
      {0x20, {"a:m", "b:m", "all:m"}},
  };
  // sendImmediate delivers before it returns, so each row's log is complete without an update.
  for (const Row& r : rows) {
    log.clear();
    router.sendImmediate("m", r.flags);
    EXPECT_EQ(trace(log), r.expected) << int(r.flags);
  }
}

TEST_F(Router, ANameNobodySubscribedToReachesNoOneButAnEmptiedListStillReachesAllMessageListeners) {
  RecordingListener& a = make("a", {"gone"});
  make("all", {EventHandler::kAllMessages});
  // No list exists for "never", and the all-message listeners are not reached either.
  router.sendImmediate("never", 0);
  EXPECT_TRUE(log.empty());
  // Unsubscribing leaves the "gone" list empty, and a send to it still runs the all-message walk.
  router.unsubscribeHandle(a.handle);
  router.sendImmediate("gone", 0);
  EXPECT_EQ(trace(log), (Strings{"all:gone"}));
}

TEST_F(Router, MessagesQueuedDuringThePassAreDeliveredInIt) {
  RecordingListener& a = make("a", {"first", "second"});
  // "second" is queued while the pass over "first" is still running, and the same update picks it
  // up.
  a.onMessage = [&](const std::string& name) {
    if (name == "first") router.send("second", 0);
  };
  router.send("first", 0);
  router.update();
  EXPECT_EQ(trace(log), (Strings{"a:first", "a:second"}));
  EXPECT_TRUE(router.queue.empty());
}

TEST_F(Router, ASelfResendingHandlerIsStoppedByTheCap) {
  RecordingListener& a = make("a", {"again"});
  // Every delivery queues the message again, so without a cap update would never return.
  a.onMessage = [&](const std::string&) { router.send("again", 0); };
  router.send("again", 0);
  router.update();
  // The pass stops after exactly kMaxDeliveriesPerPass deliveries, with the last resend still
  // waiting in the queue.
  EXPECT_EQ(log.size(), EventHandler::kMaxDeliveriesPerPass);
  EXPECT_EQ(router.queue.size(), 1u);  // left for the next frame
  log.clear();
  // With the handler cleared, the leftover message is delivered once and nothing new is queued.
  a.onMessage = nullptr;
  router.update();
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(Router, ConsoleLinesRunInTheOrderOfTheirTakers) {
  // Line A is taken only by "z" (subscribed under a name that sorts last),
  // line B by "m": B runs first.
  RecordingListener& z = make("z", {"zeta"});
  RecordingListener& m = make("m", {"mu"});
  make("all", {EventHandler::kAllMessages});
  Strings ran;
  // Returning true takes the line; returning false leaves it for the next listener.
  z.onCommand = [&](const std::string& c, const Strings&) {
    if (c != "A") return false;
    ran.push_back("A");
    return true;
  };
  m.onCommand = [&](const std::string& c, const Strings& words) {
    if (c != "B") return false;
    ran.push_back("B");
    // The words come from splitting on single spaces with empty pieces kept. The double space
    // gives an empty word between B and x, and the trailing space gives a final empty word.
    EXPECT_EQ(words, (Strings{"B", "", "x", ""}));
    return true;
  };
  router.queueCommand("A");
  router.queueCommand("B  x ");
  router.update();
  EXPECT_EQ(ran, (Strings{"B", "A"}));
  for (const Delivery& d : log) EXPECT_NE(d.who, "all");  // all-message listeners never see lines
  EXPECT_TRUE(router.pendingCommands.empty());
  EXPECT_TRUE(router.queue.empty());  // no error reply
}

TEST_F(Router, AnUntakenLineIsAnsweredOnTheConsoleInTheNextFrame) {
  // Subscribing under "con_print" is what makes this listener receive the error replies.
  RecordingListener& console = make("console", {"con_print"});
  make("a", {"other"});
  router.queueCommand("frobnicate 3");
  // The untaken line leaves pendingCommands in this update, but its reply is only queued and
  // arrives in the next update.
  updateAt(1);
  EXPECT_TRUE(router.pendingCommands.empty());
  log.clear();
  updateAt(2);
  ASSERT_EQ(trace(log), (Strings{"console:con_print"}));
  EXPECT_EQ(log[0].flags, 4);
  // The reply quotes the whole line, arguments included.
  EXPECT_EQ(console.lastArgs.getT("message"), "ERROR: Unknown command 'frobnicate 3'");

  // A line too long for the store's text is answered cut, not silently.
  router.queueCommand(std::string(300, 'x'));
  updateAt(3);
  updateAt(4);
  // The 300 characters plus the error wording around them are cut to 254, the same limit RawStore
  // puts on a text.
  EXPECT_EQ(console.lastArgs.getT("message").size(), 254u);
}

TEST_F(Router, ALineQueuedByAMessageHandlerRunsInTheSameUpdate) {
  RecordingListener& typist = make("typist", {"typewriter"});
  RecordingListener& shell = make("shell", {"exec"});
  // The message handler queues a line during the message pass, and the same update then offers it,
  // so "exit" runs without a second update.
  typist.onMessage = [&](const std::string&) { router.queueCommand("exit"); };
  bool ran = false;
  shell.onCommand = [&](const std::string& c, const Strings&) { return ran = (c == "exit"); };
  router.send("typewriter", 4);
  router.update();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(router.queue.empty());
}

TEST_F(Router, AListenerUnderSeveralNamesIsOfferedLinesOncePerName) {
  RecordingListener& a = make("a", {"one", "two"});
  // Refusing every line keeps it on offer, so the listener sees "x" once under "one" and again
  // under "two".
  a.onCommand = [](const std::string&, const Strings&) { return false; };
  router.queueCommand("x");
  router.update();
  EXPECT_EQ(trace(log), (Strings{"a:cmd:x", "a:cmd:x"}));
}

TEST_F(Router, RequestsWalkEveryListNotMatchedByName) {
  make("b", {"beta"});
  make("a", {"alpha"});
  make("all", {EventHandler::kAllMessages});
  RawStore args;
  // Requests go to the lists in name order, "alpha" before "beta", whatever the registration
  // order. The all-message listener is not asked, and with no answer the result is false.
  EXPECT_FALSE(router.request("input_claim_focus", args));
  EXPECT_EQ(trace(log), (Strings{"a:req:input_claim_focus", "b:req:input_claim_focus"}));
  // listeners[0] is "b" because it was made first. Its true answer makes request return true, and
  // "a" is still asked before it.
  listeners[0]->answer = true;  // "b"
  log.clear();
  EXPECT_TRUE(router.request("q", args));
  EXPECT_EQ(trace(log), (Strings{"a:req:q", "b:req:q"}));
}

TEST_F(Router, AHandlerUnregisteringAnotherMidDispatchIsSafe) {
  RecordingListener& a = make("a", {"m"});
  make("b", {"m"});
  make("c", {"m"});
  // Resetting the unique_ptr destroys "b" during the walk, and the walk then passes over it
  // instead of calling it.
  a.onMessage = [&](const std::string&) { listeners[1].reset(); };  // destroys "b"
  router.sendImmediate("m", 0);
  EXPECT_EQ(trace(log), (Strings{"a:m", "c:m"}));
  EXPECT_EQ(router.subscriptions["m"].size(), 2u);  // compacted after the walk
}

TEST_F(Router, AHandlerUnsubscribingItselfOrAnotherMidWalk) {
  RecordingListener& a = make("a", {"m"});
  RecordingListener& b = make("b", {"m"});
  make("c", {"m"});
  RecordingListener& all = make("all", {EventHandler::kAllMessages});
  // One delivery removes the listener itself and "b", adds "late" and removes "all", all in the
  // middle of a walk.
  a.onMessage = [&](const std::string&) {
    router.unsubscribeHandle(a.handle);
    router.unsubscribeHandle(b.handle);
    RecordingListener& late = make("late", {"m"});  // subscribed during the walk: not in this one
    (void)late;
    router.unsubscribeHandle(all.handle);
  };
  router.sendImmediate("m", 0);
  // "a" had already been called, "b" is passed over and "c" still runs. "all" is gone before the
  // all-message walk reaches it.
  EXPECT_EQ(trace(log), (Strings{"a:m", "c:m"}));
  log.clear();
  router.sendImmediate("m", 0);
  // On the next send "a" and "b" stay out, and "late", now in the list, follows "c".
  EXPECT_EQ(trace(log), (Strings{"c:m", "late:m"}));
}

TEST_F(Router, StaleHandlesInListsAreSkipped) {
  RecordingListener& a = make("a", {"m"});
  ListenerHandle old = a.handle;
  router.unregisterAll();  // lists keep the handle; the slot is free
  EXPECT_EQ(a.owner, nullptr);
  router.sendImmediate("m", 0);
  // Even with the stale handle subscribed again, neither the message, the queued line nor the
  // request below reaches anyone.
  router.subscribe(old, "m");
  router.queueCommand("m");
  router.update();
  RawStore args;
  EXPECT_FALSE(router.request("r", args));
  EXPECT_TRUE(log.empty());
}

TEST_F(Router, UnregisteringFreesTheSlotForReuseWithANewGeneration) {
  RecordingListener& a = make("a", {"m"});
  ListenerHandle first = a.handle;
  EXPECT_EQ(router.listeners.count(), 1u);
  // Unregistering frees the slot and clears owner, while the listener keeps its old handle value.
  router.unregisterListener(a);
  EXPECT_EQ(a.handle, first);  // not zeroed
  EXPECT_EQ(a.owner, nullptr);
  EXPECT_FALSE(router.listeners.isValid(first));
  EXPECT_EQ(router.listeners.count(), 0u);
  router.unregisterListener(a);  // a second time frees nothing
  // The second call found the handle no longer valid, so the free list still holds only one index.
  EXPECT_EQ(router.listeners.freeIndices.size(), 1u);

  RecordingListener& b = make("b", {"m"});
  // The freed index is reused at once, under a new generation, so the old handle stays invalid.
  EXPECT_EQ(handleIndex(b.handle), handleIndex(first));
  EXPECT_NE(handleGeneration(b.handle), handleGeneration(first));
  EXPECT_TRUE(router.listeners.isValid(b.handle));
  EXPECT_FALSE(router.listeners.isValid(first));
}

TEST_F(Router, ACopiedListenerIsUnregistered) {
  RecordingListener& a = make("a", {"m"});
  // Copy construction gives a fresh, unregistered listener rather than a second holder of a's
  // handle.
  RecordingListener copy(a);
  EXPECT_EQ(copy.owner, nullptr);
  EXPECT_EQ(copy.handle, 0u);
  copy = a;  // assignment keeps the copy's own (absent) registration
  EXPECT_EQ(copy.handle, 0u);
  // Registering the copy takes a new slot and leaves a's registration as it was.
  router.registerListener(copy);
  EXPECT_NE(copy.handle, a.handle);
  EXPECT_TRUE(router.listeners.isValid(a.handle));
}

TEST_F(Router, ListenersRegisteredTwiceKeepTheirFirstHandle) {
  RecordingListener& a = make("a", {});
  ListenerHandle h = a.handle;
  // A second registration of an already registered listener takes no new slot and gives no new
  // handle.
  router.registerListener(a);
  EXPECT_EQ(a.handle, h);
  EXPECT_EQ(router.listeners.count(), 1u);
}

TEST_F(Router, ClearQueueDropsEvenDueMessages) {
  make("a", {"m"});
  router.send("m", 0);
  // The delayed message is due a minute of frames later; clearQueue drops it together with the
  // already due one.
  router.sendDelayed("m", 1.0f, 0);
  router.clearQueue();
  router.update();
  EXPECT_TRUE(log.empty());
}

TEST_F(Router, SendVariantsCarryTheirFlagsTargetsAndArguments) {
  RecordingListener& a = make("a", {"m"});
  RecordingListener& b = make("b", {"m"});
  RawStore args;
  args.setI("n", 3);
  // Queued here: a broadcast with flags 2 and arguments, a send to b with flags 6, then two sends
  // to a with flags 1 and 0 and no delay.
  router.sendWith("m", 2, args);
  router.sendToWith("m", 6, b.handle, args);
  router.sendToDelayed("m", a.handle, 0.0f, 1);
  router.sendToDelayedWith("m", 0, a.handle, args, 0.0f);
  router.update();
  // The targeted one has priority 3 and goes first; the broadcast one (1) next.
  EXPECT_EQ(trace(log), (Strings{"b:m", "a:m", "b:m", "a:m", "a:m"}));
  // The last delivery to a came from sendToDelayedWith, so a's last arguments hold n = 3.
  EXPECT_EQ(a.lastArgs.getI("n"), 3);
  log.clear();
  router.sendImmediateTo("m", a.handle);
  router.sendImmediateWith("m", 0x20, args);
  // Immediate sends skip the queue: one goes to a, then the broadcast with arguments reaches a and
  // then b.
  EXPECT_EQ(trace(log), (Strings{"a:m", "a:m", "b:m"}));
}

TEST(Split, KeepsEmptyPieces) {
  struct Row {
    const char* text;
    const char* delimiters;
    Strings pieces;
  } rows[] = {
      {"a  b", " ", {"a", "", "b"}},
      {"", " ", {""}},
      {"con_lines 30 ", " ", {"con_lines", "30", ""}},
      {"one", " ", {"one"}},
      {"a/b\\c", "/\\", {"a", "b", "c"}},
      {" ", " ", {"", ""}},
  };
  // A piece ends at any single character from the delimiter set, so in every row n delimiters give
  // n + 1 pieces, and an empty text gives one empty piece.
  for (const Row& r : rows) EXPECT_EQ(split(r.text, r.delimiters), r.pieces) << '"' << r.text << '"';
}

TEST_F(Router, NestedSendsKeepTheOuterWalkValid) {
  // "a" answers "outer" with an immediate "inner", whose handler removes "b"
  // from the outer list and registers a newcomer: the outer walk goes on
  // with "c" and calls neither "b" nor the newcomer.
  RecordingListener& a = make("a", {"outer"});
  RecordingListener& b = make("b", {"outer"});
  make("c", {"outer"});
  RecordingListener& inner = make("inner", {"inner"});
  // The inner send is immediate, so it runs inside the outer walk, between a and b.
  a.onMessage = [&](const std::string& name) {
    if (name == "outer") router.sendImmediate("inner", 0);
  };
  inner.onMessage = [&](const std::string&) {
    // Removing b and adding a newcomer here change the outer list while it is being walked.
    router.unsubscribeHandle(b.handle);
    make("newcomer", {"outer"});
  };
  router.sendImmediate("outer", 0);
  EXPECT_EQ(trace(log), (Strings{"a:outer", "inner:inner", "c:outer"}));
  EXPECT_EQ(router.subscriptions["outer"].size(), 3u);  // a, c, newcomer
}

TEST_F(Router, AnExceptionFromAHandlerLeavesTheRouterUsable) {
  RecordingListener& a = make("a", {"boom"});
  RecordingListener& b = make("b", {"boom"});
  // b is unsubscribed first, then the throw leaves the walk early.
  a.onMessage = [&](const std::string&) {
    router.unsubscribeHandle(b.handle);
    throw 1;
  };
  // The exception passes through sendImmediate to the caller.
  EXPECT_THROW(router.sendImmediate("boom", 0), int);
  a.onMessage = nullptr;
  log.clear();
  router.sendImmediate("boom", 0);
  EXPECT_EQ(trace(log), (Strings{"a:boom"}));
  // The removal made before the throw is still applied, so only a remains in the list.
  EXPECT_EQ(router.subscriptions["boom"].size(), 1u);
}

TEST_F(Router, ConsecutiveLinesTakenByOneListenerAllRunInOrder) {
  RecordingListener& shell = make("shell", {"sh"});
  RecordingListener& other = make("zz", {"zz"});
  Strings ran;
  shell.onCommand = [&](const std::string& c, const Strings&) {
    ran.push_back(c);
    // shell takes every line except "skip", and records each line it is offered.
    return c != "skip";
  };
  // zz takes only "skip".
  other.onCommand = [&](const std::string& c, const Strings&) { return c == "skip"; };
  for (const char* line : {"one", "two", "skip", "three"}) router.queueCommand(line);
  router.update();
  // shell, under "sh", which sorts before "zz", is offered the lines first. It is called for all
  // four in queue order, "skip" included as a refused offer.
  EXPECT_EQ(ran, (Strings{"one", "two", "skip", "three"}));
  EXPECT_TRUE(router.pendingCommands.empty());
  EXPECT_EQ(trace(log).back(), "zz:cmd:skip");  // the last line left, taken by the next listener
}
