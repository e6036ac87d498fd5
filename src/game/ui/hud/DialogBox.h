#pragma once
// One page of a story dialogue on screen: the speaker at the bottom left or right (an animated
// figure or a still picture), the speaker's name, a speech bubble whose text is revealed letter
// by letter, and what closes the page: a tap anywhere, a "Got it" button, or a row of choice
// buttons. It knows nothing of queues: its owner hands it one page at a time and hears of each
// close through the close callback.
//
// A page (`DialogConfig`) is a record: `actor` (a key of Actors), `spine` ("left" or "right";
// left by default), `content`, `confirm`, and optional `buttons` records {title, title2, id,
// lines, skin, reward, skip, triggers}.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora::spine {
class SpineObject;
}

namespace korvane {

class DialogBox : public kelmora::Object {
  KEL_CLASS(DialogBox, "korvane.ui.hud.DialogBox", kelmora::Object)
 public:
  // Where a tap forces the entry animation to, in seconds.
  static constexpr double DefaultAppearTime = 1;
  static constexpr double LETTERS_PER_SECOND = 60;
  struct Actor {
    const char* key;
    // A figure file under "ui/storyline/", or none.
    const char* figure;
    // A skin of the speech skeleton, or none.
    const char* picture;
    const char* voice;
    const char* nameKey;
    const char* name;
  };
  static const std::vector<Actor>& Actors();
  static const Actor* findActor(const std::string& key);
  // The two view descriptions, `left` and `right`.
  static kelmora::Value SPINES();
  // Receives the closed page; true when the whole dialogue is over (the box ignores it).
  using CloseCallback = std::function<bool(const kelmora::Value& page)>;

  void initialize();
  void setOnCloseCallback(CloseCallback callback) { _onClose = std::move(callback); }
  const CloseCallback& getOnCloseCallback() const { return _onClose; }
  // Builds a fresh view for the page; the caller adds getView() to its own view and shows it.
  void createDialog(const kelmora::Value& config);
  // Puts the next page, by the same speaker on the same side, into the current view.
  void updateText(const kelmora::Value& config);
  // The tap and "Got it" handler: reveals the whole text first, then closes the page.
  void next(kelmora::spine::SpineObject& skeleton, const std::string& idleAnimation);
  void onClose();
  const kelmora::nui::PanelPtr& getView() const { return _view; }
  void hide();

  const kelmora::Value& getConfig() const { return _config; }
  // The speech skeleton of the view.
  std::shared_ptr<kelmora::spine::SpineObject> getBoxSkeleton() const;
  kelmora::nui::PanelPtr find(const std::string& id) const;
  static constexpr const char* TEXT_TAG = "SPEECH_BUBBLE_TEXT";

 private:
  bool isRight() const;
  void updateTap(const kelmora::Value& previous);
  void _addTap();
  void _addConfirm();
  void _setTextBubble(const kelmora::Value& content);
  void _createCancelArea();
  void _createTapText();
  void _createConfirmButton();
  void _createButton(const kelmora::Value& record);
  void _createAnimatedCharacter(const Actor& actor);
  void pressButton(const kelmora::Value& record);
  void playVoice() const;
  void removeById(const std::string& id);

  kelmora::nui::PanelPtr _view;
  kelmora::nui::PanelPtr _box;
  CloseCallback _onClose;
  kelmora::Value _config;
  kelmora::Value _buttons;
  bool _confirm = false;
  std::string _idleAnimation;
  // The first revealing tap of a view marks it: later pages in the same view close at once.
  bool _revealed = false;
  // Counts views and in-place pages, so a callback of an animation that was replaced does nothing.
  int _serial = 0;
};

}  // namespace korvane
