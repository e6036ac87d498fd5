#pragma once
// One-time story dialogues bound to a game event and a condition: the first time the event fires
// while the condition holds, the dialogue goes to the dialogue queue, and never again for this
// player. The configuration `dynamic_dialogs` lists them in the order they are tried; a record's
// `check_function` names a condition registered here. The ids shown are saved with the colony
// ("dynamicDialogs" of the game controller's record).
//
// Owned by the game root and built with it, before the environment is picked: it reads the
// top-level `config`, never `config.game`.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kelmora/foundation/events/Events.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

// What the campaign's results popup tells the dialogues when it fires
// "campaign_finish_popup_finish_fade" with itself.
class CampaignMissionFinished {
 public:
  virtual ~CampaignMissionFinished() = default;
  virtual bool isVictory() const = 0;
  // The chapter and mission numbers of the finished mission.
  virtual std::pair<int, int> getMissionData() const = 0;
};

class DynamicDialogController : public kelmora::Object, public kelmora::EventHandler {
  KEL_CLASS(DynamicDialogController, "game.DynamicDialogController", kelmora::Object)
 public:
  // A condition sees the record, the fired event's name and the event's first argument (the firer).
  using Condition = std::function<bool(const kelmora::Value& record, const std::string& event, const kelmora::Value& firer)>;
  static void registerCondition(const std::string& name, Condition condition);
  // Null for a name nobody registered.
  static const Condition* findCondition(const std::string& name);

  ~DynamicDialogController() override;

  // Empty shown set, candidates from the configuration, registered for every event.
  void initialize();
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  kelmora::Value serialize() const;
  // Takes `shownDialogs` of the record when it has one, then rebuilds the candidates.
  void deserialize(const kelmora::Value& record);
  const kelmora::Value& getShownDialogs() const { return _shownDialogs; }
  const std::vector<kelmora::Value>& getCandidates() const { return _candidates; }

 protected:
  // Unregisters from the events.
  void onDestroy() override;

 private:
  void _filterValidDialogs();
  // The first valid candidate and its position; nil and -1 when none is.
  std::pair<kelmora::Value, int> _pickValidDialog(const std::string& event, const kelmora::Value& firer) const;
  bool _isDialogValid(const kelmora::Value& record, const std::string& event, const kelmora::Value& firer) const;

  kelmora::Value _shownDialogs = kelmora::Value::table();
  std::vector<kelmora::Value> _candidates;
  // Each candidate's `required_event`, read once when the candidates are chosen: every event of
  // the game is matched against all of them (a load fires some thousand).
  struct RequiredEvent {
    enum Kind { Any, Named, None } kind = Any;  // None: a value that is no name matches no event
    std::string name;
  };
  std::vector<RequiredEvent> _requiredEvents;
  // What the candidates wait for, so most events are turned away at once: whether one waits for
  // any event, and the names waited for, in nameOrder.
  bool _anyEventWaited = false;
  std::vector<std::string> _waitedEvents;
  bool _isEventWaited(const std::string& event) const;
};

}  // namespace korvane
