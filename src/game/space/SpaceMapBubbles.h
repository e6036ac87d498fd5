#pragma once
// The space map's three map-bubble buttons: return home, manage the ship, manage the station.
// Each is a map bubble (BubbleBase) of its kind id with its look from `config.space_map.spines`
// under that id, its label in one text slot, drawn at its priority (the bubble offset added), and
// placed every frame at its position key of `config.space_map` by the bubble rule, at full
// opacity at every zoom. The scene places none of them today; a tap runs onTouch.
//
//   auto home = ReturnHomeButton::create(spaceMap->getObjectLayer());

#include <memory>

#include "game/colony/bubbles/BubbleBase.h"
#include "game/space/SpaceMapObjectSelector.h"

namespace korvane {

class SpaceMapBubble : public BubbleBase, public SpaceMapTappable {
  KEL_CLASS(SpaceMapBubble, "korvane.game.spacemap.SpaceMapBubble", BubbleBase)
 public:
  // What one kind of button is.
  struct Looks {
    const char* id;           // kind id and key of its look under space_map.spines
    const char* textSlot;     // the slot of its label
    const char* textKey;      // the label's text key and English default
    const char* textDefault;
    double priority;          // before the bubble offset
    const char* positionKey;  // key of space_map holding its place
    double defaultX, defaultY;
  };

  SpaceMapBubble(kelmora::platform::gfx::LayerPtr layer, const Looks& looks) : BubbleBase(std::move(layer)), _looks(looks) {}
  // Builds the look, writes the label, takes the priority and joins the bubble loop.
  void build();
  // Places the button at its position key every frame.
  void update(double delta) override;
  const Looks& getLooks() const { return _looks; }
  // The configured place (the default when the key is missing or no pair of numbers).
  kelmora::MapPair getPosition() const;

 private:
  const Looks& _looks;
};

// A button class of that name and class-name string whose looks are LOOKS and whose tap is onTouch.
template <typename Self>
class SpaceMapBubbleOf : public SpaceMapBubble {
 public:
  static std::shared_ptr<Self> create(kelmora::platform::gfx::LayerPtr layer) {
    auto bubble = std::make_shared<Self>(std::move(layer));
    bubble->build();
    return bubble;
  }
  explicit SpaceMapBubbleOf(kelmora::platform::gfx::LayerPtr layer) : SpaceMapBubble(std::move(layer), Self::LOOKS) {}
};

// Closes the space map, as the space-map HUD's home button does.
class ReturnHomeButton : public SpaceMapBubbleOf<ReturnHomeButton> {
  KEL_CLASS(ReturnHomeButton, "korvane.game.spacemap.ReturnHomeButton", SpaceMapBubble)
 public:
  static const Looks LOOKS;
  using SpaceMapBubbleOf::SpaceMapBubbleOf;
  void onTouch() override;
};

// Opens the ship designer on the main ship.
class ManageShipButton : public SpaceMapBubbleOf<ManageShipButton> {
  KEL_CLASS(ManageShipButton, "korvane.game.spacemap.ManageShipButton", SpaceMapBubble)
 public:
  static const Looks LOOKS;
  using SpaceMapBubbleOf::SpaceMapBubbleOf;
  void onTouch() override;
};

// Does nothing on a tap.
class ManageSpaceStationButton : public SpaceMapBubbleOf<ManageSpaceStationButton> {
  KEL_CLASS(ManageSpaceStationButton, "korvane.game.spacemap.ManageSpaceStationButton", SpaceMapBubble)
 public:
  static const Looks LOOKS;
  using SpaceMapBubbleOf::SpaceMapBubbleOf;
  void onTouch() override {}
};

}  // namespace korvane
