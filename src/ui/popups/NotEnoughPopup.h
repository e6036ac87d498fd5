#pragma once
// Tells the player that credits are lacking for an action, with the caller's text. Until the
// priced shortfall list arrives it is the message popup with a buy button, which runs the
// caller's action (the popup closes unless it answers true), and the cancel control.

#include <functional>

#include "ui/popups/Popup.h"

namespace korvane {

class NotEnoughPopup : public Popup {
  KEL_CLASS(NotEnoughPopup, "korvane.ui.popups.Popup", Popup)
 public:
  explicit NotEnoughPopup(kelmora::LocalizedStringPtr text, std::function<bool()> finishCallback = {},
                          kelmora::LocalizedStringPtr finishText = nullptr)
      : Popup(kelmora::_T("NOT_ENOUGH_TITLE", "Not enough"), std::move(text),
              {{"buy", Style::GREEN, finishText ? finishText : kelmora::_T("NOT_ENOUGH_BUY", "Buy"),
                std::move(finishCallback)}}) {}
};

}  // namespace korvane
