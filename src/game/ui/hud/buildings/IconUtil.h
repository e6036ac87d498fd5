#pragma once
// The small animated widgets of the building popups and of the selected building's panel: item
// widgets with and without a fill bar, the arrow of a production chain, the specialist icons of
// staff and resident places, a worker's identity card, and the production-chain display of
// production, power and oxygen buildings with its refresh. Every operation is static.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/colony/buildings/ProductionBuilding.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Object.h"

namespace korvane {

class Peep;
class StaffSlots;

class IconUtil : public kelmora::Object {
  KEL_CLASS(IconUtil, "korvane.ui.hud.buildings.IconUtil", kelmora::Object)
 public:
  static constexpr const char* PROGRESS_ITEM_FILE = "ui/popups/resource_item_progress.json";
  static constexpr const char* STATIC_ITEM_FILE = "ui/popups/resource_item_static.json";
  static constexpr const char* ARROW_FILE = "ui/popups/chain_arrow.json";
  static constexpr const char* STANDARD_SKIN = "standard";
  static constexpr const char* BRIGHT_SKIN = "building_selection_info";
  static constexpr double ITEM_SIZE = 165;
  static constexpr double ARROW_WIDTH = 150;
  static constexpr const char* SPECIALIST_FILE = "ui/popups/specialist_icon.json";
  static constexpr double SPECIALIST_SIZE = 110;
  static constexpr const char* CARD_FILE = "ui/popups/tooltip.json";
  static constexpr const char* CARD_ID = "identity_card";
  static constexpr double CARD_PRIORITY = 30;

  // The glow of items without a colour of their own.
  static constexpr std::array<int, 4> White{255, 255, 255, 255};
  // Places and icons go lowest peep level first.
  static constexpr std::array<const char*, 3> SPECIALIST_ORDER{"worker", "engineer", "scientist"};
  // The letter on a specialist icon, by type; "" for an unknown type.
  static std::string SPECIALIST_LETTERS(const std::string& specialistType);

  // One icon of a staff or resident place: `index` runs over all icons of a popup, `typeIndex`
  // over those of its type (both from 1). `working` is true while the icon shows a worker at work.
  struct SpecialistEntry {
    bool working = false;
    kelmora::nui::PanelPtr spine;
    int index = 0;
    std::string specialistType;
    int typeIndex = 0;
    // Show animations under way; the refresh leaves the icon's state alone meanwhile.
    int appearing = 0;
  };
  using SpecialistEntryPtr = std::shared_ptr<SpecialistEntry>;
  // The icons of each type in place order, keyed by the types of SPECIALIST_ORDER.
  using SpecialistList = std::map<std::string, std::vector<SpecialistEntryPtr>, std::less<>>;

  // One item of a chain: its widget, and for inputs the capacity that fills its bar.
  struct ItemEntry {
    kelmora::nui::PanelPtr item;
    double max = 0;
    std::string itemType;
  };

  // What the chain display needs of its host (a building popup or the selected building's panel).
  struct ProductionDisplay : colony::OutputIconView {
    virtual ~ProductionDisplay() = default;
    // The outputs of a building that draws its own fill (the port's expansions).
    void setOutputIcons(const std::string& countText, double fraction) override;
    // A panel tree holding the list "production_list" (and, in popups, "main_popup").
    virtual kelmora::nui::PanelPtr getView() = 0;
    virtual kelmora::ObjectPtr getBuilding() = 0;
    // The widget builders with the host's own touch wiring; by default the plain ones.
    virtual kelmora::nui::PanelPtr _createResourceItem(const std::string& itemType, std::optional<double> amount,
                                                       bool infinity, double scale, const std::string& skin) {
      return createResourceItem(itemType, amount, infinity, scale, skin);
    }
    virtual kelmora::nui::PanelPtr _createProgressResourceItem(const std::string& itemType, std::optional<double> amount,
                                                               double scale, std::optional<double> max,
                                                               const std::string& skin) {
      return createProgressResourceItem(itemType, amount, scale, max, skin);
    }
    virtual void setBufferArrow(const kelmora::nui::PanelPtr& arrow) { _bufferArrow = arrow; }
    // The host's own set-up steps, run unless the set-up is told to skip them.
    virtual void _recalculateData() {}
    virtual void _setupStaff() {}

    std::vector<ItemEntry> _inputItems;
    std::vector<ItemEntry> _outputItems;
    kelmora::nui::PanelPtr _bufferArrow;
  };

  // "RESOURCE_BOX_COUNT" shows the amount; without one, nothing. "TARGET_NUMBER" shows max.
  static kelmora::nui::PanelPtr createProgressResourceItem(const std::string& itemType, std::optional<double> amount = {},
                                                           double scale = 1, std::optional<double> max = {},
                                                           const std::string& skin = STANDARD_SKIN,
                                                           double width = ITEM_SIZE, double height = ITEM_SIZE);
  // The amount wins over `infinity`, which shows "∞" when there is no amount.
  static kelmora::nui::PanelPtr createResourceItem(const std::string& itemType, std::optional<double> amount = {},
                                                   bool infinity = false, double scale = 1,
                                                   const std::string& skin = STANDARD_SKIN);
  // "CHAIN_ARROW_PERCENTAGE" shows "<percentage>%", or nothing without one.
  static kelmora::nui::PanelPtr createResourceArrow(std::optional<double> percentage = {}, double scale = 1,
                                                    const std::string& skin = STANDARD_SKIN);
  // An icon of the type's skin and letter; it plays nothing by itself.
  static kelmora::nui::PanelPtr createSpecialistIcon(const std::string& specialistType, int index = 0,
                                                     int typeIndex = 0);
  // The card of a peep: its name, motto, status, mood, type and face.
  static kelmora::nui::PanelPtr createIdentityCard(const Peep& peep);
  // Poses every icon in its state from the setup pose and plays its show animation; the places
  // switched off are the last icons in SPECIALIST_ORDER.
  static void showSpecialists(const SpecialistList& list, const StaffSlots& slots);
  // Follows the places: faces, job starts and stops, and the places switched off. An icon that is
  // appearing or disappearing keeps its state.
  static void updateSpecialists(const SpecialistList& list, const StaffSlots& slots);

  // Shows the hidden widgets (then runs `update` at once when any was hidden), plays their show
  // animations, and runs `update` again when the last one has ended.
  static void showProgressItems(const std::vector<ItemEntry>& list, std::function<void()> update);

  // Builds the chain into the host's "production_list": power plants, production buildings and
  // oxygen plants; other buildings get nothing.
  static void setupProductionDisplay(ProductionDisplay& display, const kelmora::ObjectPtr& building, double scale = 1,
                                     bool skipPopupSetups = false, bool brightSkin = false);
  // Input fills, the arrow's percentage and the outputs of a production building's chain.
  static void updateProductionData(ProductionDisplay& display);
  // A bar's fill: never its end, so a full bar still shows it can take no more.
  static constexpr double MAX_FILL = 0.99;

  // The whole-number text of a count (0.5 steps and beyond are shown as they are).
  static std::string countText(double amount);
};

}  // namespace korvane
