// Particle systems and their manager on the recording null device: the
// values each kind spawns with and steps to from a seeded generator, the
// lifetimes, the slot refilling when particles die, dust's return to the
// emitter, the billboard's bobbing, the manager's lists and what it frees,
// the draw's calls and states, and the rounds of a system larger than the
// buffer.
#include <unistd.h>

#include <cmath>

#include "core/Random.h"
#include "graphics/GraphicsTest.h"
#include "graphics/DX9VertexDeclarations.h"
#include "graphics/ParticleManager.h"

using namespace graphicstest;

namespace {

// The first draws of the generator from seed 1, the sequence the game was
// tuned on.
constexpr int kDraws[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
// Turns a draw into a fraction by dividing by 32768. Every listed draw is below that, so the
// fraction lies in [0, 1): for example, r(0) = 41 / 32768 ≈ 0.00125.
float r(int i) { return kDraws[i] / 32768.0f; }

// A scratch working directory with the game's shaders and two textures:
// "./assets/texture/red.dds" and "./assets/texture/blue.dds".
class ParticleScratch {
 public:
  // Each process gets its own directory named after its pid. The tests then run from inside it, so
  // the relative "./assets/..." paths that systems and the manager load from resolve to these
  // files and to the linked shaders.
  ParticleScratch() {
    previous = std::filesystem::current_path();
    dir = std::filesystem::temp_directory_path() / ("ostrel_particles_" + std::to_string(getpid()));
    // A leftover directory from an earlier run with the same pid is cleared first;
    // create_directory_symlink throws if the link already exists.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "assets" / "texture");
    std::filesystem::create_directory_symlink(SHADER_DIR, dir / "assets" / "shader");
    std::filesystem::current_path(dir);
    writeDds((dir / "assets/texture/red.dds").string(), 2, 2, std::vector<uint32_t>(4, 0xFFFF0000u));
    writeDds((dir / "assets/texture/blue.dds").string(), 2, 2, std::vector<uint32_t>(4, 0xFF0000FFu));
  }
  // The old working directory is restored before the scratch directory is removed, so the process
  // is never left inside a deleted directory.
  ~ParticleScratch() {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir, previous;
};

// The scratch member is built with the fixture, before SetUp runs, so the textures and shader link
// exist by the time the manager and any system load them.
class ParticleTest : public NullDeviceTest {
 protected:
  // Setting frameTime to 0.5 makes one update move a particle by half its velocity, which several
  // tests below rely on. The view lambda returns the fixture's own matrix, so a test that edits
  // view changes what the next update sees. Reseeding makes each spawn draw kDraws in order.
  void SetUp() override {
    NullDeviceTest::SetUp();
    scene.frameTime = 0.5f;
    scene.view = [this]() -> const Matrix4& { return view; };
    manager = std::make_unique<ParticleManager>(*dx, &scene);
    manager->report = [this](std::string_view text) { said.emplace_back(text); };
    seedRandom(1);
  }
  // The manager is released before dx, since it holds a vertex buffer created on dx's device.
  void TearDown() override {
    manager.reset();
    dx.reset();
  }

  // Defaults to the origin and the red texture, which exists in the scratch directory; any other
  // path names a missing file.
  ParticleDesc desc(int32_t count, Vec3 at = {}, const std::string& texture = "./assets/texture/red.dds") {
    ParticleDesc d;
    d.device = dx.get();
    d.scene = &scene;
    d.texturePath = FilePath(texture);
    d.name = "TEST";
    d.count = count;
    d.position = at;
    return d;
  }

  ParticleScratch scratch;
  ParticleScene scene;
  Matrix4 view = Matrix4::identity();
  std::unique_ptr<ParticleManager> manager;
  std::vector<std::string> said;
};

// Compares each axis with EXPECT_FLOAT_EQ (within a few ULPs). The label names the failing case in
// the output.
void expectVec(const Vec3& got, const Vec3& want, const std::string& what) {
  EXPECT_FLOAT_EQ(got.x, want.x) << what;
  EXPECT_FLOAT_EQ(got.y, want.y) << what;
  EXPECT_FLOAT_EQ(got.z, want.z) << what;
}

}  // namespace

// SetUp seeded with 1, so the first ten draws must be kDraws exactly.
TEST_F(ParticleTest, TheGeneratorIsTheOneTheValuesAreTunedOn) {
  for (int want : kDraws) EXPECT_EQ(nextRandom(), want);
}

// Each kind uses a fixed number of draws per particle, so the second particle's values start
// further along kDraws. Explosion uses five draws (velocity from three, half size, life), so its
// life is 19169 / 3277 + 15 = 5 + 15 = 20 by integer division. Dust uses four draws, with a fixed
// upward speed of 20, so its life is 26500 / 2185 + 45 = 57. Sparks use three draws, scaling the
// given direction, so their life is 6334 / 6554 + 10 = 10.
TEST_F(ParticleTest, EachKindSpawnsItsValuesFromTheGeneratorAndSteps) {
  const Vec3 at = {10, 20, 30};
  const Vec3 direction = {1, 2, -0.5f};
  struct Expected {
    Vec3 velocity;
    float half;
    int32_t life;
  };
  struct Case {
    const char* kind;
    std::function<ParticleSystem*(const ParticleDesc&)> make;
    Expected first, second;
  } cases[] = {
      {"explosion", [](const ParticleDesc& d) { return new Explosion(d); },
       {{r(0) * 900 - 500, r(1) * 800 - 500, r(2) * 850 - 500}, r(3) * 7 + 10, 19169 / 3277 + 15},
       {{r(5) * 900 - 500, r(6) * 800 - 500, r(7) * 850 - 500}, r(8) * 7 + 10, 24464 / 3277 + 15}},
      {"dust", [](const ParticleDesc& d) { return new Dust(d); },
       {{r(0) * 400 - 200, 20, r(1) * 400 - 200}, r(2) * 6 + 2, 26500 / 2185 + 45},
       {{r(4) * 400 - 200, 20, r(5) * 400 - 200}, r(6) * 6 + 2, 29358 / 2185 + 45}},
      {"sparks", [&](const ParticleDesc& d) { return new Sparks(d, direction); },
       {direction * (r(0) * 40 + 20), r(1) * 3 + 2, 6334 / 6554 + 10},
       {direction * (r(3) * 40 + 20), r(4) * 3 + 2, 15724 / 6554 + 10}},
  };
  // Reseeding for each kind makes every kind start again at kDraws[0].
  for (const Case& c : cases) {
    seedRandom(1);
    std::unique_ptr<ParticleSystem> system(c.make(desc(2, at)));
    ASSERT_EQ(system->particles.size(), 2u) << c.kind;
    EXPECT_EQ(system->liveCount, 2) << c.kind;
    // A fresh system starts with no id (-1) and active.
    EXPECT_EQ(system->id, -1) << c.kind;
    EXPECT_TRUE(system->active) << c.kind;
    const Expected* want[2] = {&c.first, &c.second};
    for (int i = 0; i < 2; ++i) {
      const Particle& p = system->particles[i];
      const std::string what = std::string(c.kind) + " particle " + std::to_string(i);
      expectVec(p.position, at, what);
      expectVec(p.previousPosition, at, what);
      expectVec(p.velocity, want[i]->velocity, what);
      EXPECT_FLOAT_EQ(p.halfWidth, want[i]->half) << what;
      EXPECT_FLOAT_EQ(p.halfHeight, want[i]->half) << what;
      EXPECT_EQ(p.life, want[i]->life) << what;
      // Its quad is there at once, around the position in view space.
      const ParticleQuad& q = system->quads[i];
      // The view is still the identity here, so view space equals world space and the quad sits
      // squarely around the spawn point.
      expectVec(q.corners[0].position, {at.x - p.halfWidth, at.y + p.halfHeight, at.z}, what + " top-left");
      expectVec(q.corners[3].position, {at.x + p.halfWidth, at.y - p.halfHeight, at.z}, what + " bottom-right");
    }
    // Two steps of 0.05 s (too short for dust to drift back to its emitter),
    // the second seen by a camera 100 units back.
    scene.frameTime = 0.05f;
    // Each update advances position by velocity × frameTime, copies it into previousPosition and
    // takes one from life. The quads are built with the view current at that update, so only the
    // second update sees the camera.
    system->update();
    // Row 2, column 3 is the z translation, so view-space z is world z - 100.
    view(2, 3) = -100;
    system->update();
    // Reset so the next kind's freshly built quads are again checked in world space.
    view = Matrix4::identity();
    for (int i = 0; i < 2; ++i) {
      const Particle& p = system->particles[i];
      const std::string what = std::string(c.kind) + " particle " + std::to_string(i) + " after two steps";
      const Vec3 once = at + want[i]->velocity * 0.05f;
      expectVec(p.position, once + want[i]->velocity * 0.05f, what);
      expectVec(p.previousPosition, p.position, what);
      EXPECT_EQ(p.life, want[i]->life - 2) << what;
      const ParticleQuad& q = system->quads[i];
      const float h = p.halfWidth;
      const Vec3 v = {p.position.x, p.position.y, p.position.z - 100};
      expectVec(q.corners[0].position, {v.x - h, v.y + h, v.z}, what + " TL");
      expectVec(q.corners[1].position, {v.x - h, v.y - h, v.z}, what + " BL");
      expectVec(q.corners[2].position, {v.x + h, v.y + h, v.z}, what + " TR");
      expectVec(q.corners[3].position, {v.x + h, v.y - h, v.z}, what + " BR");
      // The texture coordinates are fixed per corner, whatever the particle: TL (0,0), BL (0,1),
      // TR (1,0), BR (1,1).
      const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(q.corners[k].u, uv[k][0]) << what;
        EXPECT_EQ(q.corners[k].v, uv[k][1]) << what;
      }
      // viewPoint is the view-space centre of the last quad built, here particle 1's.
      if (i == 1) expectVec(system->viewPoint, v, what + ": the view point is the last quad's");
    }
  }
}

// nextId is shared by every billboard built in the process, so the test reads it first and expects
// two consecutive ids from there, not fixed values.
TEST_F(ParticleTest, ABillboardIsOneMarkerThatTakesTheNextId) {
  const int32_t id = BillBoard::nextId;
  BillBoard first(desc(1, {1, 2, 3}));
  BillBoard second(desc(1));
  EXPECT_EQ(first.getId(), id);
  EXPECT_EQ(second.getId(), id + 1);
  EXPECT_EQ(BillBoard::nextId, id + 2);
  EXPECT_EQ(nextRandom(), kDraws[0]) << "a billboard draws nothing";
  ASSERT_EQ(first.particles.size(), 1u);
  const Particle& p = first.particles[0];
  expectVec(p.position, {1, 2, 3}, "marker");
  expectVec(p.velocity, {}, "marker");
  EXPECT_EQ(p.halfWidth, 25);
  EXPECT_EQ(p.halfHeight, 25);
  EXPECT_EQ(p.life, 0);
  EXPECT_EQ(first.baseY, 2) << "it bobs about its spawn height until it is first moved";
}

// The life formulas give draw / 3277 + 15 for explosions (15 to 24 for draws up to 32767), draw /
// 2185 + 45 for dust (45 to 59) and draw / 6554 + 10 for sparks (10 to 14). The counts are large
// enough that both ends occur with seed 1.
TEST_F(ParticleTest, EachKindEndsWhenItsLongestLifeRunsOut) {
  struct Case {
    const char* kind;
    std::function<ParticleSystem*(const ParticleDesc&)> make;
    int32_t count, shortest, longest;
  } cases[] = {
      {"explosion", [](const ParticleDesc& d) { return new Explosion(d); }, 1000, 15, 24},
      {"dust", [](const ParticleDesc& d) { return new Dust(d); }, 1500, 45, 59},
      {"sparks", [](const ParticleDesc& d) { return new Sparks(d, {0, 1, 0}); }, 250, 10, 14},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ParticleSystem> system(c.make(desc(c.count)));
    std::vector<int32_t> lives;
    for (const Particle& p : system->particles) lives.push_back(p.life);
    EXPECT_EQ(*std::min_element(lives.begin(), lives.end()), c.shortest) << c.kind;
    EXPECT_EQ(*std::max_element(lives.begin(), lives.end()), c.longest) << c.kind;
    // A particle with life L is gone after exactly L updates, so after update `frame` only lives
    // above frame remain. Update returns false on the update that removes the last particle.
    for (int frame = 1; frame <= c.longest; ++frame) {
      const bool going = system->update();
      const int32_t alive = (int32_t)std::count_if(lives.begin(), lives.end(), [&](int32_t l) { return l > frame; });
      EXPECT_EQ(system->liveCount, alive) << c.kind << " frame " << frame;
      EXPECT_EQ(system->particles.size(), (size_t)alive) << c.kind << " frame " << frame;
      EXPECT_EQ(system->quads.size(), (size_t)alive) << c.kind << " frame " << frame;
      EXPECT_EQ(going, frame < c.longest) << c.kind << " frame " << frame;
    }
  }
}

// A dead particle's slot is filled by the last particle and the list shrinks by one. In the first
// case, particles 0 and 2 die: 4 moves into slot 0, then 3 moves into slot 2, giving {4, 1, 3},
// each with one life taken.
TEST_F(ParticleTest, ADeadParticleTakesTheLastOneIntoItsSlot) {
  struct Case {
    std::vector<int32_t> lives;  // particle k has velocity (k, 0, 0) to tell it apart
    std::vector<int> after;      // which particles remain, slot by slot
    std::vector<int32_t> livesAfter;
  } cases[] = {
      {{1, 3, 1, 3, 2}, {4, 1, 3}, {1, 2, 2}},  // two die; each slot is refilled and stepped
      {{3, 1}, {0}, {2}},                       // the last one dies: the list just shrinks
      {{1, 1, 1}, {}, {}},
      {{2, 0, 2}, {0, 1, 2}, {1, 0, 1}},  // a particle at 0 life is skipped, not ended
  };
  // Particle k gets velocity (k, 0, 0) and previousPosition zero, so after one 0.5 s step its x is
  // k × 0.5. That both identifies it and shows it moved once.
  for (const Case& c : cases) {
    Explosion system(desc((int32_t)c.lives.size()));
    for (size_t k = 0; k < c.lives.size(); ++k) {
      system.particles[k].life = c.lives[k];
      system.particles[k].velocity = {(float)k, 0, 0};
      system.particles[k].previousPosition = {};
    }
    const bool going = system.update();
    ASSERT_EQ(system.particles.size(), c.after.size());
    EXPECT_EQ(system.quads.size(), c.after.size());
    // This reduces to the number of particles left.
    EXPECT_EQ(system.liveCount, (int32_t)(c.lives.size() - (c.lives.size() - c.after.size())));
    EXPECT_EQ(going, system.liveCount > 0);
    for (size_t s = 0; s < c.after.size(); ++s) {
      const Particle& p = system.particles[s];
      EXPECT_EQ(p.velocity.x, (float)c.after[s]) << "slot " << s;
      EXPECT_EQ(p.life, c.livesAfter[s]) << "slot " << s;
      // A particle whose life was already 0 is not moved and its life stays 0.
      const float moved = c.lives[c.after[s]] > 0 ? c.after[s] * 0.5f : 0;
      EXPECT_FLOAT_EQ(p.position.x, moved) << "slot " << s << " is stepped exactly once";
    }
  }
}

// A drift of 71 or 72 units from the emitter puts the particle back on it within the same update;
// 70.5 or 10 units does not. The reset changes only position and previousPosition.
TEST_F(ParticleTest, DustThatDriftsTooFarIsBackAtTheEmitterInTheSameUpdate) {
  const Vec3 at = {100, 0, 0};
  struct Case {
    float distance;  // along x after the step
    bool reset;
  } cases[] = {{71, true}, {70.5f, false}, {-72, true}, {10, false}};
  for (const Case& c : cases) {
    Dust dust(desc(1, at));
    Particle& p = dust.particles[0];
    // With frameTime 0.5, a velocity of twice the distance covers that distance in one update.
    p.velocity = {c.distance * 2, 0, 0};  // half a second's step covers the distance
    p.life = 10;
    ASSERT_TRUE(dust.update());
    const Vec3 want = c.reset ? at : Vec3{at.x + c.distance, 0, 0};
    expectVec(dust.particles[0].position, want, "distance " + std::to_string(c.distance));
    expectVec(dust.particles[0].previousPosition, want, "distance " + std::to_string(c.distance));
    EXPECT_EQ(dust.particles[0].life, 9) << "life and velocity stay";
    EXPECT_EQ(dust.particles[0].velocity.x, c.distance * 2);
  }
}

// Both kinds start at the origin. A target differing only in y, or not at all, leaves position and
// baseY alone; any change in x or z moves all three coordinates, y included.
TEST_F(ParticleTest, SetPositionIgnoresAMoveInYAlone) {
  struct Case {
    Vec3 to;
    bool moves;
  } cases[] = {{{0, 50, 0}, false}, {{1, 50, 0}, true}, {{0, 50, 1}, true}, {{0, 0, 0}, false}};
  for (const Case& c : cases) {
    Explosion explosion(desc(1));
    BillBoard billboard(desc(1));
    explosion.setPosition(c.to);
    billboard.setPosition(c.to);
    expectVec(explosion.position, c.moves ? c.to : Vec3{}, "explosion");
    expectVec(billboard.position, c.moves ? c.to : Vec3{}, "billboard");
    EXPECT_EQ(billboard.baseY, c.moves ? c.to.y : 0) << "baseY follows only a real move";
  }
}

// At frameTime 0.05 the marker climbs 7 units per update and turns back at baseY ± 21. From 100 it
// reaches 121, falls to 79, then rises again. Update always returns true and the one marker stays
// alive.
TEST_F(ParticleTest, ABillboardBobsBetweenItsBoundsAndNeverEnds) {
  scene.frameTime = 0.05f;  // 7 units a frame
  BillBoard billboard(desc(1));
  billboard.setPosition({5, 100, 5});
  const float expected[] = {107, 114, 121, 114, 107, 100, 93, 86, 79, 86, 93};
  for (float y : expected) {
    EXPECT_TRUE(billboard.update());
    EXPECT_FLOAT_EQ(billboard.position.y, y);
    expectVec(billboard.particles[0].position, billboard.position, "marker follows");
    expectVec(billboard.particles[0].previousPosition, billboard.position, "marker follows");
    EXPECT_FLOAT_EQ(billboard.quads[0].corners[0].position.y, y + 25);
  }
  EXPECT_EQ(billboard.baseY, 100);
  EXPECT_EQ(billboard.liveCount, 1);
}

// Adding the same system twice, or a null one, leaves one entry. After the first update a (life 1)
// ends: c, the last entry, takes its slot and a moves to finished. The next update frees a and
// keeps only c, which ended then. clear() empties finished and releases the vertex buffer, but
// leaves active systems; the billboard never ends.
TEST_F(ParticleTest, TheManagerHoldsASystemOnceAndRetiresFinishedOnes) {
  auto* a = new Explosion(desc(1));
  auto* b = new BillBoard(desc(1));
  auto* c = new Explosion(desc(1));
  a->particles[0].life = 1;
  c->particles[0].life = 2;
  manager->add(a);
  manager->add(a);
  manager->add(b);
  manager->add(c);
  manager->add(nullptr);
  ASSERT_EQ(manager->active.size(), 3u);
  manager->update();
  ASSERT_EQ(manager->active.size(), 2u);
  EXPECT_EQ(manager->active[0].get(), c) << "the last system takes the finished one's slot";
  EXPECT_EQ(manager->active[1].get(), b);
  ASSERT_EQ(manager->finished.size(), 1u);
  EXPECT_EQ(manager->finished[0].get(), a);
  manager->add(a);
  EXPECT_EQ(manager->active.size(), 2u) << "a finished system is not taken back";
  manager->update();
  EXPECT_EQ(manager->active.size(), 1u);
  ASSERT_EQ(manager->finished.size(), 1u) << "the system that ended an update ago is gone";
  EXPECT_EQ(manager->finished[0].get(), c);
  manager->clear();
  EXPECT_EQ(manager->finished.size(), 0u);
  EXPECT_EQ(manager->vertexBuffer, nullptr);
  EXPECT_EQ(manager->active.size(), 1u) << "the billboard stays until the manager goes";
}

// The tally counts constructions and destructions, so every system created but not freed must
// still be in one of the manager's two lists.
TEST_F(ParticleTest, FinishedSystemsAreFreedAndTheFinishedListNeverGrows) {
  // Fifty dust clouds, one spawned a frame, each counting its own end.
  struct Tally {
    int made = 0, freed = 0;
  } tally;
  class TalliedDust : public Dust {
   public:
    TalliedDust(const ParticleDesc& d, Tally& tally) : Dust(d), tally(tally) { ++tally.made; }
    ~TalliedDust() override { ++tally.freed; }
    Tally& tally;
  };
  scene.frameTime = 1.0f / 60;
  size_t mostFinished = 0;
  // The last cloud is spawned at frame 49 and dust lives at most 59 updates, so all are gone long
  // before frame 200.
  for (int frame = 0; frame < 200; ++frame) {
    if (frame < 50) manager->add(new TalliedDust(desc(1500), tally));
    const size_t before = manager->active.size();
    manager->update();
    // Only what ended in this update is kept, until the next one.
    EXPECT_EQ(manager->finished.size(), before - manager->active.size()) << "frame " << frame;
    EXPECT_EQ((size_t)(tally.made - tally.freed), manager->active.size() + manager->finished.size())
        << "frame " << frame << ": every system the manager does not hold is freed";
    mostFinished = std::max(mostFinished, manager->finished.size());
  }
  EXPECT_EQ(tally.made, 50);
  EXPECT_TRUE(manager->active.empty()) << "dust lasts at most 59 frames";
  EXPECT_TRUE(manager->finished.empty());
  EXPECT_EQ(tally.freed, 50);
  EXPECT_LE(mostFinished, 2u) << "clouds a frame apart end a frame or so apart";
}

// The spawns keep their call order in active. Only red.dds exists in the scratch directory, so
// only the billboard loads a texture.
TEST_F(ParticleTest, TheSpawnsNameTheirTextureCountAndName) {
  manager->spawnExplosion({1, 2, 3});
  manager->spawnDust({});
  manager->spawnSparks({}, {0, 1, 0});
  BillBoard* board = manager->spawnBillboard("red.dds", {});
  ASSERT_EQ(manager->active.size(), 4u);
  const char* names[] = {"EXPLOSION", "DUST", "SPARKS", "BILLBOARD"};
  const size_t counts[] = {1000, 1500, 250, 1};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(manager->active[i]->name, names[i]);
    EXPECT_EQ(manager->active[i]->particles.size(), counts[i]);
  }
  expectVec(manager->active[0]->position, {1, 2, 3}, "explosion");
  EXPECT_EQ(manager->active[3].get(), board);
  // Only the billboard's texture exists here; the others have none.
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(manager->active[i]->texture) << names[i];
  ASSERT_TRUE(board->texture);
  EXPECT_EQ(board->texture->name, FilePath("./assets/texture/red.dds").relativePath) << "loaded by its relative form";
}

// The systems are spawned nearest first, at depths -10, -50, -30 and -40. The draw reorders active
// itself by depth, farthest first, and skips the stopped system while keeping it in the list.
TEST_F(ParticleTest, TheDrawSetsTheTransparentStatesAndFillsTheBufferPerSystem) {
  auto* near = new Explosion(desc(2, {0, 0, -10}));
  auto* far = new Explosion(desc(3, {0, 0, -50}, "./assets/texture/blue.dds"));
  auto* bare = new Explosion(desc(1, {0, 0, -30}, "./assets/texture/missing.dds"));
  auto* stopped = new Explosion(desc(1, {0, 0, -40}));
  stopped->stop();
  for (ParticleSystem* s : {(ParticleSystem*)near, (ParticleSystem*)far, (ParticleSystem*)bare,
                            (ParticleSystem*)stopped})
    manager->add(s);
  gpu::clearRecordedCalls(dx->device);
  manager->draw(*dx, Matrix4::identity());
  std::vector<std::string> calls = deviceCalls();
  // The first eight calls are the fixed render states of the particle pass, in this order.
  const std::vector<std::string> states = {
      "SetRenderState 27 1", "SetRenderState 20 6", "SetRenderState 19 5",  "SetRenderState 22 1",
      "SetRenderState 15 1", "SetRenderState 24 1", "SetRenderState 25 7", "SetRenderState 161 1"};
  ASSERT_GE(calls.size(), states.size());
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 8), states);
  // Farthest first; the stopped system is not drawn, the one without its
  // texture is, with stage 0 empty.
  ASSERT_EQ(manager->active[0].get(), far);
  EXPECT_EQ(manager->active[1].get(), stopped);
  EXPECT_EQ(manager->active[2].get(), bare);
  EXPECT_EQ(manager->active[3].get(), near);
  std::vector<std::string> draws, textures;
  for (const std::string& line : calls) {
    const std::string call = line.substr(0, line.find(' '));
    if (call == "Lock" || call == "Unlock" || call == "DrawPrimitive" || call == "SetTexture" ||
        call == "SetStreamSource" || call == "SetVertexDeclaration" || call == "SetVertexShaderConstantF")
      draws.push_back(call);
    if (call == "SetTexture") textures.push_back(line);
  }
  // The declaration and one four-register constant (the projection) are set once for the pass.
  // Each drawn system then sets its texture, fills the buffer and draws.
  std::vector<std::string> want = {"SetVertexDeclaration", "SetVertexShaderConstantF"};
  for (int system = 0; system < 3; ++system)
    want.insert(want.end(), {"SetTexture", "Lock", "Unlock", "SetStreamSource", "DrawPrimitive"});
  EXPECT_EQ(draws, want);
  ASSERT_EQ(textures.size(), 3u);
  EXPECT_NE(textures[0], "SetTexture 0 -") << "the far system's own texture";
  EXPECT_EQ(textures[1], "SetTexture 0 -");
  EXPECT_NE(textures[2], "SetTexture 0 -") << "the near system's own texture";
  EXPECT_NE(textures[0], textures[2]);
  // The record names VertexP3T2 as it names it when set here.
  const std::string drawnWith = *std::find_if(calls.begin(), calls.end(), [](const std::string& line) {
    return line.rfind("SetVertexDeclaration", 0) == 0;
  });
  // The recorder's text for VertexP3T2 is obtained by setting it directly and reading the last
  // recorded line.
  dx->device->SetVertexDeclaration(VertexP3T2);
  EXPECT_EQ(drawnWith, deviceCalls().back());
  EXPECT_EQ(countLines(calls, "SetVertexShaderConstantF 0 4 "), 1);
  EXPECT_EQ(countLines(calls, "SetStreamSource 0 vb"), 3);
  std::vector<std::string> locks, prims;
  for (const std::string& line : calls) {
    if (line.rfind("Lock", 0) == 0) locks.push_back(line.substr(line.find(' ', 5) + 1));
    if (line.rfind("DrawPrimitive", 0) == 0) prims.push_back(line);
  }
  // A quad takes 120 bytes (six vertices of 20) and two triangles. far (3 quads) locks 360 bytes
  // and draws 6, bare (1) 120 and 2, near (2) 240 and 4.
  EXPECT_EQ(locks, (std::vector<std::string>{"0 360 8192", "0 120 8192", "0 240 8192"}));
  EXPECT_EQ(prims,
            (std::vector<std::string>{"DrawPrimitive 4 0 6", "DrawPrimitive 4 0 2", "DrawPrimitive 4 0 4"}));
  EXPECT_TRUE(said.empty());
}

// The full buffer is 3600000 bytes, 30000 quads of 120 bytes. So the first round draws 60000
// triangles and the second draws the one quad left over.
TEST_F(ParticleTest, ASystemBeyondTheBufferIsDrawnWholeInRoundsFarthestFirst) {
  // One quad more than the buffer holds, each at its own depth: quad i at
  // z = -i, so the farthest (most negative) must lead the first round and
  // the nearest, alone, make the second.
  const size_t count = (size_t)ParticleManager::kMaxParticles + 1;
  auto* big = new Explosion(desc((int32_t)count));
  for (size_t i = 0; i < count; ++i)
    for (ParticleVertex& corner : big->quads[i].corners) corner.position.z = -(float)i;
  manager->add(big);
  gpu::clearRecordedCalls(dx->device);
  manager->draw(*dx, Matrix4::identity());
  std::vector<std::string> rounds;
  for (const std::string& line : deviceCalls()) {
    const std::string call = line.substr(0, line.find(' '));
    if (call == "Lock") rounds.push_back("Lock " + line.substr(line.find(' ', 5) + 1));
    if (call == "Unlock" || call == "SetStreamSource" || call == "DrawPrimitive") rounds.push_back(line);
  }
  // Each of the two rounds contributes Lock, Unlock, SetStreamSource and DrawPrimitive, eight
  // entries in all.
  ASSERT_EQ(rounds.size(), 8u);
  EXPECT_EQ(rounds[0], "Lock 0 3600000 8192") << "a full buffer, discarded";
  EXPECT_EQ(rounds[3], "DrawPrimitive 4 0 60000");
  EXPECT_EQ(rounds[4], "Lock 0 120 8192") << "the quad left over, discarded again";
  EXPECT_EQ(rounds[7], "DrawPrimitive 4 0 2");
  EXPECT_EQ(rounds[2], rounds[6]) << "each round binds the buffer before its draw";
  EXPECT_EQ(rounds[2].rfind("SetStreamSource 0 vb", 0), 0u);
  EXPECT_EQ(big->quads.size(), count) << "the system keeps all its particles";
  // The draw sorts the system's own quads in place, so the front now holds the farthest, z =
  // -(count - 1).
  EXPECT_EQ(big->quads.front().corners[0].position.z, -(float)(count - 1)) << "sorted farthest first";
  // What the buffer holds now is the last round: the nearest quad, in the
  // order TL BL TR, BL BR TR.
  void* data = nullptr;
  ASSERT_EQ(manager->vertexBuffer->Lock(0, 6 * ParticleManager::kVertexBytes, &data, D3DLOCK_READONLY), D3D_OK);
  const auto* v = static_cast<const ParticleVertex*>(data);
  // Each quad is written as two triangles from corners 0, 1, 2 and 1, 3, 2: TL BL TR, then BL BR
  // TR.
  const int order[6] = {0, 1, 2, 1, 3, 2};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(v[k].position.z, 0.0f) << "vertex " << k << " is the nearest quad's";
    EXPECT_EQ(v[k].position.x, big->quads.back().corners[order[k]].position.x) << "vertex " << k;
    EXPECT_EQ(v[k].u, big->quads.back().corners[order[k]].u) << "vertex " << k;
  }
  manager->vertexBuffer->Unlock();
  EXPECT_TRUE(said.empty()) << "nothing is left out, so nothing is said";
}

TEST_F(ParticleTest, ASystemTakesAsManyRoundsAsItsQuadsNeedAndNoneWhenTheBufferWillNotLock) {
  // A buffer of two quads: five quads take three rounds of 2, 2 and 1.
  manager->maxParticles = 2;
  manager->add(new Explosion(desc(5)));
  gpu::clearRecordedCalls(dx->device);
  manager->draw(*dx, Matrix4::identity());
  std::vector<std::string> locks, prims;
  for (const std::string& line : deviceCalls()) {
    if (line.rfind("Lock ", 0) == 0) locks.push_back(line.substr(line.find(' ', 5) + 1));
    if (line.rfind("DrawPrimitive", 0) == 0) prims.push_back(line);
  }
  EXPECT_EQ(locks, (std::vector<std::string>{"0 240 8192", "0 240 8192", "0 120 8192"}));
  EXPECT_EQ(prims, (std::vector<std::string>{"DrawPrimitive 4 0 4", "DrawPrimitive 4 0 4", "DrawPrimitive 4 0 2"}));
  // Held locked elsewhere, the buffer refuses the draw's lock: the system is
  // skipped for the frame.
  void* held = nullptr;
  // A length of 0 locks the whole buffer. While this lock is held the draw's own lock fails, and
  // it draws nothing rather than writing.
  ASSERT_EQ(manager->vertexBuffer->Lock(0, 0, &held, 0), D3D_OK);
  gpu::clearRecordedCalls(dx->device);
  manager->draw(*dx, Matrix4::identity());
  EXPECT_EQ(countLines(deviceCalls(), "DrawPrimitive"), 0);
  manager->vertexBuffer->Unlock();
}

// The buffer is created once when the manager is built in SetUp, before any test call clears the
// record. Its size, 3600000 bytes, is 30000 quads of six 20-byte vertices.
TEST_F(ParticleTest, TheBufferIsManagedWriteOnlyAndHoldsThirtyThousandParticles) {
  const std::vector<std::string>& calls = deviceCalls();
  int made = countLines(calls, "CreateVertexBuffer 3600000 8 0 1 ");
  EXPECT_EQ(made, 1);
  ASSERT_NE(manager->vertexBuffer, nullptr);
  D3DVERTEXBUFFER_DESC d{};
  ASSERT_EQ(manager->vertexBuffer->GetDesc(&d), D3D_OK);
  EXPECT_EQ(d.Size, 3600000u);
  EXPECT_EQ(d.Usage, (DWORD)D3DUSAGE_WRITEONLY);
  EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
}

// The ending system's one particle goes on the first update, so it is finished and must not be
// drawn. The lasting system's quad, one quad and two triangles, is drawn once per draw.
TEST_F(ParticleTest, AFinishedSystemIsNeverDrawnAgainAndAPausedOneKeepsItsQuads) {
  auto* ending = new Explosion(desc(1, {0, 0, -10}));
  auto* lasting = new Explosion(desc(1, {0, 0, -20}));
  ending->particles[0].life = 1;
  lasting->particles[0].life = 10;
  manager->add(ending);
  manager->add(lasting);
  manager->update();
  ASSERT_EQ(manager->finished.size(), 1u);
  // No update while paused: the draw uses the quads of the last update,
  // whatever the camera does meanwhile.
  const ParticleQuad before = lasting->quads[0];
  // The view is read only during update, so moving it now leaves the quads as they were built.
  view(0, 3) = 50;
  gpu::clearRecordedCalls(dx->device);
  manager->draw(*dx, Matrix4::identity());
  manager->draw(*dx, Matrix4::identity());
  EXPECT_EQ(countLines(deviceCalls(), "DrawPrimitive 4 0 2"), 2) << "only the lasting system, once per draw";
  EXPECT_EQ(countLines(deviceCalls(), "DrawPrimitive"), 2);
  EXPECT_EQ(lasting->quads[0].corners[0].position.x, before.corners[0].position.x);
}
