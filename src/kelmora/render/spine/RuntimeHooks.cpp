/*
 * Hands the runtime its three callbacks, each of which looks up its service only when called.
 */
#include "kelmora/render/spine/RuntimeHooks.h"

#include "kelmora/foundation/events/Events.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "lib/spine/Skeleton.h"

namespace kelmora::spine {

// RuntimeTouch::getType() passes the framework's number through unconverted, so both enums must
// agree on these values or touches would be misread.
static_assert(::spine::TouchInput::TYPE::Down == Touch::TYPE::Down &&
              ::spine::TouchInput::TYPE::Move == Touch::TYPE::Move && ::spine::TouchInput::TYPE::Up == Touch::TYPE::Up);

void installRuntimeHooks() {
  ::spine::installHooks({
      [](const std::string& name) { return DeckService::instance().getTextureData(name).texture; },
      [](const Value& label) { return TouchInputService::instance().canTouchLabel(label); },
      [](const Value& slotName) { Events::instance().fire(::spine::Skeleton::EVENTS::TouchedSlot, slotName); },
  });
}

}  // namespace kelmora::spine
