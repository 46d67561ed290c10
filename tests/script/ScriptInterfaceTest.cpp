// The engine's script interface as scripts meet it: the "gCore" sends, the
// "RawStore" class, the global "g", and an engine exception thrown inside a
// script call.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/Core.h"
#include "core/Exception.h"
#include "core/Random.h"
#include "core/RawStore.h"
#include "objects/Factory.h"
#include "objects/Object.h"
#include "script/ScriptBindings.h"
#include "script/ScriptGlobal.h"
#include "script/ScriptVM.h"
#include "script/ScriptVec.h"
#include "squirrel/bind/Bind.h"
#include "tests/objects/FakeBehavior.h"
#include "tests/script/ScratchFolder.h"
#include "tests/support/MessageLog.h"

namespace Thornwick {
namespace {

using Listener = testing::MessageLog;

// Each test starts from an empty message queue, an unpaused game, a fresh machine with the
// engine's bindings registered in it, and g naming no boss, player or global object. TearDown
// closes the machine before clearing the queue.
class ScriptInterfaceTest : public testing::ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    core.eventHandler.clearQueue();
    core.gamePaused = false;
    host = std::make_unique<ScriptVM>();
    registerScriptBindings();
    ScriptGlobal* g = ScriptGlobal::getInstance();
    // -1 is the id that g's getters read as none, as TheGlobalG shows after clearBoss.
    g->bossId = g->player1Id = g->globalId = -1;
  }
  void TearDown() override {
    host.reset();
    core.eventHandler.clearQueue();
    ScratchFolder::TearDown();
  }

  // Runs the text; what it printed.
  std::string run(const std::string& text) {
    capture();
    // A failed run is reported with its text but still returns the captured output, which the
    // try/catch checks below compare.
    EXPECT_TRUE(host->runString(text)) << text;
    return captured();
  }

  // Steps the router `n` frames.
  void frames(int n) {
    // The frame number rises before each router update, so delayed messages are judged against the
    // advanced count: a 0.5 second delay arrives 30 frames on.
    for (int i = 0; i < n; ++i) {
      ++core.frameNumber;
      core.eventHandler.update();
    }
  }

  Core& core = Core::instance();
  std::unique_ptr<ScriptVM> host;
};

TEST_F(ScriptInterfaceTest, TheSharedInterfaceIsInTheRootTable) {
  // Checks the type each name has in the root table: gCore is a plain table, g the one instance,
  // the rest classes.
  EXPECT_EQ(run("foreach (name in [\"gCore\", \"Object\", \"Transform\", \"Data\", \"ScriptVec2\", \"ScriptVec3\", \"ScriptVec4\", \"ScriptMatrix4\","
                "  \"Quaternion\", \"RawStore\", \"ScriptGlobal\", \"g\"])"
                "  print(name + \":\" + typeof getroottable()[name] + \" \");"),
            "gCore:table Object:class Transform:class Data:class ScriptVec2:class ScriptVec3:class ScriptVec4:class ScriptMatrix4:class Quaternion:class "
            "RawStore:class ScriptGlobal:class g:instance ");
  // Keys are sorted before printing, so the expected string does not depend on the table's
  // iteration order.
  EXPECT_EQ(run("local n = []; foreach (k, v in gCore) n.append(k); n.sort();"
                "foreach (k in n) print(k + \" \");"),
            "send sendDelayed sendDelayedWith sendTo sendToDelayed sendToDelayedWith sendToWith sendWtih ");
  EXPECT_EQ(run("print(g instanceof ScriptGlobal)"), "true");
  // No script constructor for the engine's classes.
  EXPECT_EQ(run("try { RawStore(); print(\"made\") } catch (e) { print(e) }"),
            "the class 'RawStore' has no script constructor");
}

// The callables of a class or table as "name/arguments", the arguments being
// what a script passes (the VM's exact count less the instance or table).
std::set<std::string> callablesOf(ScriptVM& host, const std::string& holder) {
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(host.runString("foreach (k, v in " + holder + ")"
                             "  if (k != \"constructor\" && typeof v == \"function\")"
                             "    print(k + \"/\" + (v.getinfos().paramscheck - 1) + \" \");"));
  // Splits on the space printed after each entry; the set ignores the order foreach visits the
  // slots.
  std::istringstream words(::testing::internal::GetCapturedStderr());
  std::set<std::string> out;
  for (std::string word; words >> word;) out.insert(word);
  return out;
}

TEST_F(ScriptInterfaceTest, EveryCallableHasItsNameAndItsArgumentCount) {
  using Names = std::set<std::string>;
  // The delayed forms add a delay and a flag to send's one argument, and the To forms add the
  // target object, which takes the counts from 1 up to 4.
  EXPECT_EQ(callablesOf(*host, "gCore"),
            (Names{"send/1", "sendDelayed/3", "sendTo/2", "sendToDelayed/4", "sendWtih/1", "sendDelayedWith/3",
                   "sendToWith/2", "sendToDelayedWith/4"}));
  // Each setter takes a key and a value, each getter and has-test only the key, and hasData
  // nothing: 25 functions in all.
  EXPECT_EQ(callablesOf(*host, "RawStore"),
            (Names{"setB/2",  "setI/2",  "setF/2",  "setT/2",  "setV2/2", "setV3/2", "setV4/2", "setQ/2",  "getB/1",
                   "getI/1",  "getF/1",  "getT/1",  "getV2/1", "getV3/1", "getV4/1", "getQ/1",  "hasB/1",  "hasI/1",
                   "hasF/1",  "hasT/1",  "hasV2/1", "hasV3/1", "hasV4/1", "hasQ/1",  "hasData/0"}));
  EXPECT_EQ(callablesOf(*host, "ScriptGlobal"),
            (Names{"ErrorIf/2", "getPlayer1/0", "setPlayer1/1", "clearPlayer1/0", "getBoss/0", "setBoss/1",
                   "clearBoss/0", "getGlobal/0", "setGlobal/1", "clearGlobal/0", "isGamePaused/0", "acos/1", "cos/1",
                   "sin/1", "pi/0", "randf/0", "randi/0", "randfr/2", "randir/2"}));
}

// What each slot's binder found already bound when its turn came.
std::vector<std::string> slotLog;

// Stands in for a library's binder, instantiated once per slot number; it logs which of the shared
// names are already non-null in the root table when registration calls it.
template <int Slot>
void recordSlot(HSQUIRRELVM v) {
  std::string line = std::to_string(Slot) + ":";
  for (const char* name : {"gCore", "Object", "Transform", "Data", "ScriptVec2", "RawStore", "g"})
    if (!bind::RootTable(v).GetSlot(name).IsNull()) line += std::string(" ") + name;
  slotLog.push_back(line);
}

TEST_F(ScriptInterfaceTest, TheLibrariesAboveTakeTheirPlacesInTheOrder) {
  // The slots are set in enum order, but the log shows the order registerScriptBindings calls them
  // in and what it has bound before each.
  setScriptBinder(ScriptBindingSlot::UpdateTable, &recordSlot<0>);
  setScriptBinder(ScriptBindingSlot::RobotTable, &recordSlot<1>);
  setScriptBinder(ScriptBindingSlot::GfxShape, &recordSlot<2>);
  setScriptBinder(ScriptBindingSlot::GfxModel, &recordSlot<3>);
  setScriptBinder(ScriptBindingSlot::Body, &recordSlot<4>);
  setScriptBinder(ScriptBindingSlot::UIGroup, &recordSlot<5>);
  setScriptBinder(ScriptBindingSlot::Camera, &recordSlot<6>);
  slotLog.clear();
  // A machine of its own, so the fixture's host is not registered a second time.
  HSQUIRRELVM v = bind::openVM(1024);
  registerScriptBindings(v);
  bind::closeVM(v);
  // Every slot goes back to no binder before comparing, so later machines in the run do not call
  // these recorders.
  for (int slot = 0; slot < static_cast<int>(ScriptBindingSlot::Count); ++slot)
    setScriptBinder(static_cast<ScriptBindingSlot>(slot), nullptr);
  // gCore is bound before slot 0, Object and Transform between slots 1 and 2, Data between 4 and
  // 5; ScriptVec2, RawStore and g are still unbound at slot 6.
  EXPECT_EQ(slotLog, (std::vector<std::string>{"0: gCore", "1: gCore", "2: gCore Object Transform",
                                               "3: gCore Object Transform", "4: gCore Object Transform",
                                               "5: gCore Object Transform Data", "6: gCore Object Transform Data"}));
}

TEST_F(ScriptInterfaceTest, SendsAndDelayedSends) {
  // The listener records only these three names, with each message's frame, flags and arguments.
  Listener listener{"boom", "later", "laterWith"};
  const std::uint32_t start = core.frameNumber;
  run("gCore.send(\"boom\"); gCore.sendWtih(\"boom\");"
      "gCore.sendDelayed(\"later\", 0.5, true); gCore.sendDelayedWith(\"laterWith\", 0.5, false);"
      "gCore.sendDelayed(\"later\", 1, false);");  // an integer delay is seconds too
  // Both immediate sends arrive on the next update, with no flags and no arguments.
  frames(1);
  ASSERT_EQ(listener.received.size(), 2u);
  for (const auto& r : listener.received) {
    EXPECT_EQ(r.name, "boom");
    EXPECT_EQ(r.flags, 0);
    EXPECT_FALSE(r.args.hasData());
  }
  listener.received.clear();
  // By 29 frames after the send nothing delayed has arrived yet.
  frames(28);
  EXPECT_TRUE(listener.received.empty());
  frames(1);  // 30 frames after the send
  ASSERT_EQ(listener.received.size(), 2u);
  // The flag true is the flags 1, false 0; both leave at one priority.
  std::map<std::string, int> flags;
  for (const auto& r : listener.received) flags[r.name] = r.flags;
  EXPECT_EQ(flags, (std::map<std::string, int>{{"later", 1}, {"laterWith", 0}}));
  for (const auto& r : listener.received) EXPECT_EQ(r.frame, start + 30);
  listener.received.clear();
  // The integer delay of 1 arrives 60 frames after the send, twice the half second, with flags 0
  // from its false.
  frames(30);
  ASSERT_EQ(listener.received.size(), 1u);
  EXPECT_EQ(listener.received[0].frame, start + 60);
  EXPECT_EQ(listener.received[0].flags, 0);

  // Wrong arity is a script error and sends nothing.
  EXPECT_EQ(run("try { gCore.send(\"boom\", 1) } catch (e) { print(e) }"), "wrong number of parameters");
  // A frame later the count is still the single message received before.
  frames(1);
  EXPECT_EQ(listener.received.size(), 1u);
}

TEST_F(ScriptInterfaceTest, TargetedSendsReachOnlyTheirObject) {
  std::vector<std::string> log;
  // Both behaviours take poke and write into one log, so the test can tell which object each
  // message reached.
  testing::FakeBehavior behaviourA("a", {"poke"}, {}, log), behaviourB("b", {"poke"}, {}, log);
  Object a("thing", 1, "A"), b("thing", 2, "B");
  a.insertBehavior(&behaviourA);
  b.insertBehavior(&behaviourB);
  // The objects are exposed to scripts as engine instances named a and b, which the targeted sends
  // need.
  bind::RootTable(host->vm).SetInstance("a", &a);
  bind::RootTable(host->vm).SetInstance("b", &b);

  run("gCore.sendTo(\"poke\", a); gCore.sendToWith(\"poke\", b);");
  frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a:poke", "b:poke"}));
  // sendToWith delivered no data: the store b's behaviour got is empty.
  EXPECT_FALSE(behaviourB.lastStoreCopy.hasData());

  log.clear();
  run("gCore.sendToDelayed(\"poke\", b, 0.5, true); gCore.sendToDelayedWith(\"poke\", a, 0.5, false);");
  // Read straight from the queue before any frame runs and keyed by target handle, so each
  // object's flags are checked whatever the order of sending.
  std::map<ListenerHandle, int> queuedFlags;
  for (const Message& m : core.eventHandler.queue) queuedFlags[m.target] = m.flags;
  EXPECT_EQ(queuedFlags, (std::map<ListenerHandle, int>{{b.handle, 1}, {a.handle, 0}}));
  frames(29);
  EXPECT_TRUE(log.empty());
  frames(1);
  // Both arrive in the same frame, so the log is sorted before comparing.
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"a:poke", "b:poke"}));

  // Anything but a live engine object is refused, and nothing is sent.
  log.clear();
  // null, the g instance, an integer and a table all get the same message; g is refused even
  // though it is an instance.
  for (const char* target : {"null", "g", "42", "{}"}) {
    EXPECT_EQ(run(std::string("try { gCore.sendTo(\"poke\", ") + target + ") } catch (e) { print(e) }"),
              "the object is not a class instance")
        << target;
  }
  // A frame later nothing has been delivered.
  frames(1);
  EXPECT_TRUE(log.empty());
}

TEST_F(ScriptInterfaceTest, RawStoreFromScript) {
  // The store belongs to the test and is handed to the script as an instance, so what the script
  // sets is read back directly here.
  RawStore store;
  store.setI("hp", 7);
  store.setT("who", "boss");
  bind::RootTable(host->vm).SetInstance("store", &store);
  EXPECT_EQ(run("print(store.getI(\"hp\") + \" \" + store.getT(\"who\") + \" \" + store.hasData())"),
            "7 boss true");
  // Setters refuse a key that exists, whatever its type.
  EXPECT_EQ(run("print(store.setB(\"alive\", true) + \" \" + store.setF(\"speed\", 2) + \" \" +"
                "  store.setT(\"name\", \"p1\") + \" \" + store.setI(\"hp\", 9) + \" \" + store.setB(\"who\", false))"),
            "true true true false false");
  EXPECT_TRUE(store.getB("alive"));
  EXPECT_EQ(store.getF("speed"), 2.0f);
  EXPECT_EQ(store.getT("name"), "p1");
  // The refused setI left the 7 set above.
  EXPECT_EQ(store.getI("hp"), 7);
  // The typed tests answer true when the key has NO entry of that type;
  // hasT answers whether the key has an entry at all.
  EXPECT_EQ(run("foreach (t in [\"B\", \"I\", \"F\", \"T\", \"V2\", \"V3\", \"V4\", \"Q\"])"
                "  print(t + \":\" + store[\"has\" + t](\"hp\") + \" \");"),
            "B:true I:false F:true T:true V2:true V3:true V4:true Q:true ");
  // The missing key has no entry at all, so hasT gives false while hasI, in the typed tests'
  // sense, gives true.
  EXPECT_EQ(run("print(store.hasT(\"nothing\") + \" \" + store.hasI(\"nothing\"))"), "false true");

  // Vectors and quaternions go in as the maths classes and come back as new
  // instances of them.
  EXPECT_EQ(run("local a = ScriptVec2(); a.x = 1; a.y = 2;"
                "local b = ScriptVec3(); b.x = 3; b.y = 4; b.z = 5;"
                "local c = ScriptVec4(); c.x = 6; c.y = 7; c.z = 8; c.w = 9;"
                "local q = Quaternion(); q.x = 0.5; q.w = -1;"
                "print(store.setV2(\"a\", a) + \" \" + store.setV3(\"b\", b) + \" \" + store.setV4(\"c\", c) + \" \""
                "  + store.setQ(\"q\", q) + \" \" + store.setV3(\"b\", b) + \" \" + store.hasV3(\"b\") + \" \");"
                "local b2 = store.getV3(\"b\"); b2.x = 100;"
                "print((b2 instanceof ScriptVec3) + \" \" + store.getV3(\"b\").x + \" \" + store.getV2(\"a\").y + \" \""
                "  + store.getV4(\"c\").w + \" \" + store.getQ(\"q\").x + \" \" + store.getQ(\"q\").w)"),
            "true true true true false false true 3 2 9 0.5 -1");
  // In the script's output the second setV3 was refused, hasV3 gave false, and b2.x = 100 left the
  // stored x at 3; read here with the maths type named, the stored values match what the script
  // put in.
  EXPECT_EQ(store.getV3<ScriptVec3>("b").z, 5.0f);
  EXPECT_EQ(store.getQ<Quaternion>("q").w, -1.0f);
  // A ScriptVec3 passed where setV2 wants a ScriptVec2 is refused with the same message as a
  // non-instance.
  EXPECT_EQ(run("local b = ScriptVec3(); try { store.setV2(\"wrong\", b) } catch (e) { print(e) }"),
            "the object is not a class instance");
  EXPECT_EQ(run("try { store.getI() } catch (e) { print(e) }"), "wrong number of parameters");
}

TEST_F(ScriptInterfaceTest, TheGlobalG) {
  // A factory of its own holds the two objects under ids 5 and 6, the ids g stores and looks up.
  Factory factory;
  factory.init();
  Object* boss = new Object("robot", 5, "Robot");
  Object* player = new Object("player", 6, "P1");
  factory.objects[5] = boss;
  factory.objects[6] = player;
  bind::RootTable(host->vm).SetInstance("boss", boss);
  bind::RootTable(host->vm).SetInstance("player", player);
  ScriptGlobal& g = *ScriptGlobal::getInstance();

  EXPECT_EQ(run("print((g.getBoss() == null) + \" \" + (g.getPlayer1() == null) + \" \" + (g.getGlobal() == null))"),
            "true true true");
  // setGlobal may name the same object as setPlayer1; both ids then read 6.
  run("g.setBoss(boss); g.setPlayer1(player); g.setGlobal(player);");
  EXPECT_EQ(g.bossId, 5);
  EXPECT_EQ(g.player1Id, 6);
  EXPECT_EQ(g.globalId, 6);
  EXPECT_EQ(run("print(g.getBoss().getInstanceName() + \" \" + g.getPlayer1().getInstanceName() + \" \" +"
                "  g.getGlobal().getInstanceName())"),
            "Robot P1 P1");
  run("g.clearBoss(); g.clearGlobal();");
  EXPECT_EQ(g.bossId, -1);
  EXPECT_EQ(run("print((g.getBoss() == null) + \" \" + (g.getGlobal() == null))"), "true true");

  EXPECT_EQ(run("print(g.getPlayer1().getID())"), "6");

  // A destroyed object reads as none once it has left the factory's table.
  run("g.getPlayer1().destroy()");
  EXPECT_EQ(run("print(g.getPlayer1() == null)"), "false");  // only queued
  // Once destroyPending has taken it out of the factory, the getter finds nothing under id 6 and
  // gives null, though player1Id still holds 6.
  factory.destroyPending();
  EXPECT_EQ(g.player1Id, 6);
  EXPECT_EQ(run("print(g.getPlayer1() == null)"), "true");

  // The refused setBoss leaves bossId at the -1 that clearBoss set.
  EXPECT_EQ(run("try { g.setBoss(null) } catch (e) { print(e) }"), "the object is not a class instance");
  EXPECT_EQ(g.bossId, -1);

  EXPECT_EQ(run("print(g.isGamePaused())"), "false");
  core.gamePaused = true;
  EXPECT_EQ(run("print(g.isGamePaused())"), "true");
  core.gamePaused = false;

  // pi is a float equal to the literal 3.1415927, and ErrorIf with true returns null and prints
  // nothing to the captured output.
  EXPECT_EQ(run("print(typeof g.pi() + \" \" + (g.pi() == 3.1415927) + \" \" + g.cos(0) + \" \" + g.sin(0) + \" \""
                "  + g.acos(1) + \" \" + (g.ErrorIf(true, \"ignored\") == null))"),
            "float true 1 0 0 true");

  // Every method takes exactly its arguments.
  for (const char* call : {"g.pi(1)", "g.randi(0)", "g.randfr(1)", "g.randir(1, 2, 3)", "g.getBoss(boss)",
                           "g.setBoss()", "g.clearBoss(1)", "g.ErrorIf(true)", "g.cos()"}) {
    // Too many or too few arguments both fail before the call runs, so "ran" is never printed.
    EXPECT_EQ(run(std::string("try { ") + call + "; print(\"ran\") } catch (e) { print(e) }"),
              "wrong number of parameters")
        << call;
  }
}

TEST_F(ScriptInterfaceTest, RandomFunctionsFromTheOneGenerator) {
  // From seed 1 the generator gives 41, 18467, 6334, 26500, 19169.
  const ScriptGlobal& g = *ScriptGlobal::getInstance();
  struct Case {
    int32_t a, b, expected;
  };
  const Case cases[] = {
      {5, 5, 5},                     // equal bounds: a, without dividing
      {0, 1, 0},                     // divisor 32768: always a
      {0, 2, 0},                     // 41 / 16384
      {0, 40000, 41},                // span above 32767: divisor 1
      {0, -20000, 0},                // divisor 32767 / -20000 + 1 = 0: a
      {10, -16384, 10},              // likewise
      {0, -100, 0},                  // divisor -326: 41 / -326 truncates to 0
      {INT_MIN, INT_MAX, INT_MIN + 41},  // the span needs 64 bits
  };
  for (const Case& c : cases) {
    seedRandom(1);
    EXPECT_EQ(g.randir(c.a, c.b), c.expected) << c.a << ", " << c.b;
    // Each randir call draws exactly one number, even when the bounds are equal and nothing is
    // divided, so the next draw is always the second of the sequence.
    EXPECT_EQ(nextRandom(), 18467) << "one number drawn for " << c.a << ", " << c.b;
  }
  seedRandom(1);
  std::vector<int32_t> draws;
  // With divisor 16384, 41 and 6334 give 0, while 18467, 26500 and 19169 give 1.
  for (int i = 0; i < 5; ++i) draws.push_back(g.randir(0, 2));
  EXPECT_EQ(draws, (std::vector<int32_t>{0, 1, 0, 1, 1}));  // 41, 18467, 6334, 26500, 19169

  seedRandom(1);
  // Equal bounds still draw a number: the next call gets 18467, the second of the sequence.
  EXPECT_EQ(g.randfr(2.0f, 2.0f), 2.0f);
  // The second draw divided by 32768 gives a fraction of the span 1.
  EXPECT_EQ(g.randfr(0.0f, 1.0f), 18467.0f / 32768.0f);
  // 0.000030517578 is 1/32768, so the third draw 6334 becomes a fraction of the span 2, added to
  // 1.
  EXPECT_EQ(g.randfr(1.0f, 3.0f), 1.0f + 6334.0f * 0.000030517578f * 2.0f);

  // Through the script: the script's own numbers and the engine's are one
  // sequence.
  seedRandom(1);
  // randi gives 41, randf 18467 as a float, randir(0, 2) takes 6334 to 0, randir(5, 5) uses up
  // 26500, and randfr(0, 32768) turns 19169 back into itself.
  EXPECT_EQ(run("print(g.randi() + \" \" + g.randf() + \" \" + g.randir(0, 2) + \" \" + g.randir(5, 5) + \" \""
                "  + g.randfr(0, 32768) + \" \" + typeof g.randf())"),
            "41 18467 0 5 19169 float");
}

TEST_F(ScriptInterfaceTest, AnEngineExceptionLeavesTheScriptCallAndTheMachineStaysUsable) {
  RawStore store;
  store.setT("name", "p1");
  // The second getI asks for a key the store does not hold, which throws the engine's Exception
  // rather than raising a script error.
  writeScript("handler.nut",
              "function onHit(args) {"
              "  ::before <- args.getT(\"name\");"
              "  ::after <- args.getI(\"missing\");"  // throws in the engine
              "  ::reached <- true;"
              "}");
  ASSERT_TRUE(host->runFile("handler.nut"));
  bind::Function onHit(bind::RootTable(host->vm), "onHit");
  // The stack height before any call, compared after each one to show that nothing is left on the
  // machine's stack.
  const SQInteger top = sq_gettop(host->vm);

  capture();
  // The exception leaves Execute and reaches C++.
  EXPECT_THROW(onHit.Execute(&store), Exception);
  EXPECT_EQ(captured(), "");  // not a script error: the handler printed nothing
  EXPECT_EQ(sq_gettop(host->vm), top);

  // The assignment before the throw ran; the two after it did not.
  EXPECT_EQ(run("print(::before + \" \" + (\"after\" in getroottable()) + \" \" + (\"reached\" in getroottable()))"),
            "p1 false false");
  // The machine runs on: another call, and the same function with a key
  // that is there.
  store.setI("missing", 3);
  // With the key present, the same function now runs to its end.
  EXPECT_TRUE(onHit.Execute(&store));
  EXPECT_EQ(run("print(::after + \" \" + ::reached)"), "3 true");
  EXPECT_EQ(sq_gettop(host->vm), top);

  // A script that catches it itself sees a script error no longer: the
  // exception passes its try as well, and the next script still runs.
  writeScript("catcher.nut", "function tryIt(args) { try { args.getB(\"name\") } catch (e) { ::caught <- e } }");
  ASSERT_TRUE(host->runFile("catcher.nut"));
  bind::Function tryIt(bind::RootTable(host->vm), "tryIt");
  EXPECT_THROW(tryIt.Execute(&store), Exception);
  // The script's catch never ran: caught is absent from the root table.
  EXPECT_EQ(run("print(\"caught\" in getroottable())"), "false");
  EXPECT_EQ(sq_gettop(host->vm), top);
}

}  // namespace
}  // namespace Thornwick
