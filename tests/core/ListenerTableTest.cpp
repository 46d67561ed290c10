/*
 * Checks the handle bookkeeping under the router. Generation numbers come from the global
 * listenerGeneration counter, and table ids are handed out by a ResourceMaster. Handles are taken
 * apart with handleIndex, handleGeneration and handleTableId. The master registers ResourceManager
 * tables, including an EventHandler's listeners table, gives each one an id and reuses released
 * ids. The last two tests show owners being let go when the master or the router is destroyed
 * first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "RecordingListener.h"
#include "core/EventHandler.h"
#include "core/ResourceMaster.h"

using namespace Thornwick;
using namespace Thornwick::testing;

TEST(ListenerTable, GenerationsWrapFrom255To1AcrossTables) {
  // Resetting the shared counter keeps the expected generations independent of earlier tests.
  listenerGeneration = 0;
  std::vector<Delivery> log;
  EventHandler first, second;
  std::vector<std::unique_ptr<RecordingListener>> ls;
  for (int i = 0; i < 256; ++i) {
    ls.push_back(std::make_unique<RecordingListener>("l", &log));
    // Two tables share the one counter.
    (i % 2 ? second : first).registerListener(*ls.back());
  }
  // Generations count registrations across both tables: the first gets 1, the 255th gets 255, and
  // the 256th wraps to 1, skipping 0.
  EXPECT_EQ(handleGeneration(ls[0]->handle), 1u);
  EXPECT_EQ(handleGeneration(ls[254]->handle), 255u);
  EXPECT_EQ(handleGeneration(ls[255]->handle), 1u);  // the 256th registration
  // ls[255] is the 128th listener put into the second table, so its index is 127.
  EXPECT_EQ(handleIndex(ls[255]->handle), 127u);
  for (auto& l : ls) EXPECT_NE(handleGeneration(l->handle), 0u);
}

TEST(ListenerTable, HandlesCarryTheTableIdOnceItHasOneButValidityIgnoresIt) {
  std::vector<Delivery> log;
  EventHandler router;
  RecordingListener early("early", &log), late("late", &log);
  early.join(router, {"m"});
  EXPECT_EQ(handleTableId(early.handle), 0u);  // registered before the table had an id

  ResourceMaster master;
  EXPECT_EQ(ResourceMaster::getInstance(), &master);
  // The first table registered with a fresh master gets id 1.
  master.registerManager(router.listeners);
  EXPECT_EQ(router.listeners.id, 1);
  late.join(router, {"m"});
  EXPECT_EQ(handleTableId(late.handle), 1u);
  EXPECT_TRUE(router.listeners.isValid(early.handle));
  // Setting the high bits does not make the handle invalid.
  EXPECT_TRUE(router.listeners.isValid(late.handle | 0x7F000000u));
  router.sendImmediate("m", 0x20);
  EXPECT_EQ(trace(log), (std::vector<std::string>{"early:m", "late:m"}));

  // unregisterAll lets the listeners go and returns the id.
  router.unregisterAll();
  EXPECT_EQ(early.owner, nullptr);
  EXPECT_EQ(late.owner, nullptr);
  EXPECT_EQ(router.listeners.id, 0);
  EXPECT_EQ(master.freeIds, (std::vector<uint32_t>{0}));
  EXPECT_EQ(router.listeners.count(), 0u);
}

TEST(ListenerTable, IdsAreReusedLastReleasedFirst) {
  ResourceMaster master;
  ResourceManager<int> a, b, c;
  master.registerManager(a);
  master.registerManager(b);
  master.registerManager(c);
  EXPECT_EQ(c.id, 3);
  // Releasing a and then c leaves ids 1 and 3 free, with 3 released last.
  master.releaseManager(a);
  master.releaseManager(c);
  ResourceManager<int> d, e;
  master.registerManager(d);
  master.registerManager(e);
  // d takes the last released id, 3, and e then takes 1.
  EXPECT_EQ(d.id, 3);
  EXPECT_EQ(e.id, 1);
  ListenerHandle h;
  // A handle added to a table carries that table's id.
  d.add(h);
  EXPECT_EQ(handleTableId(h), 3u);
}

TEST(ListenerTable, ATableOutlivingItsMasterIsLetGo) {
  auto table = std::make_unique<ResourceManager<int>>();
  {
    ResourceMaster master;
    master.registerManager(*table);
    // Registration records the master as the table's owner.
    EXPECT_EQ(table->owner, &master);
  }
  EXPECT_EQ(ResourceMaster::getInstance(), nullptr);
  // Destroying the master clears the instance and lets the table go, resetting its owner and its
  // id.
  EXPECT_EQ(table->owner, nullptr);
  EXPECT_EQ(table->id, 0);
  table.reset();  // must not reach the master that is gone
}

TEST(ListenerTable, AListenerOutlivingItsRouterIsLetGo) {
  std::vector<Delivery> log;
  RecordingListener quiet("quiet", &log);  // registered, never subscribed
  {
    EventHandler router;
    // The router's destructor lets the listener go even though it joined no list.
    router.registerListener(quiet);
  }
  EXPECT_EQ(quiet.owner, nullptr);
}
