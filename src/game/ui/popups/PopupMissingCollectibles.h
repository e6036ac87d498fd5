#pragma once
// The notice that collectibles are missing for a building: the player may construct anyway or go
// to the crates, which ends a placement under way and rolls the shop out on its crates tab. Until its own layout arrives it is a message
// popup with those two buttons.

#include <functional>
#include <memory>
#include <string>

#include "kelmora/foundation/localization/Localization.h"
#include "game/ui/popups/Popup.h"

namespace korvane {

class PopupMissingCollectibles : public Popup {
  KEL_CLASS(PopupMissingCollectibles, "korvane.ui.popups.Popup", Popup)
 public:
  PopupMissingCollectibles(std::string itemType, const std::string& itemName, const std::string& buildingName,
                           std::function<void()> construct, std::function<void()> cancel)
      : Popup(kelmora::_T("POPUP_MISSING_COLLECTIBLES_TITLE", "Missing collectibles"),
              std::make_shared<kelmora::LocalizedString>(text(itemName, buildingName), ""),
              {{"construct_click", Style::GREEN, kelmora::_T("CONSTRUCT_ANYWAY", "Construct anyway"), {}},
               {"crates_click", Style::SAND, kelmora::_T("CRATES", "Crates"), {}}}),
        _itemType(std::move(itemType)) {
    // Cancelling closes first, then tells the caller.
    setOnCancelCallback([this, cancel] {
      close();
      if (cancel) cancel();
    });
    // The buttons close without the cancel callback. They live in the popup, so they may name it.
    _buttons[0].callback = [this, construct] {
      if (construct) construct();
      close();
      return true;
    };
    _buttons[1].callback = [this] {
      close();
      abortPlacement();
      return true;
    };
  }
  const std::string& getItemType() const { return _itemType; }

 private:
  static void abortPlacement();
  static std::string text(const std::string& item, const std::string& building) {
    std::string first = kelmora::_T("POPUP_MISSING_COLLECTIBLES_1",
                                    "You're missing <c:954219>${collectible}</c> to build <c:954219>${building}</c>")
                            ->get();
    auto put = [&first](const std::string& key, const std::string& value) {
      auto at = first.find(key);
      if (at != std::string::npos) first.replace(at, key.size(), value);
    };
    put("${collectible}", item);
    put("${building}", building);
    return first + "\n" +
           kelmora::_T("POPUP_MISSING_COLLECTIBLES_2", "You can find them in expeditions, resource crates and in space.")->get();
  }
  std::string _itemType;
};

}  // namespace korvane
