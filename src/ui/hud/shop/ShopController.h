#pragma once
// The build shop. Its pages arrive with the shop.

#include "platform/core/Object.h"

namespace korvane {

class ShopController : public kelmora::Object {
  KEL_CLASS(ShopController, "korvane.ui.hud.shop.ShopController", kelmora::Object)
};

}  // namespace korvane
