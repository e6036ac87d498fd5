#pragma once
// The watch-ad button that popups offer beside their prices (AdsController::createButton): a
// "tapjoy_button" panel of 280 x 100 on the popups scale with its skeleton, its label in the COST
// tag, and a touch of "refresh_click" calling the callback.

#include <functional>
#include <memory>
#include <string>

#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/ui/nui/panels/Panel.h"

namespace korvane {

struct WatchAdButton {
  static constexpr const char* ID = "tapjoy_button";
  static constexpr const char* SKELETON = "ui/popups/tapjoy_button.json";
  // Idles with `animation` (or "idle"), which also loops on track 1 when given.
  static kelmora::nui::PanelPtr create(const kelmora::LocalizedStringPtr& text, std::function<void()> callback,
                                       const std::string& animation = "");
};

}  // namespace korvane
