#pragma once
// The marketplace's new sale: an item of the colony's stock, an amount and a price for one slot
// position, and a callback the sale calls once it is sent. Until it arrives it is a stand-in popup
// under its name that keeps the position and the callback.

#include <functional>
#include <utility>

#include "game/ui/popups/StandInPopup.h"

namespace korvane {

class CreateSalePopup : public kelmora::Object, public StandInPopup {
  KEL_CLASS(CreateSalePopup, "ostrane.ui.popups.CreateSalePopup", kelmora::Object)
 public:
  CreateSalePopup(kelmora::Value position, std::function<void()> callback)
      : StandInPopup("CreateSalePopup", kelmora::Value::list({position})),
        _position(std::move(position)),
        _callback(std::move(callback)) {}
  const kelmora::Value& getPosition() const { return _position; }
  const std::function<void()>& getCallback() const { return _callback; }

 protected:
  kelmora::ObjectPtr asObject() override { return sharedFrom(this); }

 private:
  kelmora::Value _position;
  std::function<void()> _callback;
};

}  // namespace korvane
