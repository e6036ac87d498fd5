#pragma once
// Reads skeleton files in the Spine JSON format (the 1.x generation) into setup data.
//
// Keys read: bones (name, parent, length, x, y, rotation, scaleX, scaleY, inheritScale,
// inheritRotation), slots (name, bone, color, attachment, additive / blend), skins of region
// attachments (name, type, x, y, scaleX, scaleY, rotation, width, height, color) and animations
// (bone rotate / translate / scale and slot color / attachment timelines, with "stepped" or
// Bezier "curve"). Lengths and positions are multiplied by `scale` as they are read.
//
// A file's text is read on every call but decoded once per file name for the whole run; every
// read still builds new, independent setup data. A bad file gives null and its message
// ("Parent bone not found: hip"), never a half-built skeleton; nothing is logged here.

#include <memory>
#include <string>
#include <string_view>

#include "lib/spine/AttachmentLoader.h"
#include "lib/spine/Error.h"
#include "lib/spine/SkeletonData.h"
#include "platform/core/Value.h"

namespace spine {

class SkeletonJson {
 public:
  // A plain AttachmentLoader when none is given.
  explicit SkeletonJson(AttachmentLoaderPtr loader = nullptr);

  AttachmentLoaderPtr attachmentLoader;
  double scale = 1;

  // Reads base + fileName (base empty: the working directory) and hands it to readSkeletonData.
  // A file that cannot be read fails with "Skeleton file not readable: PATH".
  SkeletonDataPtr readSkeletonDataFile(const std::string& fileName, const std::string& base = {},
                                       Error* err = nullptr);
  // Builds setup data from the document decoded from jsonText, or from the one decoded earlier
  // under fileName.
  SkeletonDataPtr readSkeletonData(const std::string& fileName, std::string_view jsonText, Error* err = nullptr);

  // The decoded documents by file name (kept for the whole run).
  static bool isCached(const std::string& fileName);

 private:
  SkeletonDataPtr read(const kelmora::Value& root);
};

// Small text helpers of the runtime.
namespace utils {
// Pieces of `text` between occurrences of `separator`; an empty first piece is dropped, and a
// non-empty remainder after the last separator is the last piece.
std::vector<std::string> split(std::string_view text, std::string_view separator);
std::string trim(std::string_view text);
}  // namespace utils

}  // namespace spine
