#include "game/space/BoneAnchor.h"

#include <utility>

#include "kelmora/foundation/log/Logging.h"
#include "lib/spine/Skeleton.h"
#include "platform/core/Engine.h"

namespace korvane {

namespace {
kelmora::LoggerHandle log("korvane.game.space.BoneAnchor");
}

std::shared_ptr<BoneAnchor> BoneAnchor::create(const std::shared_ptr<kelmora::spine::SpineObject>& skeleton,
                                               const std::string& bone) {
  const auto posed = skeleton ? skeleton->skeleton() : nullptr;
  if (!posed || !posed->findBone(bone)) {
    log->warn("No bone", bone, "to hang on");
    return nullptr;
  }
  auto anchor = std::make_shared<BoneAnchor>(skeleton, bone);
  anchor->_transform->setParent(skeleton->root());
  anchor->place();
  // The callback holds the anchor weakly: the owner decides how long it lives.
  std::weak_ptr<BoneAnchor> weak = anchor;
  anchor->_frameCallback = kelmora::Engine::get().addFrameCallback([weak](double) {
    if (auto self = weak.lock()) self->place();
  });
  return anchor;
}

BoneAnchor::BoneAnchor(std::weak_ptr<kelmora::spine::SpineObject> skeleton, std::string bone)
    : _skeleton(std::move(skeleton)), _bone(std::move(bone)) {}

BoneAnchor::~BoneAnchor() {
  if (_frameCallback) kelmora::Engine::get().removeFrameCallback(std::exchange(_frameCallback, 0));
}

bool BoneAnchor::place() {
  const auto skeleton = _skeleton.lock();
  const auto posed = skeleton ? skeleton->skeleton() : nullptr;
  if (!posed) return false;
  // Found again only when the skeleton was posed anew: a path places fifty anchors a frame.
  if (_posed.lock() != posed) {
    _posed = posed;
    _found = posed->findBone(_bone);
  }
  const auto* bone = _found;
  if (!bone) return false;
  // Where the skeleton's own drawing puts the bone (its y axis points up, the layer's down).
  _transform->setLoc(bone->worldX, -bone->worldY);
  return true;
}

}  // namespace korvane
