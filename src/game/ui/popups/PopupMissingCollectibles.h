#pragma once
// The notice that collectibles are missing for a building: the collectible's picture, what is
// missing for what, and three choices. Construct anyway runs the opener's construct action, then
// hides; Crates hides, ends a placement under way and rolls the shop out on its crates tab, with
// neither action of the opener; cancel hides, then runs the cancel action. The opener makes it a
// popup of the popup stack and shows it, as with the shared popup.

#include <functional>
#include <memory>
#include <string>

#include "game/ui/popups/Popup.h"
#include "kelmora/foundation/localization/Localization.h"

namespace korvane {

class PopupMissingCollectibles : public Popup {
  // A logger's name, kept as the class string: the type is not looked up by it.
  KEL_CLASS(PopupMissingCollectibles, "korvane.ui.popups.Popup", Popup)
 public:
  static constexpr const char* SKELETON = "ui/popups/popup_missing_collectibles.json";
  static constexpr const char* CONSTRUCT = "construct_click";
  static constexpr const char* CRATES = "crates_click";
  static constexpr const char* CANCEL = "cancel_click";

  PopupMissingCollectibles(std::string itemType, const std::string& itemName, const std::string& buildingName,
                           std::function<void()> construct, std::function<void()> cancel);
  const std::string& getItemType() const { return _itemType; }
  void update(double) override {}

 protected:
  void _createLayout() override;
  void _wire() override;

 private:
  static void abortPlacement();
  std::string _itemType;
  std::string _missingText;
};

}  // namespace korvane
