#pragma once
// Queries on skeleton files and their text atlases, answered from the texts alone: which image a
// slot shows in the setup pose, where a region sits in an atlas, and how big an atlas page must
// be for its regions. Failures are logged at error level and give nil; nothing is raised.
//
// Atlas texts are read as sections: every line that does not begin with a blank names a section
// (the page's own lines, then each region), and the indented lines below it are its lines.
// Sections without lines (the page's) are dropped, so only the regions remain. Of a region's
// lines only the pairs of whole numbers ("xy: 2, 4", "size: 30, 40", "orig", "offset") are read,
// and kept as texts.

#include <string>
#include <string_view>

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"

namespace kelmora {

class SpineParser : public Object, public Singleton<SpineParser> {
  KEL_CLASS(SpineParser, "kelmora.system.SpineParser", Object)
 public:
  // The setup attachment name of the slot named `slot` in a skeleton JSON text; nil when the
  // slot has none, and nil with an error line when the text is no JSON, has no "slots" or no
  // such slot.
  Value spineGetImageFilenameBySlot(std::string_view spineJson, const std::string& slot);
  // The region's record: key -> {first, second} as texts; an empty record for a missing region.
  Value atlasGetRectInfoByFilename(std::string_view atlasJson, const std::string& filename);
  // {width, height}: the largest x + width and y + height of the regions that have both "xy" and
  // "size", each rounded up to a power of two; {0, 0} without such regions.
  Value atlasGuessAtlasSize(std::string_view atlasJson);

  // Section name -> list of its lines (only sections that have lines).
  Value _atlasGetSections(std::string_view atlasJson);
  // The record of a section's lines.
  Value _atlasParseSection(const Value& lines);
};

}  // namespace kelmora
