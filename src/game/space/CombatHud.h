#pragma once
// The overlay of every space battle: the battle's title and clock, the campaign mission's stars
// or the PvP opponent's name, level and rank, the pause button, the tutorial battle's
// "Autocomplete" button and, in a replay, the replay controls. Its one "HUD" layer also carries
// the ships' status bars and the battle's pointers to ships off screen. One for the game: the UI
// root makes it through SpaceScreens and stores it in the world; the panel tree is built on the
// first show and kept for every later battle.

#include <memory>
#include <string>
#include <vector>

#include "game/core/OverlayScreen.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class CombatController;

class CombatHud : public kelmora::Object, public OverlayScreen, public kelmora::EventHandler {
  KEL_CLASS(CombatHud, "korvane.ui.hud.CombatHud", kelmora::Object)
 public:
  static constexpr const char* TRIGGER_FIRST_FIGHT = "first_space_fight";
  CombatHud();
  ~CombatHud() override;
  // The battle the buttons act on; without one they do nothing.
  void setCombat(std::weak_ptr<CombatController> combat) { _combat = std::move(combat); }

  void show();
  void hide();
  bool isShowing() const { return _showing; }
  void setTitle(const kelmora::Value& text);
  void setTime(const kelmora::Value& text);
  // The opponent of a PvP battle: the defender in an attack; in a replay (the record has
  // `replay`) the attacker, and the replay controls replace the pause button.
  void setPvp(const kelmora::Value& record);
  void updateStars();
  int getNumStars() const { return _numStars; }
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

  std::vector<kelmora::platform::gfx::LayerPtr> getLayers() const override { return {_layer}; }
  bool handleTouch(const kelmora::TouchPtr& touch) override;

  const kelmora::nui::PanelPtr& getPanel() const { return _panel; }
  const kelmora::nui::PanelPtr& getPause() const { return _pause; }
  const kelmora::nui::PanelPtr& getReplayControls() const { return _replayControls; }
  const kelmora::nui::PanelPtr& getTopHud() const { return _topHud; }
  kelmora::nui::PanelPtr getSkipButton() const;
  // Another player's text as the text box shows it: never read as markup.
  static std::string plainText(const std::string& text);

 private:
  void build();
  void wire();
  void addSkipButton();
  void onSkip();
  void setText(const char* tag, const kelmora::Value& text);
  std::shared_ptr<CombatController> combat() const { return _combat.lock(); }

  kelmora::platform::gfx::LayerPtr _layer;
  kelmora::nui::PanelPtr _panel;
  kelmora::nui::PanelPtr _pause;
  kelmora::nui::PanelPtr _topHud;
  kelmora::nui::PanelPtr _replayControls;
  kelmora::nui::PanelPtr _skipContainer;
  std::weak_ptr<CombatController> _combat;
  int _numStars = 0;
  bool _showing = false;
  bool _registered = false;
};

}  // namespace korvane
