#pragma once
// A bottom button on the older element kit: a label, a skin and a callback on one skeleton. The
// selection row uses BottomButton; nothing in the game makes one of these.

#include <functional>
#include <memory>
#include <string>

#include "kelmora/foundation/touches/Touch.h"
#include "kelmora/ui/elements/Spine.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class Button : public kelmora::Object {
  KEL_CLASS(Button, "korvane.ui.hud.buildings.Button", kelmora::Object)
 public:
  static constexpr const char* SKELETON = "ui/main_screen/building_selection_button.json";
  static constexpr double SHOW_TIME = 0.65;

  Button(const kelmora::Value& text, const std::string& skin, std::function<void()> callback);

  // Shows the element and runs its show animation to its end with an elastic ease-out.
  void show(const kelmora::platform::gfx::LayerPtr& layer);
  void hide() {}
  // A touch down on "button_bottom" is taken; the callback runs on the touch up there.
  bool handleTouch(const kelmora::TouchPtr& touch);

  const std::shared_ptr<kelmora::ui::Spine>& getElement() const { return _element; }
  const kelmora::Value& getDescription() const { return _description; }

 private:
  kelmora::Value _text;
  std::string _skin;
  std::function<void()> _callback;
  kelmora::Value _description;
  std::shared_ptr<kelmora::ui::Spine> _element;
};

}  // namespace korvane
