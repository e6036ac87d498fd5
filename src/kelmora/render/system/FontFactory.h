#pragma once
// The font factory: one font object per file, size and outline width, loaded from the bundle
// folder on first request and kept for the program's life (the list only grows; a linear search
// is enough for the handful of fonts a game uses). Font files are named relative to the bundle
// folder (config.fonts maps font keys to them); they take no resolution suffix and are not looked
// up in downloaded folders. A file that cannot be read still gets its entry (and draws nothing).

#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"
#include "platform/gfx/Font.h"

namespace kelmora {

class FontFactory : public Object, public Singleton<FontFactory> {
  KEL_CLASS(FontFactory, "FontFactory", Object)
 public:
  struct Entry {
    platform::gfx::FontPtr fontObj;
    std::string font;
    double textSize = 0;
    double strokeSize = 0;
  };

  // The font for that file, size and outline width (absent counts as 0). File and size are
  // required: without them an assertion fires and, when assertions are off, nothing is given.
  platform::gfx::FontPtr getFont(const Value& file, const Value& size, const Value& stroke = {});
  const std::vector<Entry>& fonts() const { return _fonts; }

 private:
  platform::gfx::FontPtr loadFont(const std::string& file, double size, double stroke);
  std::vector<Entry> _fonts;
};

}  // namespace kelmora
