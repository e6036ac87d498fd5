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

namespace kelmora::spine {

class AttachmentLoader {
 public:
  static constexpr std::string_view ATTACHMENT_REGION = "region";

  virtual ~AttachmentLoader() = default;

  // A new region attachment named `name` for the type "region"; any other type fails with
  // "Unknown attachment type: TYPE (NAME)".
  virtual AttachmentPtr newAttachment(std::string_view type, const std::string& name, Error* err = nullptr);
};
using AttachmentLoaderPtr = std::shared_ptr<AttachmentLoader>;

}  // namespace kelmora::spine
