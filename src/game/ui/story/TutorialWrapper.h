#pragma once
// The one presenter of speech dialogues. A dialogue is a list of pages; the presenter keeps a
// queue of them, shows one at a time in its dialogue box over a dimmed, blurred background on
// the popup stack (system layer), waits between dialogues, shows each only in the scene it was
// queued for (colony or space map), holds new ones back while certain popups are open or a
// cutscene plays, and fires "SPEECH_POPUP_TASK_COMPLETE" when the last page of a dialogue closes.
// Owned by the game root, ticked by its one-second loop. Built before the environment is
// picked, so nothing here reads the configuration until a dialogue starts.
//
// Declared with the core so every layer can queue a dialogue; built with the UI it shows in.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "game/core/StoryRequests.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora::nui {
class Panel;
}

namespace korvane {

class DialogBox;

class TutorialWrapper : public kelmora::Object, public DialogRequests {
  KEL_CLASS(TutorialWrapper, "game.TutorialWrapper", kelmora::Object)
 public:
  static constexpr const char* SPEECH_POPUP_TASK_COMPLETE = "SPEECH_POPUP_TASK_COMPLETE";
  // Called with the closed page; true when the whole dialogue is over.
  using NextCallback = std::function<bool(const kelmora::Value& page)>;

  TutorialWrapper() { initialize(); }
  ~TutorialWrapper() override;

  void initialize();
  // Empties what waits and what shows (the stash stays); the next dialogue starts at once.
  void reset();
  void setCanShow(bool allowed) { _canShow = allowed; }
  bool canShow() const { return _canShow; }
  // Every queued entry to the end of the stash, and back.
  void stashDialogs();
  void unstashDialogs();
  // Queues a copy of the pages at `position` (1-based; default last), tagged for the space map
  // (true) or the colony (false); without a tag, for the scene showing now.
  void addDialog(const kelmora::Value& pages, const kelmora::Value& position = {}, const kelmora::Value& inSpace = {}) override;
  // Shows the pages now, or queues them again when a dialogue is on screen.
  void startDialog(const kelmora::Value& pages);
  void setTimer(double seconds) { _timer = seconds; }
  double getTimer() const { return _timer; }
  // Entries: {text = pages, inSpace = tag} records, or plain page lists moved back untagged.
  const std::vector<kelmora::Value>& getDialogQueue() const { return _queue; }
  const std::vector<kelmora::Value>& getStash() const { return _stash; }
  const std::shared_ptr<DialogBox>& getDialogBox() const { return _dialogBox; }
  // The pages still to show of the dialogue on screen, the one showing first.
  const std::vector<kelmora::Value>& getCurrentDialog() const { return _current; }
  // The background while a dialogue is on screen.
  const std::shared_ptr<kelmora::nui::Panel>& getView() const { return _view; }
  bool isShowingDialog() const { return _view != nullptr; }
  // The one-second tick.
  void update(double delta);
  // Ends the dialogue on screen without any event.
  void hideDialogs();
  // Shows a page in a fresh box view.
  void updatePopup(const kelmora::Value& page);
  // A new close callback for the dialogue box.
  NextCallback getNextCallback();
  // Popups that a dialogue must not cover hold the game's queue back while they show (false on
  // show, true on hide); a dialogue already on screen goes on.
  static void allowDialogs(bool allowed);
  // The ticks so far, for the loop tests.
  int getUpdateCount() const { return _updates; }

 private:
  void _createLayout();
  bool spaceShowing() const;

  std::shared_ptr<DialogBox> _dialogBox;
  std::vector<kelmora::Value> _current;
  std::shared_ptr<kelmora::nui::Panel> _view;
  std::vector<kelmora::Value> _queue;
  std::vector<kelmora::Value> _stash;
  double _timer = 0;
  bool _canShow = true;
  bool _firstDialog = true;
  int _updates = 0;
};

}  // namespace korvane
