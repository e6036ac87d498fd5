#pragma once
// The developer's cheat panel, built only in a build run with the cheat switch (the colony
// resource bar makes the one panel). Three switches that other parts of the game ask about
// (production x5, workers' movement x5, item duping in the stock panel) and four buttons (credits,
// a random ship part, a full repair, PvP with a random ship name). The switches start off at every
// start of the game and are never saved. It is drawn on the settings popup's skeleton.

#include <memory>
#include <string>
#include <vector>

#include "game/ui/Window.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora::spine {
class SpineObject;
}

namespace korvane {

class BottomButton;

class CheatPanel : public kelmora::Object, public Window {
  KEL_CLASS(CheatPanel, "korvane.ui.popup.CheatPanel", kelmora::Object)
 public:
  static constexpr double PRODUCTION_MULTIPLIER = 5;
  static constexpr double MOVEMENT_MULTIPLIER = 5;
  static constexpr int ITEMS_PER_DUPE = 10;
  static constexpr const char* SKELETON = "ui/popups/popup_settings.json";
  // The social and leaderboard attachments of the settings skeleton that the panel blanks.
  static const std::vector<std::string>& BLANKED_ATTACHMENTS();

  CheatPanel();

  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  void hide() override;
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  // Off the popup stack; the switches keep their states.
  void close();

  bool isProductionMultiplierEnabled() const { return _production; }
  double getProductionMultiplier() const { return PRODUCTION_MULTIPLIER; }
  bool isMovementMultiplierEnabled() const { return _movement; }
  double getMovementMultiplier() const { return MOVEMENT_MULTIPLIER; }
  bool isItemDupingEnabled() const { return _itemDuping; }
  // Adds ITEMS_PER_DUPE of the item to the colony and recounts, only while duping is on.
  void tryDupeItem(const std::string& itemType);

  // The switches' press actions with the new state: production and movement rescale what already
  // runs on the map, and tell buffers and workers set up from now on.
  void setProduction(bool on);
  void setMovement(bool on);
  void setItemDuping(bool on) { _itemDuping = on; }

  // The four buttons' actions.
  void addCredits();
  void addSpaceItem();
  void repairShip();
  void enablePvp();

  kelmora::nui::PanelPtr getSettings() const { return _settings; }
  kelmora::nui::PanelPtr getList() const;
  std::shared_ptr<kelmora::spine::SpineObject> skeleton() const;
  const std::vector<std::shared_ptr<BottomButton>>& getButtons() const { return _buttons; }
  // The label a switch shows for a state.
  static const char* label(const std::string& switchId, bool on);

 private:
  void _createLayout();
  void _wire();
  void _setLabel(const std::string& switchId, bool on);

  bool _production = false;
  bool _movement = false;
  bool _itemDuping = false;
  bool _wired = false;
  kelmora::nui::PanelPtr _settings;
  std::vector<std::shared_ptr<BottomButton>> _buttons;
};

}  // namespace korvane
