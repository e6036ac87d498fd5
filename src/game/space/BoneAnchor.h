#pragma once
// A transform that stays on one bone of a skeleton: it hangs from the skeleton's root prop and is
// moved onto the bone's posed place after every frame, so whatever is parented to it (a mission
// button on the path, a spark burst on a star) follows the bone as the skeleton animates. It holds
// the skeleton weakly; it stops following when it is destroyed or the skeleton goes.

#include <memory>
#include <string>

#include "kelmora/render/spine/SpineObject.h"
#include "platform/gfx/Prop.h"

namespace spine {
class Bone;
class Skeleton;
}  // namespace spine

namespace korvane {

class BoneAnchor {
 public:
  // Null (logged) when the skeleton has no bone of that name.
  static std::shared_ptr<BoneAnchor> create(const std::shared_ptr<kelmora::spine::SpineObject>& skeleton,
                                            const std::string& bone);
  BoneAnchor(std::weak_ptr<kelmora::spine::SpineObject> skeleton, std::string bone);
  ~BoneAnchor();
  BoneAnchor(const BoneAnchor&) = delete;
  BoneAnchor& operator=(const BoneAnchor&) = delete;

  const kelmora::platform::gfx::TransformPtr& transform() const { return _transform; }
  const std::string& bone() const { return _bone; }
  // Onto the bone's current place now; false once the skeleton or the bone is gone.
  bool place();

 private:
  std::weak_ptr<kelmora::spine::SpineObject> _skeleton;
  std::string _bone;
  kelmora::platform::gfx::TransformPtr _transform = std::make_shared<kelmora::platform::gfx::Transform>();
  int _frameCallback = 0;
  // The skeleton the bone was found in (a bone lives as long as its skeleton).
  std::weak_ptr<::spine::Skeleton> _posed;
  const ::spine::Bone* _found = nullptr;
};

}  // namespace korvane
