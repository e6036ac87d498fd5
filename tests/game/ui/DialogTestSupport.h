#pragma once
// Speech dialogues on the UI root: the game's dialogue queue, its box, the tick and page helpers,
// on the shell's own world (DialogTest) or, for the root's and the quests' tests, the game root
// (DialogTestOn<GameTest>).

#include <string>

#include "game/ui/story/TutorialWrapper.h"
#include "kelmora/render/spine/SpineObject.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/hud/DialogBox.h"

namespace korvane::test {

using kelmora::Value;

inline Value page(const char* actor, const char* content, const char* side = nullptr, bool confirm = false) {
  Value p = Value::record({{"actor", actor}, {"content", content}});
  if (side) p.set("spine", side);
  if (confirm) p.set("confirm", true);
  return p;
}

template <typename Base>
struct DialogTestOn : ShellTestOn<Base> {
  TutorialWrapper& queue() { return *this->game().getTutorialWrapper(); }
  DialogBox& box() { return *queue().getDialogBox(); }
  std::shared_ptr<kelmora::spine::SpineObject> speech() { return box().getBoxSkeleton(); }
  std::string text() {
    auto t = speech() ? speech()->getTextbox(DialogBox::TEXT_TAG) : nullptr;
    return t ? t->getString().toString() : std::string("<none>");
  }
  std::string name(const char* tag) {
    auto t = speech() ? speech()->getTextbox(tag) : nullptr;
    return t ? t->getString().toString() : std::string("<none>");
  }
  std::size_t count(const char* id) { return box().getView() ? box().getView()->findAll(Value(id)).size() : 0; }
  void tick(int seconds = 1) {
    for (int i = 0; i < seconds; ++i) queue().update(1);
  }
  // The end of the entry animation, then the text spools on the frame clock.
  void enter() {
    ASSERT_TRUE(speech());
    speech()->finishAnimation();
  }
  std::size_t completions() { return this->events->count(TutorialWrapper::SPEECH_POPUP_TASK_COMPLETE); }
};

using DialogTest = DialogTestOn<UiTest>;

}  // namespace korvane::test
