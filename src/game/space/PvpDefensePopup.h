#pragma once
// The reports of the battles other players fought against the player's ship and station, shown
// one by one when the space map opens: defended or lost, when (the device's local time), against
// whom (name, level, ranking and ship), the scrap the defence earned, and the replay of the fight.
// The space map makes it from the server's battle list, pushes it on the window stack, keeps it
// pending while a replay runs (the popup leaves the stack without being destroyed) and reopens it
// with the "_simple" animations when the map shows again; closing runs the map's close action.
//
// A report carries the attacker's battle record. When that record is missing, does not decode or
// names no attacker, the attacker's player state is fetched from the server instead and the
// report waits with "fetching..." and a spinner; an answer for a report the player has moved on
// from fills nothing. Names come from other players' devices: cut to valid UTF-8 of at most
// PvpBattles::MAX_NAME_BYTES and drawn as plain text; a ship of an unknown type shows no ship.

#include <functional>
#include <memory>
#include <string>

#include "game/ui/Window.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora::spine {
class SpineObject;
}

namespace korvane {

class Ship;

class PvpDefensePopup : public kelmora::Object, public Window {
  KEL_CLASS(PvpDefensePopup, "korvane.game.spacemap.PvpDefensePopup", kelmora::Object)
 public:
  static constexpr const char* BACKGROUND_SKELETON = "ui/multiplayer/attacked_vignette.json";
  static constexpr const char* REPORT_SKELETON = "ui/multiplayer/attacked.json";
  static constexpr const char* SPINNER_SKELETON = "ui/main_screen/spinner.json";
  static constexpr const char* CLOSE_ALL = "close_all_click";
  static constexpr const char* NEXT = "next_click";
  static constexpr const char* REPLAY = "return_click";
  // The tracks of the report's states: its appearance, and whether a replay is offered.
  static constexpr int APPEAR_TRACK = 2;
  static constexpr int REVIEW_TRACK = 3;

  // Asks the server for the player states of these user ids; the answer ({list: [...]}) goes
  // to the callback.
  using FetchPlayerShips = std::function<void(const kelmora::Value& ids, std::function<void(const kelmora::Value&)>)>;
  // Plays a decoded battle record back.
  using StartReplay = std::function<void(const kelmora::Value& record)>;

  // Copies the list, builds the layout and starts the background's "appear"; the first report is
  // prepared when it ends.
  static std::shared_ptr<PvpDefensePopup> create(const kelmora::Value& reports, std::function<void()> closeAction,
                                                 FetchPlayerShips fetch, StartReplay replay);
  ~PvpDefensePopup() override;

  // --- Window ---
  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  void hide() override;
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  std::optional<bool> isShowing() const override;
  void destroy();
  // After a replay: pushed on the window stack again with the "_simple" appearances, the same
  // report on screen.
  void open();

  // --- the buttons, as a tap runs them ---
  void next();
  void closeAll();
  void replay();

  // --- state ---
  std::size_t getTotal() const { return _total; }
  std::size_t getRemaining() const { return _reports.len(); }
  const kelmora::Value& getCurrentReport() const { return _current; }
  bool isCurrentDefended() const { return _defended; }
  bool isReplayOffered() const { return _replayOffered; }
  bool isWaitingForAttacker() const { return _waiting; }
  bool isDestroyed() const { return _destroyed; }
  const std::shared_ptr<Ship>& getShipDisplay() const { return _ship; }
  std::shared_ptr<kelmora::spine::SpineObject> getBackgroundSkeleton() const;
  std::shared_ptr<kelmora::spine::SpineObject> getReportSkeleton() const;
  const kelmora::nui::PanelPtr& getSpinner() const { return _spinner; }

  // "${date} ${time}" of a battle start (seconds since 1970, UTC) on a device `offset` seconds
  // east of UTC: "%m/%d %H:%M:%S".
  static std::string formatDate(double startTs, double offset);

 private:
  void buildLayout();
  void wire();
  void prepareReport();
  void fillFromRecord(const kelmora::Value& record);
  void fillFromState(const kelmora::Value& state);
  void waitForAttacker();
  void onPlayerShips(const kelmora::Value& answer, const kelmora::Value& report);
  void buildShipDisplay(const kelmora::Value& shipRecord);
  void removeShipDisplay();
  void lockSkeletons(bool locked);
  void setText(const std::string& tag, const std::string& text);
  void setText(const std::string& tag, const kelmora::Value& text);
  void removeSpinner(bool destroySpinner);

  kelmora::Value _reports = kelmora::Value::table();
  std::size_t _total = 0;
  kelmora::Value _current;
  kelmora::Value _decoded;
  bool _defended = true;
  bool _replayOffered = false;
  bool _waiting = false;
  kelmora::Value _playerStates = kelmora::Value::table();
  std::function<void()> _closeAction;
  FetchPlayerShips _fetch;
  StartReplay _startReplay;
  std::shared_ptr<Ship> _ship;
  kelmora::Value _shipRecord;
  kelmora::nui::PanelPtr _panel, _background, _stats, _spinner;
  kelmora::platform::gfx::LayerPtr _showLayer;
  bool _destroyed = false;
};

}  // namespace korvane
