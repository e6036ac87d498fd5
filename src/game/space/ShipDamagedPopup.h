#pragma once
// The warning before a space battle launched with a badly damaged ship: it offers an instant
// repair for credits and then the launch, the launch without repair (not for a wrecked ship) and
// closing without launching. It takes itself off the popup stack when it closes.
//
//   if (ShipDamagedPopup::isShipDamaged()) ShipDamagedPopup::open([] { /* launch */ });
//
// While it shows it rewrites the repair cost every second: the ship repairs itself over time.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "game/core/Updatable.h"
#include "game/ui/popups/Popup.h"

namespace korvane {

class ShipInfoHolder;

class ShipDamagedPopup : public Popup, public Updatable {
  KEL_CLASS(ShipDamagedPopup, "korvane.ui.ShipDamagedPopups.ShipDamagedPopup", Popup)
 public:
  static constexpr const char* SKELETON = "ui/popups/ship_is_damaged.json";
  static constexpr const char* FIX = "fix_click";
  static constexpr const char* LAUNCH = "launch_click";
  static constexpr const char* CLOSE = "close_click";

  // Whether the player ship's health is at most `low_ship_health_percentage` (0.6): the callers
  // open the warning instead of launching.
  static bool isShipDamaged();
  // Builds the warning for the launch action and shows it on the popup stack.
  static std::shared_ptr<ShipDamagedPopup> open(std::function<void()> launch);

  ShipDamagedPopup() : Popup(OwnLayout{}) {}
  ~ShipDamagedPopup() override;
  // Takes the player's ship, decides damaged or wrecked and writes the texts and the cost once.
  void initialize(std::function<void()> callback);
  void show(const kelmora::platform::gfx::LayerPtr& layer = nullptr, const kelmora::Value& args = {}) override;
  void hide() override;
  void update(double deltaTime) override;

  // The buttons, as a tap runs them. Fix: repair when the credits cover it, launch and close;
  // otherwise the not-enough dialog opens above the warning. Launch: launch and close unless
  // wrecked. Close: close without launching.
  void fix();
  void launch();
  void dismiss();

  bool isWrecked() const { return _wrecked; }
  // The text written into a tag of the skeleton; empty when none.
  std::string getText(const std::string& tag) const;

 protected:
  void _createLayout() override;
  void _wire() override;

 private:
  void setText(const std::string& tag, const std::string& text);
  void finish(bool runLaunch);

  bool _wrecked = false;
  std::shared_ptr<ShipInfoHolder> _ship;
  std::function<void()> _callback;
  std::map<std::string, std::string> _texts;
  bool _inUiLoop = false;
};

}  // namespace korvane
