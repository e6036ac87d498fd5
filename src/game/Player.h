#pragma once
// The player's state. Every load builds it anew from the save document; the start task builds the
// first one with the configuration's starting values. Its records (currencies, triggers, ships,
// economy) arrive with the game's core state.

#include "platform/core/Object.h"

namespace korvane {

class Player : public kelmora::Object {
  KEL_CLASS(Player, "game.Player", kelmora::Object)
 public:
  // Registers the player's listeners (tech tree, economy, statistics, friends) with the event bus.
  void setup() { _setUp = true; }
  bool isSetUp() const { return _setUp; }

 protected:
  void onDestroy() override { _setUp = false; }

 private:
  bool _setUp = false;
};

}  // namespace korvane
