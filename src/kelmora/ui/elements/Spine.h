#pragma once
// The skeleton element of the older kit: a skeleton object built through the prop factory from the
// element's `spine` description on its first show on a layer, hung from the element's
// transformation and started. Its `animations` map names to the skeleton's animations;
// switchAnimation plays one, and without looping calls the callback once when it ends, from the
// skeleton's own frame task (the skeleton goes on running after hide).

#include <functional>
#include <string>

#include "kelmora/spine/SkeletonObject.h"
#include "kelmora/ui/elements/UIElement.h"

namespace kelmora::ui {

class Spine : public UIElement {
  KEL_CLASS(Spine, "kelmora.ui.elements.Spine", UIElement)
 public:
  static constexpr const char* NAME = "SPINE";

  void initFromConfig(const Value& config) override;
  void show(gfx::LayerPtr layer = nullptr) override;
  void hide() override;

  void switchAnimation(const std::string& name, bool loop, std::function<void()> callback = {});

  // None until the first show.
  spine::SkeletonObjectPtr _skeleton;

 protected:
  void onDestroy() override;

 private:
  Value spineConfig_;
  Value method_;
  Value depth_;
};

}  // namespace kelmora::ui
