#include "lib/spine/Hooks.h"

namespace kelmora::spine {

namespace {
Hooks& installed() {
  static Hooks h{
      [](const std::string&) { return gfx::TexturePtr(); },
      [](const Value&) { return true; },
      [](const Value&) {},
  };
  return h;
}
}  // namespace

void installHooks(Hooks h) {
  if (h.texture) installed().texture = std::move(h.texture);
  if (h.canTouchLabel) installed().canTouchLabel = std::move(h.canTouchLabel);
  if (h.touchedSlot) installed().touchedSlot = std::move(h.touchedSlot);
}

const Hooks& hooks() { return installed(); }

}  // namespace kelmora::spine
