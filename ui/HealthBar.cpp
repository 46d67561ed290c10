/*
 * Draws the player's health bar. The first call loads the three textures and prepares one sprite
 * request. Each call then finds player 1's Data, takes the maximum from the first health above 0,
 * and files four sprites by changing that one request between submissions.
 */
#include "ui/HealthBar.h"

#include <string>

#include "objects/DataComponent.h"
#include "objects/Factory.h"
#include "objects/Object.h"
#include "script/ScriptGlobal.h"
#include "ui/UIOverlay.h"

namespace Thornwick {

namespace {

constexpr const char* kBarTextures[3] = {"./assets/texture/ui/hud_playerbar_0.png",
                                         "./assets/texture/ui/hud_playerbar_1.png",
                                         "./assets/texture/ui/hud_playerbar_2.png"};

// Null when the script global, the factory, the player object or its Data is missing, and then
// draw files nothing that frame.
Data* playerData() {
  const ScriptGlobal* global = ScriptGlobal::getInstance();
  const Factory* factory = Factory::instance;
  if (!global || !factory) return nullptr;
  const Object* player = factory->getObjectByID(global->player1Id);
  return player ? player->getComponent<Data>() : nullptr;
}

}  // namespace

float HealthBar::fillX(int32_t health) const {
  // Until a maximum is taken the share is 0, so there is no division by zero. For example, 50 of
  // 100 health gives 0.135 - 0.5 × 0.28 = -0.005, and full health gives kBaseX.
  const float share = maxTaken ? float(health) / float(maxHealth) : 0.0f;
  return kBaseX - (1.0f - share) * 100.0f * 0.0028f;
}

void HealthBar::draw() {
  if (!made) {
    for (int i = 0; i < 3; ++i) bars[i] = loadUITexture(kBarTextures[i]);
    request = OverlaySprite{};
    request.alpha = 1.0f;
    request.width = kWidth;
    request.height = kHeight;
    made = true;
  }
  const Data* data = playerData();
  if (!data) return;
  const int32_t health = data->gets32("health");
  if (!maxTaken && health > 0) {
    maxHealth = health;
    maxTaken = true;
  }
  request.y = kBaseY;
  request.texture = bars[0];
  request.x = kBaseX;
  submitSprite(request);
  request.texture = bars[1];
  request.x = fillX(health);
  submitSprite(request);
  request.texture = bars[2];
  request.x = kBaseX;
  submitSprite(request);
  submitSprite(request);
}

HealthBar& healthBar() {
  static HealthBar bar;
  return bar;
}

void drawHealthBar() { healthBar().draw(); }

}  // namespace Thornwick
