#pragma once
// What the text-entry popups share: whether the device has an on-screen keyboard, the entry
// controller of a skeleton's text slot, and the result line written in a colour.

#include <memory>
#include <string>

#include "kelmora/foundation/startup/PlatformBridges.h"
#include "kelmora/foundation/tools/TextEntryController.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"

namespace korvane::textentry {

// Phones have one; the desktop build has none and fills fields with preset texts instead.
inline bool hasOnScreenKeyboard() { return kelmora::PlatformBridges::has(kelmora::PlatformBridges::KEYBOARD); }

inline std::shared_ptr<kelmora::spine::SpineObject> skeletonOf(const kelmora::nui::PanelPtr& panel) {
  return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
}

inline kelmora::TextEntryControllerPtr fieldOf(const kelmora::nui::PanelPtr& panel, const std::string& tag) {
  auto s = skeletonOf(panel);
  return s ? std::dynamic_pointer_cast<kelmora::TextEntryController>(s->getTextEntryController(tag)) : nullptr;
}

inline std::string entered(const kelmora::nui::PanelPtr& panel, const std::string& tag) {
  auto field = fieldOf(panel, tag);
  return field ? field->getEnteredText() : std::string();
}

// "<c:RRGGBB>text</>".
inline std::string coloured(const std::string& colour, const std::string& text) {
  return "<c:" + colour + ">" + text + "</>";
}

}  // namespace korvane::textentry
