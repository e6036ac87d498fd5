/*
 * Builds the panel of an InputPopup on the general popup skeleton, with the given name in the
 * title tag and the skeleton's cancel region closing the popup. The panel is only returned:
 * nothing here stores it in the popup or shows it, so that is left to the caller.
 */
#pragma once
// The look of a text-entry popup that has not arrived yet: the message popup's body titled with
// the popup's name, whose cancel control closes the popup.

#include <memory>
#include <string>

#include "kelmora/ui/nui/NUI.h"
#include "game/ui/popups/InputPopup.h"

namespace korvane {

inline kelmora::nui::PanelPtr standInTextEntryLayout(InputPopup& popup, const std::string& id, const std::string& name) {
  using kelmora::Value;
  using kelmora::nui::NUI;
  Value tags = Value::record({{"POPUP_BIG_TITLE", Value::record({{"string", name}})},
                              {"POPUP_BIG_CONTENT", Value::record({{"string", ""}})},
                              {"SMALLER_TEXT", Value::record({{"string", ""}})}});
  Value touch = Value::record({{"cancel", Value::record({{"alpha", "cancel_additive"},
                                                         {"expand", Value::list({"cancel", "cancel_additive"})},
                                                         {"sound", "cancel"}})}});
  auto view = NUI::create(Value::record(
      {{"id", id},
       {"priority", 50},
       {"scaler", NUI::Scaler::Popups},
       {"size", Value::list({1600, 900})},
       {"flags", NUI::Flags::TouchBlock},
       {"spine", Value::record({{"file", "ui/popups/popup_general_big.json"}, {"tags", tags}, {"touch", touch}})}}));
  if (auto spine = view->getSpine()) {
    // The handler lives in the view, so it holds the popup weakly; a strong pointer would let the
    // view keep its own popup alive. Once the popup is gone a tap closes nothing, yet the region
    // still answers true.
    std::weak_ptr<InputPopup> weak = kelmora::sharedFrom(&popup);
    spine->onTouch("cancel", Value(), Value(), [weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->close();
      return Value(true);
    });
  }
  return view;
}

}  // namespace korvane
