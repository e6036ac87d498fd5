#pragma once
// Shared building blocks of many screens: the blurred full-screen background put under windows
// and popups, the on/off slide switch, the rows of statistics popups and the item card of an item
// type. A singleton without state of its own; every call builds new panels, owned by the caller.

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "kelmora/ui/nui/panels/Panel.h"
#include "kelmora/foundation/touches/Touch.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"

namespace kelmora::spine {
class SpineObject;
}

namespace korvane {

class UIHelper : public kelmora::Object, public kelmora::Singleton<UIHelper> {
  KEL_CLASS(UIHelper, "korvane.ui.hud.UIHelper", kelmora::Object)
 public:
  using SwitchFn = std::function<void(bool enabled)>;

  // The item card's width and height in "ui" units.
  static constexpr std::array<double, 2> CardSize{568, 317};
  static constexpr const char* CARD_ID = "identity_card";

  // The skeleton a panel shows, or none.
  static std::shared_ptr<kelmora::spine::SpineObject> skeletonOf(const kelmora::nui::PanelPtr& panel);

  // The blur underlayer: full screen, priority -10, blurring the world below the UI while it shows
  // (shows push the blur, hides pop it; the pushes nest). A new description on every call, since
  // building a tree writes into its descriptions.
  static kelmora::Value underlayer();

  // An on/off switch added to `container`; returns its knob. `onPressed` hears the new state as
  // the flip starts, `onFinished` when its animation has ended. The switch panel keeps `enabled`,
  // `switching` and `moved` in its fields.
  kelmora::nui::PanelPtr createSwitch(const kelmora::nui::PanelPtr& container, bool enable,
                                      std::array<double, 2> offset, SwitchFn onPressed, SwitchFn onFinished,
                                      const std::string& id = "switch");

  // Appends a statistic row to `list` and records it in `stats` under `stat`. Odd rows wear the
  // skin "odd", even ones "even_left"; the caller writes the value into POPUP_SHIP_STAT_VALUE_NUMBER.
  kelmora::nui::PanelPtr addStat(const std::string& stat, const kelmora::Value& name,
                                 const kelmora::nui::PanelPtr& list, kelmora::Value stats);

  // The card of an item type, not shown. `connectionInfo` is {produced_from, used_for} or nil;
  // with `position` (the touch's screen position in pixels) the card is kept on the screen.
  kelmora::nui::PanelPtr createItemCard(const std::string& item, std::array<double, 2> offset,
                                        const kelmora::Value& connectionInfo = {},
                                        std::optional<kelmora::TouchPoint> position = std::nullopt);

  // Where createItemCard puts a card, in "ui" units (what the placement rule gives).
  static std::array<double, 2> cardPosition(std::array<double, 2> offset, std::optional<kelmora::TouchPoint> position);

  // An integer (rounded down) in a base up to 36 with digits 0-9 and A-Z; base 10 or none is the
  // plain decimal text.
  static std::string basen(double n, std::optional<int> base = std::nullopt);
  // "<c:" + each component in base 16 without leading zeros + ">".
  static std::string byteColorToHexTag(const kelmora::Value& color);

  static constexpr const char* SWITCH_SKELETON = "ui/popups/switch.json";
  static constexpr const char* SWITCH_BUTTON_SKELETON = "ui/popups/switch_button.json";
  static constexpr const char* STAT_SKELETON = "ui/popups/popup_ship_stat_item.json";
  static constexpr const char* CARD_SKELETON = "ui/popups/tooltip.json";

 private:
  static void flip(const kelmora::nui::PanelPtr& toggle, const kelmora::nui::PanelPtr& knob, bool slide);
};

}  // namespace korvane
