// The fight's cameras keep the player in view: the shipped game on the
// stepped clock, its frames looked at as they were drawn (PlayerView.h: the
// share of the player's vertices inside the view and hidden by no other
// model but a mine).
//
// - The play camera all over the arena and at the front edge, where the
//   rim wall stands almost as tall as the player just in front of it.
// - The play camera through phase 2 with the player standing where the
//   robot's lowered fists were seen to hide it, on the front left platform,
//   which the robot then smashes and drops.
// - The fall camera, from the moment that platform drops to the end of the
//   ten seconds.
// The robot's arms, swinging about a player within their reach, may hide
// it for a moment; the camera must show it again within half a second, and
// show it in three frames of four at every spot and in nineteen of twenty
// over all of them.
//
// The look is checked against the frame itself once: on the headless GL
// device, every vertex it places of the robot and the player lies on a
// pixel that model draws.
#include <cstdio>

#include "core/Random.h"
#include "graphics/DX9Device.h"
#include "platform/gpu/Gpu.h"
#include "game/Arena.h"
#include "quarrymoor/BotRun.h"
#include "quarrymoor/PlayerView.h"

namespace quarrymoortest {
namespace {

// How well a stretch of frames showed the player.
struct Watch {
  int frames = 0, good = 0, longestHidden = 0, hiddenRun = 0;
  float least = 1;
  void add(const PlayerSight& s) {
    ++frames;
    least = std::min(least, s.share());
    if (s.share() >= 0.85f) ++good;
    hiddenRun = s.share() < 0.5f ? hiddenRun + 1 : 0;
    longestHidden = std::max(longestHidden, hiddenRun);
  }
  // Hidden for half a second at most: `step` frames between looks.
  bool fine(int step = 1) const { return frames > 0 && good * 4 >= frames * 3 && longestHidden * step <= 30; }
};

std::ostream& operator<<(std::ostream& out, const Watch& w) {
  return out << w.good << " of " << w.frames << " frames showed the player, hidden for up to " << w.longestHidden
             << " frames in a row, at least " << w.least << " of it seen";
}

class CameraView : public BotRun {
 protected:
  void SetUp() override {
    GameRun::SetUp();
    useFrameClock();
  }

  // The factory seeds the generator from the time of day; each run here
  // plays the same fight.
  void startFight() {
    start();
    seedRandom(1);
    ASSERT_TRUE(stepUntil([] { return currentMenu() == "menu_main"; }, 600)) << "the main menu did not open";
    ASSERT_GT(BotRun::startFight(-1), 0);
  }

  static bool hasControls() { return player() && player()->hasBehavior("event_a2_p1_input"); }

  // The player stays where it is put while it has its controls, and takes
  // the robot's blows there without losing.
  void keepPlayerAt(const Vec3& at) {
    beforeFrame = [at] {
      Object* p = player();
      if (!p || !hasControls()) return;
      p->setPosition(at);
      if (Data* data = p->getComponent<Data>()) data->sets32("health", 2000);
    };
  }

  // Looks at the player after every `every`th of `count` frames.
  Watch watch(int count, int every = 1) {
    Watch w;
    int n = 0;
    stepUntil(
        [&] {
          if (++n % every == 0) w.add(lookAtPlayer(*player()));
          return false;
        },
        count);
    return w;
  }

  // Hits the robot whenever it can be hurt, until phase 2 has begun; the
  // player, in a corner, does not lose meanwhile.
  void throughPhase1() {
    keepPlayerAt({-470, 0, 440});
    ASSERT_TRUE(stepUntil(
        [] {
          if (bossFight().vulnerable && bossFight().phase == 0) robotHit();
          return bossFight().phase == 1;
        },
        60 * 60))
        << "phase 2 did not begin: phase " << bossFight().phase + 1 << ", state " << bossFight().stateCode
        << (bossFight().falling ? ", the player fell" : "") << ", health " << playerHealth() << ", at "
        << player()->position.x << ", " << player()->position.y << ", " << player()->position.z;
  }
};

TEST_F(CameraView, ThePlayCameraShowsThePlayerAllOverTheArenaAndAtTheFrontEdge) {
  startFight();
  ASSERT_TRUE(stepUntil(&hasControls, 60 * 60)) << "the player did not get its controls";
  Watch everywhere;
  for (float z : {-480.0f, -250.0f, 60.0f, 300.0f, 400.0f, 440.0f, 450.0f}) {
    for (float x : {-475.0f, -250.0f, -100.0f, 100.0f, 250.0f, 475.0f}) {
      if (z < 40 && x > -95 && x < 80) continue;  // the pedestal
      // Behind the robot, under its arms, nothing sees the player but an
      // eye beyond it, which would turn the controls round on the screen.
      if (z < -100 && x > -300 && x < 300) continue;
      keepPlayerAt({x, 0, z});
      // The camera eases after the player: a second to settle.
      stepUntil([] { return false; }, 60);
      const Watch w = watch(150, 3);
      ASSERT_TRUE(hasControls()) << "at " << x << ", " << z << ": the fight left the player";
      EXPECT_TRUE(w.fine(3)) << "at " << x << ", " << z << ": " << w << " (one look every third frame)";
      everywhere.frames += w.frames;
      everywhere.good += w.good;
    }
  }
  EXPECT_GE(everywhere.good * 20, everywhere.frames * 19) << "all over the arena: " << everywhere.good << " of "
                                                           << everywhere.frames << " frames showed the player";
  std::printf("all over the arena: %d of %d frames showed the player\n", everywhere.good, everywhere.frames);
}

TEST_F(CameraView, ThePlayerIsSeenBesideTheSmashingFistsAndAllTheWayDownThePit) {
  startFight();
  throughPhase1();
  // Phase 2's intro: the robot smashes the player's platform for show and
  // falls on it, its fists down, while the camera circles it.
  beforeFrame = nullptr;
  player()->setPosition({-151, 0, 237});
  ASSERT_TRUE(stepUntil([] { return !hasControls(); }, 60)) << "phase 2's intro did not begin";
  Watch intro;
  ASSERT_TRUE(stepUntil(
      [&] {
        intro.add(lookAtPlayer(*player()));
        return hasControls();
      },
      60 * 60))
      << "the player did not get its controls in phase 2";
  EXPECT_TRUE(intro.fine()) << "phase 2's intro: " << intro;
  keepPlayerAt({-151, 0, 237});
  // One hit: the robot turns to the player's platform and smashes it for
  // six seconds, then drops it.
  Watch w;
  bool hit = false;
  ASSERT_TRUE(stepUntil(
      [&] {
        if (bossFight().falling) return true;
        if (!hit && bossFight().vulnerable) {
          robotHit();
          hit = true;
        }
        if (hasControls()) w.add(lookAtPlayer(*player()));
        return false;
      },
      60 * 60))
      << "the player did not fall: state " << bossFight().stateCode;
  EXPECT_EQ(quadrantOf(player()->position.x, player()->position.z), 1) << "the player fell from another platform";
  EXPECT_TRUE(w.fine()) << "phase 2 before the fall: " << w;
  std::printf("phase 2 before the fall: %d of %d frames showed the player\n", w.good, w.frames);
  beforeFrame = nullptr;

  // The fall: ten seconds, the player seen in every frame.
  const float top = player()->position.y;
  Watch fall = watch(600);
  EXPECT_EQ(fall.good, fall.frames) << "the fall: " << fall;
  EXPECT_LT(player()->position.y, top - 8000) << "the player did not fall the whole ten seconds";
}

TEST_F(CameraView, TheLookPlacesTheModelsWhereTheFrameDrawsThem) {
  start([](UINT) { return gpu::createHeadlessDirect3D9(320, 180); });
  ASSERT_TRUE(stepUntil([] { return currentMenu() == "menu_main"; }, 600)) << "the main menu did not open";
  stepUntil([] { return false; }, 5);
  Graphics& graphics = *Graphics::instance;
  // Each model alone against nothing: the pixels it draws.
  auto drawOnly = [&](const gfxModel* shown, UINT& w, UINT& h) {
    std::vector<std::pair<gfxModel*, Mesh*>> hidden;
    for (const auto& [id, model] : graphics.models)
      if (model->mesh && model != shown) {
        hidden.push_back({model, model->mesh});
        model->mesh = nullptr;
      }
    IDirect3DDevice9* d3d = graphics.device->device;
    DX9RenderTarget* target = graphics.device->getRenderTarget();
    d3d->SetRenderTarget(0, target->surface);
    d3d->Clear(0, nullptr, target->clearFlags, target->clearColour, target->clearDepth, target->clearStencil);
    graphics.frameShapes.clear();
    graphics.drawScene();
    graphics.frameShapes.clear();
    for (auto& [model, mesh] : hidden) model->mesh = mesh;
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(gpu::readBackBuffer(d3d, pixels, w, h));
    return pixels;
  };
  int checked = 0;
  for (const auto& [id, model] : graphics.models) {
    if (!model->mesh || !model->owner) continue;
    const std::string name = model->owner->getArchetype();
    if (name != "robot" && name != "miner" && name != "a2platformfl") continue;
    UINT w = 0, h = 0;
    const std::vector<uint32_t> alone = drawOnly(model, w, h), none = drawOnly(nullptr, w, h);
    const Matrix4& vp = graphics.viewProjection;
    int onScreen = 0, onItsPixels = 0;
    for (const Vec3& p : worldVertices(*model->mesh)) {
      const float x = vp(0, 0) * p.x + vp(0, 1) * p.y + vp(0, 2) * p.z + vp(0, 3);
      const float y = vp(1, 0) * p.x + vp(1, 1) * p.y + vp(1, 2) * p.z + vp(1, 3);
      const float q = vp(3, 0) * p.x + vp(3, 1) * p.y + vp(3, 2) * p.z + vp(3, 3);
      if (!(q > 10 && std::fabs(x) < q && std::fabs(y) < q)) continue;
      ++onScreen;
      const int px = int((x / q * 0.5f + 0.5f) * float(w)), py = int((0.5f - y / q * 0.5f) * float(h));
      bool drawn = false;
      for (int dy = -2; dy <= 2 && !drawn; ++dy)
        for (int dx = -2; dx <= 2 && !drawn; ++dx) {
          const int cx = px + dx, cy = py + dy;
          if (cx < 0 || cy < 0 || cx >= int(w) || cy >= int(h)) continue;
          const size_t at = size_t(cy) * w + cx;
          drawn = (alone[at] & 0xFFFFFF) != (none[at] & 0xFFFFFF);
        }
      onItsPixels += drawn;
    }
    EXPECT_GT(onScreen, 20) << name << " is not in the intro's view";
    EXPECT_EQ(onItsPixels, onScreen) << name << ": of " << onScreen << " vertices in view, " << onItsPixels
                                     << " lie on pixels it draws";
    ++checked;
  }
  EXPECT_EQ(checked, 3) << "the intro has a robot, a miner and the front left platform";
}

}  // namespace
}  // namespace quarrymoortest
