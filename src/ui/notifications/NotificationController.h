#pragma once
// The short notifications, drawn on the renderer's system layer above everything else. Their
// banners arrive with the notifications; until then none shows and none blocks a touch.

#include "kelmora/system/RenderService.h"
#include "kelmora/touches/Touch.h"
#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class NotificationController : public kelmora::Object {
  KEL_CLASS(NotificationController, "korvane.ui.notifications.NotificationController", kelmora::Object)
 public:
  const kelmora::gfx::LayerPtr& getLayer() const { return kelmora::RenderService::instance().getSystemLayer(); }
  // True while the notification on screen blocks touches.
  bool handleTouch(const kelmora::TouchPtr&) { return false; }
};

}  // namespace korvane
