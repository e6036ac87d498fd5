/*
 * Converts a request's size and stroke to numbers, looks for a loaded entry with the same values
 * and calls loadFont only on a miss, which appends the entry that later equal requests find.
 */
#include "kelmora/render/system/FontFactory.h"

#include <cmath>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Assert.h"

namespace kelmora {

namespace {
LoggerHandle log("kelmora.system.FontFactory");
}

platform::gfx::FontPtr FontFactory::getFont(const Value& file, const Value& size, const Value& stroke) {
  if (!KEL_ASSERT(!file.isNil() && !size.isNil(), "FontFactory:getFont nil parameter")) {
    log->error("FontFactory:getFont nil parameter");
    return nullptr;
  }
  std::string name = file.toString();
  Value sizeNumber = toNumber(size);
  double textSize = sizeNumber.asNumber(0);
  // An absent stroke becomes 0 here, so it shares the entry of an explicit 0.
  double strokeSize = toNumber(stroke).asNumber(0);
  for (const auto& e : _fonts) {
    // Sizes are compared before rounding, so 12.2 and 12.4 make two entries although loadFont
    // rounds both to 12.
    if (e.font == name && e.textSize == textSize && e.strokeSize == strokeSize) return e.fontObj;
  }
  return loadFont(name, textSize, strokeSize);
}

platform::gfx::FontPtr FontFactory::loadFont(const std::string& file, double size, double stroke) {
  if (!KEL_ASSERT(!file.empty() && size > 0, "FontFactory:loadFont nil parameter")) {
    log->error("FontFactory:loadFont nil parameter", file, size);
  }
  auto font = std::make_shared<platform::gfx::Font>();
  font->load(Config::getBundlePath() + file, int(std::lround(size)), int(std::lround(stroke)));
  font->preload("0");
  _fonts.push_back(Entry{font, file, size, stroke});
  return font;
}

}  // namespace kelmora
