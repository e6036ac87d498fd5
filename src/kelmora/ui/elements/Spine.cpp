#include "kelmora/ui/elements/Spine.h"

#include "kelmora/log/Logging.h"
#include "kelmora/system/PropFactory.h"

namespace kelmora::ui {

namespace {
LoggerHandle log("kelmora.ui.elements.Spine");
}  // namespace

void Spine::initFromConfig(const Value& config) {
  UIElement::initFromConfig(config);
  spineConfig_ = config["spine"];
  method_ = config["method"];
  depth_ = config["depth"];
}

void Spine::show(gfx::LayerPtr layer) {
  bool wasShowing = isShowing();
  UIElement::show(layer);
  if (wasShowing || !getLayer()) return;
  if (!_skeleton) {
    if (!spineConfig_.isTable()) {
      log->error("skeleton element without a spine description");
      return;
    }
    // The element places the skeleton: it hangs at the transformation without an offset of its own.
    Value settings = Value::record({{"spine", spineConfig_}, {"method", method_}, {"depth", depth_}});
    auto made = PropFactory::instance().skeletonObject(getLayer(), settings);
    _skeleton = std::dynamic_pointer_cast<spine::SkeletonObject>(made);
    if (!_skeleton) {
      log->error("skeleton element needs a script or native skeleton runtime:", spineConfig_["runtime"]);
      if (made) made->destroy();
      return;
    }
    _skeleton->setParent(_transformation);
    if (auto main = _skeleton->getMainProp()) main->setPriority(getDepth());
    _skeleton->start();
  } else {
    _skeleton->show();
  }
}

void Spine::hide() {
  UIElement::hide();
  if (_skeleton) _skeleton->hide();
}

void Spine::switchAnimation(const std::string& name, bool loop, std::function<void()> callback) {
  if (!_skeleton) {
    log->warn("switchAnimation before the first show:", name);
    return;
  }
  _skeleton->switchAnimation(name, loop, std::move(callback));
}

void Spine::onDestroy() {
  if (_skeleton) _skeleton->destroy();
  _skeleton.reset();
}

}  // namespace kelmora::ui
