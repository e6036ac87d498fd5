#include "kelmora/render/spine/NativeSkeletonObject.h"

#include "kelmora/render/system/DeckService.h"
#include "kelmora/foundation/touches/Touch.h"
#include "platform/os/Files.h"

namespace kelmora::spine {

NativeSkeletonObject::Override NativeSkeletonObject::PlaceholderOverride;

namespace {
// Falls back to a fresh SkeletonPropSource when the deck service has none, so callers can use the
// result without a null check.
SkeletonPropSourcePtr propSource() {
  auto s = DeckService::instance().skeletons().source();
  return s ? s : std::make_shared<SkeletonPropSource>();
}
}  // namespace

NativeSkeletonObject::NativeSkeletonObject(platform::gfx::LayerPtr layer_, const Value& settings_, Value actions_,
                                           Value animationCallbacks_)
    : SkeletonObject(std::move(layer_), settings_, std::move(actions_), std::move(animationCallbacks_)) {}

void NativeSkeletonObject::setShader(const platform::gfx::ShaderPtr& shader) {
  if (!skeleton) return;
  // Remembered only during the placeholder, since updatePlaceholder() is what reads it back.
  if (_placeholderData) _shader = shader;
  skeleton->setShader(shader);
}

void NativeSkeletonObject::initSkeleton() {
  allActions = actions()["all"];
  auto source = propSource();
  std::string file = source->pathForBundleFile(spine()["file"].asString(""));
  std::string atlas = source->pathForBundleFile(spine()["atlas"].asString(""));
  if (!_doesAtlasExist()) {
    _placeholderData = true;
    // The override receives the real paths and replaces both; without one, the unchanged paths go
    // to the loader.
    if (PlaceholderOverride) std::tie(file, atlas) = PlaceholderOverride(file, atlas);
  } else {
    _placeholderData = false;
  }
  auto data = NativeSkeleton::loadDataAt(file, atlas, scale().value_or(1), source);
  nlog_->debug("skeleton", file, "atlas", atlas);
  skeleton = SpineObject::createWithData(nullptr, settings, data);
  // The unflipped default comes first so that `spine.flip` below has the last word.
  skeleton->setFlip(false, false);
  skeleton->setToSetupPose();
  skeleton->initAnimationState();
  if (layer) skeleton->show(layer);
  // A priority that is present but not a number still hides `depth`: with priority "top" and depth
  // 5, nothing is set here.
  Value prio = spine()["priority"].isNil() ? settings["depth"] : spine()["priority"];
  if (prio.isNumber()) skeleton->setPriority(prio.asNumber());
  if (spine()["needs_animation_callback"].truthy()) {
    // Held weakly because this object owns the skeleton: a shared pointer inside the skeleton's
    // callback would form a cycle that never gets freed.
    std::weak_ptr<NativeSkeletonObject> weak = std::static_pointer_cast<NativeSkeletonObject>(shared_from_this());
    skeleton->onTrackComplete = [weak](int) {
      if (auto o = weak.lock()) o->animationComplete();
    };
  }
  Value flip = spine()["flip"];
  if (flip.isTable()) {
    // Named and positional forms both work: {flipX = true} and {true, false} each flip x only. A
    // named key wins over its position, axis by axis.
    skeleton->setFlip((flip["flipX"].isNil() ? flip[1] : flip["flipX"]).truthy(),
                      (flip["flipY"].isNil() ? flip[2] : flip["flipY"]).truthy());
  }
  if (spine()["skin"].isString()) skeleton->setSkin(spine()["skin"].asString());
  SkeletonObject::initSkeleton();
}

void NativeSkeletonObject::position(double x, double y) {
  if (!skeleton) return;
  auto off = scaledOffset();
  skeleton->root()->setLoc(x + off[0], y + off[1]);
}

platform::gfx::ActionPtr NativeSkeletonObject::animatePosition(const std::array<double, 2>& pos, double duration,
                                                     platform::gfx::Curve easing) {
  if (!skeleton) return nullptr;
  auto off = scaledOffset();
  return skeleton->root()->seekLoc(pos[0] + off[0], pos[1] + off[1], duration, easing);
}

void NativeSkeletonObject::setAnimation(const std::string& name, bool loop) {
  nlog_->debug("_setAnimation:", name, loop ? "loop" : "single", "from:", spine()["file"]);
  // Stored before the skeleton check, so a request made without a skeleton is still reported by
  // getCurrentAnimation().
  _animationName = name;
  if (!skeleton) return;
  skeleton->setAnimation(_placeholderData ? std::string("idle") : name, loop, 1);
}

void NativeSkeletonObject::setStartTime(std::optional<double> time) {
  SkeletonObject::setStartTime(time);
  if (time && skeleton) skeleton->setStartTime(1, *time);
}

void NativeSkeletonObject::setForceTime(std::optional<double> time) {
  SkeletonObject::setForceTime(time);
  if (time && skeleton) skeleton->setForcedTime(1, *time);
}

void NativeSkeletonObject::_start() {
  nlog_->debug("_start");
  // The priority again from the main prop's, which an owner may have set since.
  if (skeleton && skeleton->skeleton()) {
    double p = skeleton->root()->getPriority();
    const auto& base = skeleton->skeleton()->priority;
    // An unset base counts as 0: with no base and the root at 0 nothing happens, while base 3 and
    // root 7 give the skeleton 7.
    if (base ? *base != p : p != 0) skeleton->setPriority(p);
  }
  SkeletonObject::_start();
  if (skeleton && !spine()["skip_anim_start"].truthy()) skeleton->start();
}

void NativeSkeletonObject::_stop() {
  nlog_->debug("_stop");
  if (skeleton) skeleton->stop();
}

void NativeSkeletonObject::hide() {
  SkeletonObject::hide();
  destroy();
}

void NativeSkeletonObject::show() {
  if (!hidden || !skeleton) return;
  // Removal comes before insertion so that the skeleton is not left in its former layer. One
  // already in the right layer is not touched.
  if (layer && skeleton->layer() != layer) {
    skeleton->removeFromLayer();
    skeleton->insertInto(layer);
  }
  hidden = false;
}

void NativeSkeletonObject::destroy() {
  if (layer && skeleton) skeleton->removeFromLayer();
  SkeletonObject::destroy();
}

// The result says only that an `all` table exists, not that one of its functions ran.
bool NativeSkeletonObject::performDefaultAction(const TouchPtr& touch) {
  if (!allActions.isTable()) return false;
  auto call = [&](const char* name) {
    Value f = allActions[name];
    if (f.isFunction()) f.call({Value(touch)});
  };
  switch (touch->getType()) {
    case Touch::TYPE::Down:
      call("touchDown");
      if (skeleton) skeleton->touchDown = touch;
      break;
    case Touch::TYPE::Up:
      // touchUpInside needs the same touch object that went down on this skeleton, and it fires
      // before touchUp. A press that began elsewhere gives touchUp alone.
      if (skeleton && skeleton->touchDown == touch) call("touchUpInside");
      call("touchUp");
      break;
    case Touch::TYPE::Move:
      call("touchMoved");
      break;
    default:
      break;
  }
  return true;
}

void NativeSkeletonObject::forceUpdate() {
  if (skeleton) skeleton->forceUpdate();
}

bool NativeSkeletonObject::handleTouch(const Value& touchValue, const Value& cameFrom) {
  SkeletonObject::handleTouch(touchValue, cameFrom);
  auto touch = touchValue.as<Touch>();
  if (!layer || !touch || !skeleton) return false;
  auto p = touch->getScreenPosition();
  // The hit test works in world space, so the screen point is converted through the layer first.
  auto w = layer->wndToWorld(p.x, p.y);
  if (!skeleton->containsWorldPoint(w.x, w.y)) return false;
  return performDefaultAction(touch);
}

void NativeSkeletonObject::setToBindPose() {
  if (skeleton) skeleton->setToSetupPose();
}

void NativeSkeletonObject::setFlip(bool flipX, bool flipY) {
  if (skeleton) skeleton->setFlip(flipX, flipY);
}

void NativeSkeletonObject::setSkin(const std::string& name, bool) {
  if (skeleton) skeleton->setSkin(name);
  _skin = name;
}

// An absent, non-string or empty atlas name counts as missing, so such an object loads as a
// placeholder.
bool NativeSkeletonObject::_doesAtlasExist() const {
  Value atlas = spine()["atlas"];
  if (!atlas.isString() || atlas.asString().empty()) return false;
  return platform::files::fileExists(propSource()->pathForBundleFile(atlas.asString()));
}

bool NativeSkeletonObject::updatePlaceholder() {
  if (!_placeholderData) return false;
  if (!_doesAtlasExist()) return false;
  // Held across destroy() and put back, because initSkeleton() shows the new skeleton only when
  // `layer` is set.
  auto keep = layer;
  destroy();
  if (skeleton) skeleton->stop();
  layer = keep;
  _placeholderData = false;
  initSkeleton();
  // initSkeleton() checks the atlas again and may set the flag back, so the outcome is read from
  // the flag.
  if (!_placeholderData) {
    // A skin chosen through setSkin() wins over the one in the settings, which initSkeleton() has
    // just applied.
    std::string skin = !_skin.empty() ? _skin : spine()["skin"].asString("");
    if (!skin.empty()) setSkin(skin);
    if (_shader) setShader(_shader);
    if (!_animationName.empty()) switchAnimation(_animationName, true);
  }
  return !_placeholderData;
}

void NativeSkeletonObject::finishAnimation() {
  if (skeleton) skeleton->finishTrack(1);
}

}  // namespace kelmora::spine
