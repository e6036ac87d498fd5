#pragma once
// The Spine tool chain's text atlas: one page (its image file and texture filters) and its
// regions (name, position and size in pixels of the page).
//
//   hero.png
//   format: RGBA8888
//   filter: Linear,Linear
//   repeat: none
//   head
//     rotate: false
//     xy: 2, 2
//     size: 100, 120
//
// Empty lines are skipped. A line without ":" is a name (the page's, then a region's); any
// other is "key: value", a value with commas being the list of its pieces. The first four
// entries belong to the page (its name and three keys, "filter" among them); the rest to the
// regions. The skeleton runtime's own images come from the texture atlases of the deck service;
// this reader serves the loader of attachments that come from such an atlas
// (AtlasAttachmentLoader).
//
// A page without "filter" (or with an unknown filter name) gets linear filters, and a page of
// fewer entries ends at the first region's name; a region without
// "xy" or "size" sits at 0 with size 0; a key line before any region name starts a region
// without a name, which is dropped.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace spine {

// Texture filters by their OpenGL values (the rendering layer maps them to its own).
struct AtlasFilter {
  static constexpr int NEAREST = 0x2600;
  static constexpr int LINEAR = 0x2601;
  static constexpr int NEAREST_MIPMAP_NEAREST = 0x2700;
  static constexpr int LINEAR_MIPMAP_NEAREST = 0x2701;
  static constexpr int NEAREST_MIPMAP_LINEAR = 0x2702;
  static constexpr int LINEAR_MIPMAP_LINEAR = 0x2703;
  // "Nearest", "Linear", "MipMapNearestNearest", "MipMapLinearNearest", "MipMapNearestLinear",
  // "MipMapLinearLinear"; LINEAR for anything else.
  static int byName(std::string_view name);
};

struct AtlasPage {
  std::string name;  // the page's image file
  int minFilter = AtlasFilter::LINEAR;
  int maxFilter = AtlasFilter::LINEAR;  // the magnifying filter
};

struct AtlasRegion {
  std::string name;
  double x = 0, y = 0;  // from "xy", pixels from the page's top left
  double width = 0, height = 0;  // from "size"
};

class Atlas {
 public:
  // Reads the file (relative to the working folder) and parses it; an unreadable file gives an
  // atlas without regions.
  static std::shared_ptr<Atlas> create(const std::string& filename);
  static std::shared_ptr<Atlas> fromText(std::string_view text);

  // The first region with the name, or none.
  const AtlasRegion* findRegion(std::string_view name) const;

  AtlasPage page;
  std::vector<AtlasRegion> regions;
};
using AtlasPtr = std::shared_ptr<Atlas>;

}  // namespace spine
