#pragma once
// The settings popup: the music, sound and vibration switches, the social networks' buttons, the
// links to the game's social pages and legal texts, and the colony code. Two touches on its hidden
// region within one showing push a new redeem popup. Built once by the settings button and kept
// for the whole game, registered for the social logins and logouts.
//
// Links open only on a phone with the browser bridge that says it can open them; the Google
// button is blank where the Google Play bridge is missing.

#include <memory>
#include <string>

#include "kelmora/foundation/events/Events.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Object.h"
#include "game/ui/Window.h"

namespace korvane {

class SettingsPopup : public kelmora::Object, public Window, public kelmora::EventHandler {
  KEL_CLASS(SettingsPopup, "korvane.ui.popup.SettingsPopup", kelmora::Object)
 public:
  static constexpr int CLICK_COUNT = 2;
  static constexpr const char* SKELETON = "ui/popups/popup_settings.json";

  static std::shared_ptr<SettingsPopup> create();
  SettingsPopup() = default;
  ~SettingsPopup() override;

  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  void hide() override;
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  std::optional<bool> isShowing() const override { return _showing; }
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

  // The touch regions' actions.
  void onRegion(const std::string& region);
  int getHiddenEntryCount() const { return _hiddenCount; }
  const kelmora::nui::PanelPtr& getView() const { return _view; }

 private:
  void _createLayout();
  void _createSwitches();
  void _setFacebookLabel();
  void _removeFromStack();
  static void _openAddress(const kelmora::Value& address);
  static void _openSocialPage(const std::string& app, const std::string& web);

  int _hiddenCount = 0;
  bool _showing = false;
};

}  // namespace korvane
