#pragma once
// The factory of a skeleton's attachments and of the props that show them.
//
// The reader asks it for every attachment of a skin; a skeleton asks it for an attachment's prop
// the first time it shows that attachment. The plain loader makes region attachments and no
// props; the skeleton builder's loader makes real images, text boxes and masked images.

#include <memory>
#include <string>
#include <string_view>

#include "lib/spine/Error.h"
#include "lib/spine/SkeletonData.h"
#include "platform/gfx/Prop.h"

namespace spine {

class Skeleton;
class Slot;

// What a loader gives for an attachment's image: a prop, nothing (a fault, reported by the
// skeleton), or the FAILED marker (no image by design). Either way without a prop the skeleton
// skips that attachment from then on.
struct AttachmentImage {
  kelmora::platform::gfx::PropPtr prop;
  bool failed = false;
  static AttachmentImage FAILED() { return AttachmentImage{nullptr, true}; }
};

class AttachmentLoader {
 public:
  static constexpr std::string_view ATTACHMENT_REGION = "region";

  virtual ~AttachmentLoader() = default;

  // A new region attachment named `name` for the type "region"; any other type fails with
  // "Unknown attachment type: TYPE (NAME)".
  virtual AttachmentPtr newAttachment(std::string_view type, const std::string& name, Error* err = nullptr);

  // The prop that shows `attachment` on `slot`, made the first time the skeleton shows it. The
  // prop needs no parent: the skeleton hangs it from its bone. The plain loader gives FAILED.
  virtual AttachmentImage createImage(const AttachmentPtr& attachment, Slot& slot, Skeleton& skeleton);
};
using AttachmentLoaderPtr = std::shared_ptr<AttachmentLoader>;

}  // namespace spine
