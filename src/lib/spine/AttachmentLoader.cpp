/*
 * Base loader that creates region attachments, reports any other type through fail, and makes no
 * images, leaving those to subclasses that override createImage.
 */
#include "lib/spine/AttachmentLoader.h"

namespace spine {

AttachmentPtr AttachmentLoader::newAttachment(std::string_view type, const std::string& name, Error* err) {
  if (type == ATTACHMENT_REGION) return std::make_shared<RegionAttachment>(name);
  fail(err, "Unknown attachment type: " + std::string(type) + " (" + name + ")");
  return nullptr;
}

AttachmentImage AttachmentLoader::createImage(const AttachmentPtr&, Slot&, Skeleton&) { return AttachmentImage::FAILED(); }

}  // namespace spine
