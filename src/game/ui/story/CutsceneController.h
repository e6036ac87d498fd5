#pragma once
// Plays the staged full-screen cutscenes of the first-time experience. A cutscene is a list of
// stages; each may change the full-screen view, set an animation on its skeleton, run a
// conversation through the dialogue queue and wait for what advances it: an event (by default
// the end of a dialogue), the end of its animation, a delay, or a tap on a region of the view.
// While one plays, the world and the parallax are not drawn, touches are off except where a stage
// waits for the player, and dialogues queued before it wait until it ends. Owned by the
// game root; built before the environment is picked, so nothing here reads the
// configuration until a cutscene starts.
//
// Declared with the core so every layer can start one; built with the UI it shows in.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "kelmora/foundation/events/Events.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora::nui {
class Panel;
}
namespace kelmora::spine {
class SpineObject;
}

namespace korvane {

class CutsceneController : public kelmora::Object, public kelmora::EventHandler {
  KEL_CLASS(CutsceneController, "korvane.game.CutsceneController", kelmora::Object)
 public:
  struct EVENTS {
    static constexpr const char* CUTSCENE_STARTED = "cutscene_started";
    static constexpr const char* CUTSCENE_ADVANCED = "cutscene_advanced";
    static constexpr const char* CUTSCENE_ENDED = "cutscene_ended";
    // Reserved; nothing fires it.
    static constexpr const char* DISPLAYING_CUTSCENE = "displaying_cutscene";
  };
  // The functions a stage's animation `callback` may name, called at the animation's end.
  using AnimationCallback = std::function<void()>;
  static void registerAnimationCallback(const std::string& name, AnimationCallback callback);
  static const AnimationCallback* findAnimationCallback(const std::string& name);

  ~CutsceneController() override;

  // Starts the stages (a list of stage records) from the first; nothing for an empty list.
  void setCutsceneData(const kelmora::Value& stages);
  // The stages the configuration's `cutscenes` table holds under the name; nil for a name it lacks.
  static kelmora::Value stagesOf(const std::string& name);
  bool isShowing() const { return _view != nullptr; }
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  void startCutscene();
  void displayCutscene();
  void advanceCutscene();
  void endCutscene();
  // Drops a playing cutscene at once: no fade, no event, the stash stays.
  void kill();

  const std::shared_ptr<kelmora::nui::Panel>& getView() const { return _view; }
  std::shared_ptr<kelmora::spine::SpineObject> getSkeleton() const;
  // 1-based; 0 while idle.
  int getStageIndex() const { return _index; }
  const std::string& getAdvanceEvent() const { return _advanceEvent; }
  bool isPlaying() const { return _stages.isTable(); }

 private:
  void _clear();
  void _setupView(const kelmora::Value& description);
  std::shared_ptr<kelmora::nui::Panel> _createLayout(const kelmora::Value& description);
  // Fades to `alpha`, then runs `then`; a fade the overlay refuses is asked for again each frame.
  void fadeThen(double alpha, std::function<void()> then);
  void fadeIn();
  void cancelPendingFade();
  void listen(bool on);

  std::shared_ptr<kelmora::nui::Panel> _view;
  kelmora::Value _stages;
  int _index = 0;
  kelmora::Value _stage;
  std::string _advanceEvent;
  kelmora::Value _viewDescription;
  bool _listening = false;
  // Counts stage displays, so a delay or animation end of a stage that was left does nothing.
  int _stageSerial = 0;
  kelmora::TimerPtr _advanceTimer;
  int _fadeRetry = 0;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace korvane
