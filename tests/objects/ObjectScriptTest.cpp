// Objects with real behaviour scripts: the hooks and messages reach script
// functions in their order, scripts use the "Object", "Transform" and
// "Data" classes, and what a script keeps (an object, a store) stays safe.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Core.h"
#include "core/RawStore.h"
#include "objects/DataComponent.h"
#include "objects/Factory.h"
#include "objects/Object.h"
#include "objects/ObjectScriptBehavior.h"
#include "objects/Transform.h"
#include "script/Behavior.h"
#include "script/ScriptQuaternion.h"
#include "script/ScriptVM.h"
#include "squirrel/bind/Class.h"
#include "squirrel/bind/Table.h"
#include "tests/script/ScratchFolder.h"

namespace Thornwick {
namespace {

// The argument store's own script class comes with the shared bindings;
// this stand-in reads floats, enough to see what a script kept.
float storeFloat(RawStore* store, const std::string& key) { return store->getF(key); }

// A behaviour that logs each hook and message it gets as "<name>:<what>".
std::string loggingBehavior(const std::string& name) {
  // The opening quote and the "name:" prefix, so that each appended script literal reads, for
  // example, "b:create". addComponent and removeComponent add the component type name in
  // parentheses.
  const std::string n = "\"" + name + ":";
  return "on <- {\n"
         "  function create(o) { ::log.append(" + n + "create\"); }\n"
         "  function addComponent(o, t) { ::log.append(" + n + "addComponent(\" + t + \")\"); }\n"
         "  function attach(o) { ::log.append(" + n + "attach\"); }\n"
         "  function detach(o) { ::log.append(" + n + "detach\"); }\n"
         "  function removeComponent(o, t) { ::log.append(" + n + "removeComponent(\" + t + \")\"); }\n"
         "  function destroy(o) { ::log.append(" + n + "destroy\"); }\n"
         "  function jump(o, args) { ::log.append(" + n + "jump\"); }\n"
         "}\n";
}

// Each case gets a fresh script VM with the math types, Object, Transform and Data bound, plus a
// RawStore class that has only getF.
class ObjectScriptTest : public testing::ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    // Maps each hook and message name used below to itself in scriptEvents; TearDown clears the
    // map again.
    for (const char* event : {"create", "destroy", "attach", "detach", "addComponent", "removeComponent", "jump",
                              "update", "hit"})
      Core::instance().scriptEvents[event] = event;
    host = std::make_unique<ScriptVM>();
    vm = host->vm;
    bindScriptMathTypes(vm);
    Object::bindScript(vm);
    Transform::bindScript(vm);
    Data::bindScript(vm);
    bind::Class<RawStore>(vm, "RawStore").GlobalFunc("getF", &storeFloat);
    // Creates the root `::log` array and joined(), which joins its entries with single spaces;
    // log() prints that string.
    ASSERT_TRUE(host->runString("::log <- []; function joined() { local s = \"\"; foreach (i, e in ::log) s += (i ? \" \" : \"\") + e; return s; }"));
    factory.init();
    // Any behaviour name the factory is asked for becomes a ScriptBehavior of that name, loaded
    // from the scratch folder's scripts.
    factory.behaviorLoader = [](const std::string& name) {
      return std::make_unique<ScriptBehavior<Behavior>>(name);
    };
  }
  void TearDown() override {
    // The entry is erased before the archetype is freed, so the factory never holds a pointer to a
    // deleted archetype. The factory shuts down before the VM goes, so object deletion still has a
    // VM to call into.
    factory.archetypes.erase("crate");
    archetype.reset();
    factory.shutdown();
    host.reset();
    Core::instance().scriptEvents.clear();
    ScratchFolder::TearDown();
  }

  // A live copy of a "crate" archetype with a Transform, a Data and the
  // behaviours given, start-up hooks not yet run.
  Object& crate(std::initializer_list<const char*> behaviors) {
    // Builds the archetype by hand instead of from a file, with no listener registration, as
    // factory archetypes have.
    archetype = std::make_unique<Object>("crate", 0, "Archetype Base");
    Core::instance().eventHandler.unregisterListener(*archetype);
    archetype->skipDestroyHooks = true;  // archetypes go without hooks
    archetype->components[componentTypeId<Data>()] = new Data;
    archetype->components[componentTypeId<Transform>()] = new Transform;
    for (const char* name : behaviors) archetype->insertBehavior(factory.getBehavior(name));
    factory.archetypes["crate"] = archetype.get();  // "clone" finds the archetype through the factory
    // cloneObject returns a live copy with id 1 that is already subscribed to its behaviours'
    // messages. Start-up hooks run only when a case calls initObject.
    return *factory.cloneObject(*archetype);
  }
  // The printed value of a script expression (with a script error, the
  // error handler's report).
  std::string evaluate(const std::string& expression) {
    // Captures printed output, including the error handler's report when the expression fails.
    capture();
    EXPECT_TRUE(host->runString("print(" + expression + ")"));
    return captured();
  }
  std::string log() {
    return evaluate("::joined()");
  }

  std::unique_ptr<ScriptVM> host;
  HSQUIRRELVM vm = nullptr;
  Factory factory;
  std::unique_ptr<Object> archetype;
};

TEST_F(ObjectScriptTest, HooksReachTheScriptsInTheirOrder) {
  writeScript("b.nut", loggingBehavior("b"));
  writeScript("a.nut", loggingBehavior("a"));
  // Each hook reaches every behaviour before the next hook starts. Components come in type-id
  // order, which here puts Transform before Data.
  Object& object = crate({"b", "a"});
  factory.initObject(object);
  EXPECT_EQ(log(),
            "a:create b:create a:addComponent(Transform) b:addComponent(Transform) a:addComponent(Data) "
            "b:addComponent(Data) a:attach b:attach");

  host->runString("::log.clear();");
  Core::instance().eventHandler.sendImmediate("jump", 0);
  EXPECT_EQ(log(), "a:jump b:jump");

  host->runString("::log.clear();");
  // destroy only queues. destroyPending then runs removeComponent per component, detach, and
  // finally destroy.
  object.destroy();
  factory.destroyPending();
  EXPECT_EQ(log(),
            "a:removeComponent(Transform) b:removeComponent(Transform) a:removeComponent(Data) "
            "b:removeComponent(Data) a:detach b:detach a:destroy b:destroy");
}

TEST_F(ObjectScriptTest, AKeptObjectOrComponentIsAScriptErrorAfterItsDeletion) {
  // The script keeps the object in a root slot after the hook returns.
  writeScript("keeper.nut", "on <- { function create(o) { ::kept <- o; } }");
  Object& object = crate({"keeper"});
  factory.initObject(object);
  bind::RootTable(vm).SetInstance("data", object.getComponent<Data>());
  EXPECT_EQ(evaluate("kept.getID()"), "1");
  object.destroy();
  factory.destroyPending();
  // After deletion, both the kept object and the bound Data component report "the object is not a
  // class instance" when a method is called on them.
  EXPECT_NE(evaluate("kept.getID()").find("the object is not a class instance"), std::string::npos);
  EXPECT_NE(evaluate("data.gets32(\"health\")").find("the object is not a class instance"), std::string::npos);
}

TEST_F(ObjectScriptTest, AStoreAScriptKeepsIsItsOwnCopy) {
  writeScript("keeper.nut", "on <- { function jump(o, args) { ::keptArgs <- args; } }");
  crate({"keeper"});
  {
    RawStore args;
    args.setF("dt", 2.5f);
    Core::instance().eventHandler.sendImmediateWith("jump", 0, args);
  }
  // The kept store still reads 2.5, so the script was given a store of its own rather than the
  // sender's.
  EXPECT_EQ(evaluate("keptArgs.getF(\"dt\")"), "2.5");
}

TEST_F(ObjectScriptTest, AHandlerThatDestroysItsObjectAndDropsABehaviour) {
  // The first handler removes the second behaviour and then queues its own object.
  writeScript("first.nut", "on <- { function jump(o, a) { ::log.append(\"first\"); o.removeBehavior(\"second\");"
                           " o.destroy(); } }");
  writeScript("second.nut", loggingBehavior("second"));
  Object& object = crate({"first", "second"});
  Core::instance().eventHandler.sendImmediate("jump", 0);
  // Removing "second" runs its detach hook and ends the dispatch, so "second:jump" never runs.
  EXPECT_EQ(log(), "first second:detach");  // the dispatch stopped after the change
  EXPECT_EQ(factory.objects.count(object.id), 1u) << "deleted at the next update, not during the dispatch";
  factory.update();
  EXPECT_TRUE(factory.objects.empty());
}

TEST_F(ObjectScriptTest, ScriptsUseObjectTransformAndData) {
  writeScript("a.nut", "on <- {}");
  Object& object = crate({"a"});
  bind::RootTable(vm).SetInstance("obj", &object);
  bind::RootTable(vm).SetInstance("tr", object.getComponent<Transform>());
  bind::RootTable(vm).SetInstance("data", object.getComponent<Data>());
  // Builds a ScriptVec3 from three numbers for the setter calls below.
  host->runString("function v3(x, y, z) { local v = ScriptVec3(); v.Set(x, y, z); return v; }");
  // Each case is an expression and its printed form. Methods that return nothing print as "(null :
  // 0x00000000)", so several cases join such a null with a read-back value.
  const struct {
    const char* expression;
    const char* printed;
  } cases[] = {
      {"obj.getInstanceName()", "crate_cpy1"},
      {"obj.getArchetype()", "crate"},
      {"obj.getID()", "1"},
      {"obj.hasBehavior(\"a\") + \" \" + obj.hasBehavior(\"b\")", "true false"},
      {"obj.getRotation().w + obj.getRotation().x", "0"},
      {"(obj.setPosition(v3(1, 2, 3)) == null) + \" \" + obj.getPosition().z", "true 3"},
      {"obj.setScale(v3(2, 2, 2)) + \" \" + obj.getScale().y", "(null : 0x00000000) 2"},
      {"obj.REQ_VAL(\"k\", \"s32\") + \" \" + obj.REQ_CMP(\"Data\")", "(null : 0x00000000) (null : 0x00000000)"},
      {"obj[\"clone\"]().getInstanceName()", "crate_cpy1_cpy2"},  // clone is a keyword
      {"tr.getTypeName()", "Transform"},
      {"tr.getTypeID() == data.getTypeID()", "false"},
      {"tr.setPosition(v3(4, 5, 6)) + \" \" + tr.getPosition().x + \" \" + tr.getScale().x", "(null : 0x00000000) 4 0"},
      {"data.getTypeName()", "Data"},
      {"data.sets32(\"k\", 1) + \" \" + data.setf32(\"k\", 2.5)", "(null : 0x00000000) (null : 0x00000000)"},
      {"data.gets32(\"k\") + \" \" + data.getf32(\"k\") + \" \" + data.exists(\"k\", \"text\")", "1 2.5 false"},
      {"data.getquat(\"none\").w + \" \" + data.getvec3(\"none\").x + \" \" + data.gettext(\"none\")", "0 0 "},
      {"data.setvec2(\"v\", ScriptVec2()) + \" \" + data.exists(\"v\", \"vec2\")", "(null : 0x00000000) true"},
  };
  for (const auto& c : cases) EXPECT_EQ(evaluate(c.expression), c.printed) << c.expression;
  // The script's setPosition changed the object's own position, and the Transform's setPosition
  // left it unchanged.
  EXPECT_EQ(object.position.y, 2.0f);
  EXPECT_EQ(object.getComponent<Data>()->gets32("k"), 1);
  // Arguments of the wrong type or null are reported as script errors rather than converted.
  for (const char* wrong : {"obj.setPosition(1)", "obj.setRotation(v3(0, 0, 0))", "data.setvec3(\"k\", null)"})
    EXPECT_NE(evaluate(wrong).find("the object is not a class instance"), std::string::npos) << wrong;
  EXPECT_NE(evaluate("obj.getID(1)").find("wrong number of parameters"), std::string::npos);
  EXPECT_NE(evaluate("Object()").find("has no script constructor"), std::string::npos);
}

}  // namespace
}  // namespace Thornwick
