#pragma once
// Text slots of script skeletons: the slot-name grammar and the text box's layout.
//
// A slot whose name begins with "_text-" (and is not listed in the builder's `ignoreText`) shows
// a text box instead of an image. After the prefix come the tag (up to the first "[" or "-") and
// the metadata, which may hold:
//   [s_SIZE_X_Y_COLOUR]  a shadow: outline width SIZE at (X, -Y), colour RRGGBB[AA]
//   [fs_N]               font size 2*N
//   [ls_N]               line spacing N (may be negative)
//   -LETTERS             alignment at the very end: l / r / centre across, t or b (top) / d
//                        (bottom) / centre down
// Example: "_text-title[s_2_1_-1_000000][fs_20]-lt" is the tag "title", left and top aligned.
//
// This is the script runtime's grammar; the extended native skeleton names its text slots
// differently ("_text_").

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace kelmora::textslots {

enum class Horizontal { Left, Center, Right };
enum class Vertical { Top, Center, Bottom };

struct Shadow {
  double size = 0, x = 0, y = 0;       // as written, before the shadow scale
  double r = 0, g = 0, b = 0, a = 1;   // 0 to 1
};

struct Name {
  std::string tag;
  std::string metadata;
  std::optional<std::string> alignment;  // none: not given (the builder warns)
  std::optional<Shadow> shadow;
  std::optional<double> fontSize;     // already doubled
  std::optional<double> lineSpacing;
  Horizontal horizontal = Horizontal::Center;
  Vertical vertical = Vertical::Center;
};

constexpr std::string_view kPrefix = "_text-";

// True for a name with the prefix that `ignoreText` (a list of slot names, or nil) does not list.
bool isTextSlot(std::string_view slotName, const Value& ignoreText);
// Parses a text slot's name (the prefix is assumed).
Name parse(std::string_view slotName);

// The numbers the builder sets a text slot's box up with.
struct Layout {
  double left = 0, top = 0, right = 0, bottom = 0;
  double textSize = 0;
};

struct LayoutInput {
  double width = 0, height = 0;  // the attachment's size
  double scale = 1;              // the skeleton's scale
  std::optional<std::pair<double, double>> offset;    // offsets[tag], before scaling
  std::optional<std::pair<double, double>> boxScale;  // textboxscale[tag]
  std::optional<double> textSize;                     // textSize[tag], replaces the name's font size
};

Layout layout(const Name& name, const LayoutInput& in);

// The shadow's placement after scaling by S = max(skeleton scale, "shadow_scale" multiplier):
// outline SIZE*S, x X*S, y Y*S rounded away from zero.
struct ShadowPlacement {
  double outline = 0, x = 0, y = 0;
};
ShadowPlacement placeShadow(const Shadow& shadow, double shadowScale);

}  // namespace kelmora::textslots
