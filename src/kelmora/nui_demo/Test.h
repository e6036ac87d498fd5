#pragma once
// The panel kit's demonstration gallery: a scrolling grid of entry buttons, one per scene; a tap
// opens the scene under a Back button, and Back destroys it and brings the menu back where it
// was scrolled. NUI::test() opens it over whatever is on screen.

#include <string>
#include <variant>
#include <vector>

#include "kelmora/nui_demo/Scenes.h"
#include "platform/gfx/Layer.h"

namespace kelmora::nui::demo {

class Test {
 public:
  // A scene name (labelled with the name) or a builder (labelled with its place, from 1).
  using Entry = std::variant<std::string, SceneBuilder>;

  // The gallery's own entries, in menu order.
  static const std::vector<std::string>& entryNames();
  // Builds the gallery, shows it on the layer and returns its root.
  static PanelPtr open(const platform::gfx::LayerPtr& layer);
  static PanelPtr open(const platform::gfx::LayerPtr& layer, const std::vector<Entry>& entries);
};

// Makes NUI::test() open this gallery (the loader calls it; the kit itself knows no gallery).
void install();

}  // namespace kelmora::nui::demo
