// Minutes of the shipped fight, unpaced: the test behaviour plays fight
// after fight (each win's Retry loads the arena afresh), and the heap in use
// at the start of every fight stays flat. The figures are printed.
//
// The first fight is left out of the comparison: it fills the caches that
// live for the whole run (textures, shaders, archetypes, behaviours, the
// sound bank's media).
#include <malloc.h>

#include <cstdio>
#include <vector>

#include "quarrymoor/BotRun.h"

#if defined(__SANITIZE_ADDRESS__)
// From AddressSanitizer's run-time (its header is not installed with it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace quarrymoortest {
namespace {

// Bytes the program has allocated and not yet freed.
size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

size_t residentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<size_t>(resident) * 4096;
}

using Soak = BotRun;

TEST_F(Soak, FightAfterFightTheHeapInUseStaysFlat) {
  startGame();
  ASSERT_TRUE(stepUntil([] { return currentMenu() == "menu_main"; }, 600)) << "the main menu did not open";
  int32_t fighter = startFight(-1);
  ASSERT_GT(fighter, 0);

  // Five minutes of game time at least, and at least four fights.
  constexpr long kFrames = 5 * 60 * 60;
  constexpr size_t kFights = 4;
  std::vector<size_t> heap{heapInUse()};
  const long first = frames;
  std::printf("fight 1 starts at frame %ld: heap %zu KB, resident %zu KB\n", frames, heap.back() / 1024,
              residentBytes() / 1024);
  while (frames - first < kFrames || heap.size() < kFights) {
    ASSERT_TRUE(stepUntil([] { return currentMenu() == "menu_win"; }, 36000))
        << "fight " << heap.size() << " was not won: phase " << bossFight().phase + 1 << ", menu " << currentMenu();
    fighter = fightStartsAfter([] { act("menu_active"); }, fighter);
    ASSERT_GT(fighter, 0);
    heap.push_back(heapInUse());
    std::printf("fight %zu starts at frame %ld: heap %zu KB, resident %zu KB\n", heap.size(), frames,
                heap.back() / 1024, residentBytes() / 1024);
  }
  std::printf("%ld frames (%.1f minutes of game time) in %zu fights\n", frames - first, (frames - first) / 3600.0,
              heap.size() - 1);

  // From the second fight on: what one fight leaves behind, at most, is a
  // few stray kilobytes, not a level's worth of objects, meshes or scripts.
  const size_t second = heap[1];
  for (size_t i = 2; i < heap.size(); ++i)
    EXPECT_LT(heap[i], second + 512 * 1024) << "fight " << i + 1 << " started with " << (heap[i] - second) / 1024
                                            << " KB more in use than fight 2";
}

}  // namespace
}  // namespace quarrymoortest
