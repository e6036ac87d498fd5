#pragma once
// The notice for a feature that is not in the game yet, with one "OK =)" button that runs the
// given callback, if any, and closes the popup.

#include <functional>

#include "game/ui/popups/Popup.h"

namespace korvane {

class NotImplementedPopup : public Popup {
  KEL_CLASS(NotImplementedPopup, "korvane.ui.popups.NotImplementedPopup", Popup)
 public:
  explicit NotImplementedPopup(std::function<void()> cancelCallback = {})
      : Popup(kelmora::_T("NOT_IMPLEMENTED_POPUP_TITLE", "Feature not implemented"),
              kelmora::_T("NOT_IMPLEMENTED_POPUP_CONTENT",
                          "Sorry, this feature is not implemented in the game yet. Check again soon!"),
              {{"", Style::GREEN, kelmora::_T("NOT_IMPLEMENTED_POPUP_OK", "OK =)"), [cancelCallback] {
                  if (cancelCallback) cancelCallback();
                  return false;
                }}}) {}
};

}  // namespace korvane
