// The HUD health bar: the sprites it files for a table of health values,
// the maximum it keeps, nothing without a player, and the factory drawing it
// only while the game is not paused.
#include <optional>

#include "MenuFixture.h"
#include "objects/DataComponent.h"
#include "objects/Factory.h"
#include "objects/Object.h"
#include "script/ScriptGlobal.h"
#include "ui/HealthBar.h"

using namespace Thornwick;
using namespace Thornwick::testing;

namespace {

class HealthBarTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    // A Data node reads no values: scripts set the player's health.
    write("assets/objects/hero.gof", "hero\r\n{\r\n  Data\r\n  {\r\n  }\r\n}\r\n");
    write("assets/objects/ghost.gof", "ghost\r\n{\r\n  Transform\r\n  {\r\n  }\r\n}\r\n");
    Factory prototype;
    factory = std::make_unique<Factory>(prototype);
    factory->init();
  }
  void TearDown() override {
    ScriptGlobal::getInstance()->player1Id = -1;
    factory->shutdown();
    factory.reset();
    MenuFixture::TearDown();
  }

  Object* player(const std::string& archetype) {
    Object* object = factory->createFromArchetype(archetype);
    EXPECT_NE(object, nullptr) << archetype;
    ScriptGlobal::getInstance()->player1Id = object ? object->id : -1;
    return object;
  }

  std::unique_ptr<Factory> factory;
};

// Where the fill goes for a health against a maximum.
float fillAt(float health, float maximum) { return 0.135f - (1.0f - health / maximum) * 100.0f * 0.0028f; }

TEST_F(HealthBarTest, TheFillSlidesLeftFromTheFirstHealthSeen) {
  struct Case {
    std::vector<int> health;      // one value a frame
    std::vector<float> fill;      // the fill's x in each frame
    std::optional<int> maximum;   // kept at the end
  };
  const Case cases[] = {
      {{100, 100}, {0.135f, 0.135f}, 100},
      {{100, 50, 0}, {0.135f, fillAt(50, 100), -0.145f}, 100},
      // Above the first value the fill moves right.
      {{100, 150}, {0.135f, fillAt(150, 100)}, 100},
      // A health still unset reads 0: the bar is empty and the maximum waits.
      {{0, 0, 80, 40}, {-0.145f, -0.145f, 0.135f, fillAt(40, 80)}, 80},
      {{-5, 30}, {-0.145f, 0.135f}, 30},
  };
  Data* data = player("hero")->getComponent<Data>();
  ASSERT_NE(data, nullptr);
  for (const Case& c : cases) {
    HealthBar bar;
    for (size_t frame = 0; frame < c.health.size(); ++frame) {
      data->sets32("health", c.health[frame]);
      bar.draw();
      ASSERT_EQ(sprites().size(), 4u) << "health " << c.health[frame];
      EXPECT_FLOAT_EQ(sprites()[1].x, c.fill[frame]) << "health " << c.health[frame];
      clearSprites();
    }
    EXPECT_EQ(bar.maxTaken, c.maximum.has_value());
    EXPECT_EQ(bar.maxHealth, c.maximum.value_or(0));
  }
}

TEST_F(HealthBarTest, FourSpritesBackgroundFillFrameAndTheFrameAgain) {
  player("hero")->getComponent<Data>()->sets32("health", 7);
  HealthBar bar;
  bar.draw();
  ASSERT_EQ(sprites().size(), 4u);
  const char* textures[] = {"hud_playerbar_0.png", "hud_playerbar_1.png", "hud_playerbar_2.png",
                            "hud_playerbar_2.png"};
  for (int i = 0; i < 4; ++i) {
    const OverlaySprite& s = sprites()[i];
    EXPECT_EQ(textureOf(s), textures[i]);
    EXPECT_EQ(s.texture->name, std::string("./assets/texture/ui/") + textures[i]);
    EXPECT_EQ(std::vector<float>({s.x, s.y, s.width, s.height, s.alpha}),
              std::vector<float>({0.135f, 0.035f, 0.3f, 0.085f, 1.0f}));
    EXPECT_EQ(s.name, "");
    EXPECT_EQ(s.normalTexture, nullptr);
    EXPECT_EQ(s.highlightTexture, nullptr);
    EXPECT_EQ(s.extra, 0);
  }
  EXPECT_EQ(bar.maxHealth, 7);
}

TEST_F(HealthBarTest, WithoutAPlayerNothingIsDrawnAndNoMaximumTaken) {
  HealthBar bar;
  bar.draw();  // no player id
  ScriptGlobal::getInstance()->player1Id = 999;
  bar.draw();  // no such object
  player("ghost");
  bar.draw();  // no Data
  EXPECT_TRUE(sprites().empty());
  EXPECT_FALSE(bar.maxTaken);
  // The textures were loaded all the same, once.
  EXPECT_TRUE(bar.made);
  ASSERT_NE(bar.bars[2], nullptr);
  EXPECT_EQ(bar.bars[2]->name, "./assets/texture/ui/hud_playerbar_2.png");
}

TEST_F(HealthBarTest, TheFactoryDrawsTheGamesBarOnlyWhileNotPaused) {
  installUserInterface();
  player("hero")->getComponent<Data>()->sets32("health", 7);
  Core::instance().gamePaused = true;
  factory->update();
  EXPECT_TRUE(sprites().empty());
  Core::instance().gamePaused = false;
  factory->update();
  EXPECT_EQ(sprites().size(), 4u);
}

}  // namespace
