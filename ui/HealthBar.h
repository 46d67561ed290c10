#pragma once
// The HUD: the player's health bar in the top-left corner, three textures
// drawn over each other (background, fill, frame). The fill slides left as
// the player's Data s32 "health" drops from the first value seen in the run,
// 0.28 of the screen's width from full to empty. The factory draws it once
// a frame while the game is not paused.
//
// What it keeps true:
// - Nothing is drawn in a frame without a player: no player-1 id in "g", no
//   live object of that id, or no Data on it.
// - The maximum is the first health above 0 seen in the run and is never
//   reset (not on a level change, not for a new player). Until one is seen
//   the fill is drawn empty: a player whose health is still unset (it reads
//   0) must not make the maximum 0 and the fill's place a division by zero.
// - Four sprites a frame, in this order: background, fill, frame, and the
//   frame once more (its translucent edge blends twice).
#include <cstdint>

#include "graphics/OverlayRenderer.h"

namespace Thornwick {

class HealthBar {
 public:
  static constexpr float kBaseX = 0.135f, kBaseY = 0.035f;
  static constexpr float kWidth = 0.3f, kHeight = 0.085f;

  // Files the bar for the next 2D pass; the first call loads the textures.
  void draw();
  // Where the fill's centre goes for that health.
  float fillX(int32_t health) const;

  bool made = false;
  DX9Texture* bars[3] = {};  // background, fill, frame (the cache's)
  OverlaySprite request;
  bool maxTaken = false;
  int32_t maxHealth = 0;
};

// The game's one bar (made on first use, kept for the whole run).
HealthBar& healthBar();
void drawHealthBar();

}  // namespace Thornwick
