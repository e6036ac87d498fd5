#pragma once
// The space map's HUD. Its bottom panel ("space_hud") shows the player's ship and space station,
// the ship's health gauge and the buttons Home, Manage Spacecraft and Manage Space Station; its top
// bar ("top_space_hud") shows fusion cells, space food, scrap, credits and the campaign stars;
// a button in the top right corner opens the PvP leaderboards. The space map makes one with
// itself and keeps it for the whole game: the panel tree is built on the first show; the ship
// and station pictures are built at every show and destroyed at every hide. While shown it
// follows the resource events and refreshes the health gauge from the game's UI loop.

#include <functional>
#include <memory>
#include <string>

#include "game/core/Updatable.h"
#include "game/ui/hud/ButtonStates.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/touches/Touch.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"

namespace kelmora::spine {
class SpineObject;
}

namespace korvane {

class Ship;
class Station;
class LeaderboardsPopup;

class SpaceHud : public kelmora::Object, public kelmora::EventHandler, public Updatable, public ButtonStates {
  KEL_CLASS(SpaceHud, "korvane.ui.hud.SpaceHud", kelmora::Object)
 public:
  // The events that refresh the top bar.
  static const std::vector<std::string>& EVENTS_TO_HANDLE();
  static constexpr int HEALTH_TRACK = 5;
  static constexpr int HOME_TRACK = 2, SPACECRAFT_TRACK = 3, SPACESTATION_TRACK = 4;
  static constexpr double BOTTOM_HEIGHT = 500;
  static constexpr double LEADERBOARDS_SIZE = 170;
  static constexpr int THRUSTER_SPEED = 50;
  // The station picture: smaller than the ship, and set off in its slot (UI units).
  static constexpr double STATION_SCALE_DIVISOR = 1.4;
  static constexpr double STATION_X = -10, STATION_Y = -240;
  // The pictures' draw priority above their slots.
  static constexpr double CRAFT_PRIORITY = 1;

  SpaceHud();
  ~SpaceHud() override;

  // Shows the HUD, building it on the first call; with push it goes on the bottom-HUD stack.
  void show(bool push = true);
  // Hides it (with pop off the bottom-HUD stack) and removes the ship and station pictures.
  void hide(bool pop = true);
  bool isShowing() const { return _showing; }
  bool isBuilt() const { return static_cast<bool>(_hud); }
  // The health gauge, from the game's UI loop.
  void update(double deltaTime) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  bool handleTouch(const kelmora::TouchPtr& touch);
  void updateTopHud();
  void warpOutShip();

  // Each does nothing before the HUD is built; isButtonShown/isButtonHidden tell the last one.
  void showHomeButton();
  void hideHomeButton();
  void showSpacecraftButton();
  void hideSpacecraftButton();
  void showSpacestationButton();
  void hideSpacestationButton();
  void showLeaderboardsButton();
  void hideLeaderboardsButton();

  // The saved UI state's flags, applied when the HUD is built (the game root's refresh).
  void setUIStateRefresher(std::function<void()> refresher) { _refreshUIState = std::move(refresher); }

  // --- state ---
  const kelmora::nui::PanelPtr& getRoot() const { return _hud; }
  const kelmora::nui::PanelPtr& getBottomPanel() const { return _bottom; }
  const kelmora::nui::PanelPtr& getTopPanel() const { return _top; }
  const kelmora::nui::PanelPtr& getLeaderboardsPanel() const { return _leaderboards; }
  std::shared_ptr<kelmora::spine::SpineObject> getSpaceHudSkeleton() const;
  std::shared_ptr<kelmora::spine::SpineObject> getTopSkeleton() const;
  std::shared_ptr<kelmora::spine::SpineObject> getLeaderboardsSkeleton() const;
  const std::shared_ptr<Ship>& getShip() const { return _ship; }
  const std::shared_ptr<Station>& getSpaceStation() const { return _spaceStation; }
  const kelmora::platform::gfx::LayerPtr& getLayer() const { return _layer; }
  // The last leaderboards popup the button opened.
  const std::shared_ptr<LeaderboardsPopup>& getLeaderboardsPopup() const { return _leaderboardsPopup; }
  // The top bar's texts by tag, as last refreshed (empty before the HUD is built).
  const kelmora::Value& getTopTexts() const { return _topTexts; }
  // The stars text: collected "/" total.
  static std::string starsText();

  // The touches of the panels' regions (what a tap on them runs).
  void onHome();
  void onStation();
  void onSpacecraft();
  void onCredits();
  void onLeaderboards();

 private:
  void ensureLayer();
  void build();
  void bind();
  void buildShip();
  void buildStation();
  void destroyPictures();
  void hang(Ship& craft, const char* slot, double scale, double x, double y);
  void updateHealth();
  void play(const kelmora::nui::PanelPtr& panel, const char* animation, bool loop, int track);

  kelmora::platform::gfx::LayerPtr _layer;
  kelmora::nui::PanelPtr _hud;
  kelmora::nui::PanelPtr _bottom;
  kelmora::nui::PanelPtr _top;
  kelmora::nui::PanelPtr _leaderboards;
  std::shared_ptr<Ship> _ship;
  std::shared_ptr<Station> _spaceStation;
  std::shared_ptr<LeaderboardsPopup> _leaderboardsPopup;
  std::function<void()> _refreshUIState;
  kelmora::Value _topTexts = kelmora::Value::table();
  bool _showing = false;
  bool _pushed = false;
  bool _registered = false;
  bool _inUiLoop = false;
};

}  // namespace korvane
