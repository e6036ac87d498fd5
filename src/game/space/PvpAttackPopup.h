#pragma once
// The start of an attack on another player from the space map: the opponent tooltip (name,
// rating points and scrap a win would bring, the fusion-cell cost, the attack button), the
// fusion-cell check with its refill offer, the damaged-ship warning, the server request with its
// spinner and the handling of the answer, refusals included. The space map's selector makes the
// one instance at start-up; it lives as long as the game. The opponent selection it acts on is the
// space map's (EnemyController); the tooltip hangs on the selected marker's root prop, so it
// follows the marker, and shows exactly while an opponent is selected.
//
// Answers name no opponent: the server answers requests in their order, so every answer belongs
// to the oldest request still waiting. An accepted answer starts a battle only when its request is
// the latest one and its opponent is still the selected one; a late answer for an earlier request
// (the spinner timed out and the player picked another opponent) starts nothing.

#include <deque>
#include <functional>
#include <memory>
#include <string>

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

class Enemy;
class EnemyController;
class Popup;
class SpinnerNotification;

class PvpAttackPopup : public kelmora::Object, public kelmora::EventHandler {
  KEL_CLASS(PvpAttackPopup, "korvane.game.space.PvpAttackPopup", kelmora::Object)
 public:
  static constexpr const char* BATTLE_STARTED_EVENT = "battleStarted";
  static constexpr const char* REFILL_PURCHASE_ID = "fusion_cell_refill";
  static constexpr const char* SKELETON = "ui/multiplayer/enemy_info.json";
  static constexpr const char* ATTACK = "attack_click";
  // The message the attack left open: none, the refill offer, the shortage message, or a refusal.
  enum class Message { None, RefillOffer, Shortage, Refusal };

  // The damaged-ship warning, until the campaign screens bring theirs: given the attack to run
  // after a repair or a launch anyway. Empty: the warning is not there and the attack waits.
  using DamagedShipWarning = std::function<void(std::function<void()> launch)>;
  static DamagedShipWarning& damagedShipWarning();

  static std::shared_ptr<PvpAttackPopup> create();
  ~PvpAttackPopup() override;

  // The selection change of a tap (the selector's): a different ready opponent becomes the
  // selected one and gets the tooltip on `layer`; the selected one, or none, clears the selection
  // and hides the tooltip. The touch goes to the tooltip either way.
  void updateEnemySelection(EnemyController& enemies, const std::shared_ptr<Enemy>& enemy, const kelmora::TouchPtr& touch,
                            const kelmora::platform::gfx::LayerPtr& layer);
  // The attack button on the selected opponent (see above); nothing without a selection.
  void attack();
  // The refill offer's buttons: "YES" pays the credits for the cells and attacks again.
  void acceptRefill();
  void closeMessage();
  // "battleStarted" with the server's answer.
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  // The tooltip's answer when it takes the touch; otherwise true while the refill offer or the
  // shortage message is open (every touch on the map is taken then).
  bool handleTouch(const kelmora::TouchPtr& touch);
  bool hasCurrentPopup() const { return _message == Message::RefillOffer || _message == Message::Shortage; }

  // --- state ---
  Message getMessage() const { return _message; }
  // The text key and the filled values of the open message.
  const std::string& getMessageText() const { return _messageText; }
  const kelmora::Value& getMessageValues() const { return _messageValues; }
  // The requests waiting for their answers, oldest first (opponent user ids).
  const std::deque<std::string>& getPendingRequests() const { return _pending; }
  // The refusal text key of a server reason.
  static std::string refusalText(const kelmora::Value& reason);
  // The shown tooltip, its skeleton, the open message popup, the request's spinner (all null
  // before their first use).
  const kelmora::nui::PanelPtr& getTooltip() const { return _tooltip; }
  std::shared_ptr<kelmora::spine::SpineObject> getTooltipSkeleton() const;
  bool isTooltipShowing() const;
  const std::shared_ptr<Popup>& getMessagePopup() const { return _popup; }
  const std::shared_ptr<SpinnerNotification>& getSpinner() const { return _spinner; }

 private:
  std::shared_ptr<Enemy> selected() const;
  void requestAttack(const std::shared_ptr<Enemy>& enemy);
  void onAnswer(const kelmora::Value& answer);
  void open(Message message, std::string text, kelmora::Value values = kelmora::Value::table());
  void createTooltip();
  void fillTooltip(const kelmora::Value& record);
  void hideTooltip();

  kelmora::nui::PanelPtr _tooltip;
  kelmora::platform::gfx::LayerPtr _tooltipLayer;
  std::shared_ptr<Popup> _popup;
  std::shared_ptr<SpinnerNotification> _spinner;

  std::deque<std::string> _pending;
  Message _message = Message::None;
  std::string _messageText;
  kelmora::Value _messageValues = kelmora::Value::table();
  bool _registered = false;
};

}  // namespace korvane
