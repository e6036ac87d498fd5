#pragma once
// What the road designer shows while it runs, beside the map: its own bottom HUD with a materials
// panel at the bottom left, a tooltip at the bottom right and a row of buttons in the middle. The
// UI shell builds it (the bottom-HUD stack and the button row are the shell's); the designer only
// tells it what to show.

#include <functional>
#include <string>
#include <vector>

#include "kelmora/foundation/localization/Localization.h"
#include "platform/core/Value.h"

namespace korvane {

class RoadDesignerView {
 public:
  struct Button {
    std::string id;
    kelmora::LocalizedStringPtr title;
    std::string skin;
    std::function<void()> callback;
  };

  virtual ~RoadDesignerView() = default;
  // Pushes the view on the HUD's bottom-HUD stack, hiding the bottom HUD below it.
  virtual void show() = 0;
  // Pops it (the bottom HUD below shows again) and clears the button row.
  virtual void hide() = 0;
  // Clears the row, adds the buttons in order and shows the row with its appear animation.
  virtual void setButtons(const std::vector<Button>& buttons) = 0;
  virtual void setButtonSkin(const std::string& id, const std::string& skin) = 0;
  // The tooltip's text slot "TOOLTIP_TEXT".
  virtual void setTooltip(const kelmora::LocalizedStringPtr& text) = 0;
  // The materials panel.
  virtual void showStats(bool shown) = 0;
  // A text slot of the materials panel; the text may hold colour marks.
  virtual void setStatsText(const std::string& slot, const kelmora::Value& text) = 0;
  // An attachment of the materials panel shows the texture ("" for none).
  virtual void setStatsIcon(const std::string& attachment, const std::string& texture) = 0;
};

}  // namespace korvane
