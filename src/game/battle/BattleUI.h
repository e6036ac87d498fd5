#pragma once
// The ground battle's HUD: a bottom-HUD panel with the battle's progress (warriors, aliens left,
// the hive's health) and a surrender button that asks before it retreats. While a battle runs the
// map controller gives it every map touch, and it takes none, so the map does nothing during a
// battle (the touches offered are recorded for the routing tests). At the end it shows the battle
// result window.
//
// Declared with the map controller that owns it; built by the battle library, which sees the HUD.

#include <memory>
#include <string>

#include "game/core/CallLog.h"
#include "kelmora/foundation/touches/Touch.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora::nui {
class Panel;
}

namespace korvane {

class AlienHive;
class HudController;

class BattleUI : public kelmora::Object, public CallLog {
  KEL_CLASS(BattleUI, "korvane.game.map.roads.BattleUI", kelmora::Object)
 public:
  static constexpr const char* SKELETON = "ui/main_screen/battle_mode_ui.json";

  // Remembers the hive, shows the HUD and fills in its numbers.
  void start(const std::shared_ptr<AlienHive>& hive);
  // Forgets the hive, hides the HUD and shows the result window of the outcome.
  void finish(bool victory);
  // Builds the view on first use and pushes it on the bottom-HUD stack.
  void show();
  // Pops the bottom-HUD stack.
  void hide();
  bool isInBattle() const { return _inBattle; }
  // Refreshes the numbers in a battle; outside one only hides them.
  void update();
  // The map takes no touch during a battle.
  bool handleTouch(const std::shared_ptr<kelmora::Touch>&) {
    record("handleTouch");
    return false;
  }
  // The surrender button: a message popup whose "Yes" retreats.
  void surrender();

  const std::shared_ptr<kelmora::nui::Panel>& getView() const { return _view; }
  // The texts last written into the view's tags.
  std::string getText(const std::string& tag) const { return _texts[tag].asString(""); }
  const std::shared_ptr<kelmora::Object>& getRetreatPopup() const { return _retreatPopup; }
  // The result window of the last battle, while it is still around.
  std::shared_ptr<kelmora::Object> getResultPopup() const { return _resultPopup.lock(); }
  bool isShown() const { return _shown; }

 private:
  void setText(const std::string& tag, const kelmora::Value& text);
  // The battle result window of the outcome.
  void showResult(bool victory);

  std::shared_ptr<kelmora::nui::Panel> _view;
  std::shared_ptr<kelmora::nui::Panel> _stats;
  std::weak_ptr<HudController> _hud;
  bool _inBattle = false;
  bool _shown = false;
  std::weak_ptr<AlienHive> _hive;
  kelmora::Value _texts = kelmora::Value::table();
  std::shared_ptr<kelmora::Object> _retreatPopup;
  std::weak_ptr<kelmora::Object> _resultPopup;
};

}  // namespace korvane
