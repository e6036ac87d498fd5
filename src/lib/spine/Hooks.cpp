/*
 * Keeps one process-wide set of callbacks, built with working defaults on first use. Installing
 * moves in just the non-empty members, so callers of hooks() can invoke each one without testing
 * it.
 */
#include "lib/spine/Hooks.h"

namespace spine {

namespace {
Hooks& installed() {
  static Hooks h{
      [](const std::string&) { return kelmora::platform::gfx::TexturePtr(); },
      [](const kelmora::Value&) { return true; },
      [](const kelmora::Value&) {},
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

}  // namespace spine
