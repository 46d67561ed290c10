// Console variables: the name hash and the registry the constructors fill.
#include "core/ConVar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ConVars.h"
#include "core/Core.h"
#include "core/EventHandler.h"
#include "convars/ConVarSaver.h"

namespace Thornwick {
namespace {

// The twelve variables were built in table order, before anything else
// registered, and each one is entered in the registry under its hash.
TEST(ConVarRegistry, HoldsEveryVariableInConstructionOrder) {
  uint32_t previousSlot = 0;
  bool first = true;
  for (ConVar* var : testing::engineConVars()) {
    const auto entry = ConVarRegistry().find(conVarNameHash(var->getName()));
    ASSERT_NE(entry, ConVarRegistry().end()) << var->getName();
    EXPECT_EQ(entry->second.first, var->getName());
    EXPECT_EQ(entry->second.second, var);
    const uint32_t slot = var->handle & 0xFFFF;
    if (!first) {
      EXPECT_EQ(slot, previousSlot + 1) << var->getName();
    }
    previousSlot = slot;
    first = false;
  }
  EXPECT_EQ(print_messages.handle & 0xFFFF, 0u);
}

TEST(ConVarRegistry, ASecondNameWithTheSameHashIsNotEnteredButWorks) {
  // Names equal in their first 64 characters hash alike.
  const std::string stem(64, 'q');
  ASSERT_EQ(conVarNameHash(stem + "_one"), conVarNameHash(stem + "_two"));
  ConVar one(stem + "_one", "first", 1);
  ConVar two(stem + "_two", "second", 2);
  const auto entry = ConVarRegistry().find(conVarNameHash(stem + "_one"));
  ASSERT_NE(entry, ConVarRegistry().end());
  EXPECT_EQ(entry->second.second, &one);

  EventHandler& router = Core::instance().eventHandler;
  router.queueCommand(stem + "_two 7");
  router.update();
  EXPECT_EQ(two.getInt(), 7);
  EXPECT_EQ(one.getInt(), 1);
}

TEST(ConVarHash, FollowsTheFoldOverTheNamesCharacters) {
  // Names made of characters whose table entries are fixed ('@', 'A', 'B',
  // '>', '?', '~', and 0xFE, a negative byte), so these values follow from the
  // fold alone.
  struct Case {
    std::string name;
    uint32_t hash;
  };
  std::string longName = "~?";
  for (int i = 0; i < 22; ++i) longName += "@AB";
  const Case cases[] = {
      {"A", 0x3286C0ECu},
      {"A\xFE@", 0xCD9B50C5u},
      {longName, 0x7573AE5Fu},
      {longName + "ignored", 0x7573AE5Fu},
  };
  for (const Case& c : cases) EXPECT_EQ(conVarNameHash(c.name), c.hash) << c.name;
  for (uint32_t word : conVarHashTable) EXPECT_EQ(word & 0xFFFF, 0xFFFFu);
}

}  // namespace
}  // namespace Thornwick
