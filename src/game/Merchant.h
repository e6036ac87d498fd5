#pragma once
// The visiting merchant; owned by GameController. Its offers, piggybank and save record arrive
// with the merchant; until then its updates are counted.

#include "platform/core/Object.h"

namespace korvane {

class Merchant : public kelmora::Object {
  KEL_CLASS(Merchant, "korvane.game.Merchant", kelmora::Object)
 public:
  // Renews the offers when their time is up; takes no delta.
  void update() { ++_updates; }
  int getUpdateCount() const { return _updates; }

 private:
  int _updates = 0;
};

}  // namespace korvane
