#pragma once
// The visiting merchant; owned by GameController. Its offers, piggybank and save record arrive with the merchant.

#include "platform/core/Object.h"

namespace korvane {

class Merchant : public kelmora::Object {
  KEL_CLASS(Merchant, "korvane.game.Merchant", kelmora::Object)
};

}  // namespace korvane
