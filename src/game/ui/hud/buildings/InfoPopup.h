#pragma once
// The base of the building information popups: one life on the window stack, the close region,
// the refresh while the popup is the top window, the press-and-hold cards of items and workers,
// and the widget builders wired for those presses. A subclass supplies the layout
// (_createLayout) and its data (_setupData, _updateData, _recalculateData).
//
// The popup holds its building weakly: a building can leave the map while its popup is open (a
// house replaced by its upgrade, emptied wreckage, a demolition). Once it is gone the popup stops
// refreshing and takes itself off the window stack.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/buildings/Building.h"
#include "game/core/Updatable.h"
#include "game/ui/Window.h"
#include "game/ui/hud/buildings/IconUtil.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora::spine {
class SpineObject;
}

namespace korvane {

class StaffSlots;

class InfoPopup : public kelmora::Object, public virtual Window, public Updatable {
  KEL_CLASS(InfoPopup, "korvane.ui.hud.buildings.InfoPopup", kelmora::Object)
 public:
  using PanelPtr = kelmora::nui::PanelPtr;
  using ItemEntry = IconUtil::ItemEntry;
  using SpecialistEntry = IconUtil::SpecialistEntry;
  using SpecialistEntryPtr = IconUtil::SpecialistEntryPtr;
  using SpecialistList = IconUtil::SpecialistList;
  // What a press on an item widget hands to _onItemPressed.
  struct ItemTouch {
    PanelPtr spine;
    std::string itemType;
  };

  // The item card's place above its widget.
  static constexpr std::array<double, 2> CARD_OFFSET{0, 250};
  // How long a delayed press waits before it opens a card.
  static constexpr double PRESS_DELAY = 0.1;

  explicit InfoPopup(const kelmora::ObjectPtr& building);
  ~InfoPopup() override;

  // Builds the popup once (the layout and its data); every entry point below calls it first, so
  // a popup made with make_shared is ready when it is pushed.
  void initialize();

  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  void hide() override;
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  std::optional<bool> isShowing() const override;
  // Refreshes the data; once the building is gone, takes the popup off the window stack instead.
  void update(double deltaTime) override;

  void setOnCancelCallback(std::function<void()> callback) { _onCancelCallback = std::move(callback); }
  // The building while it stands; none once it has been destroyed.
  kelmora::ObjectPtr getBuilding() const;
  void hideIdentityCard();

  const PanelPtr& getView();
  const PanelPtr& getIdentityCard() const { return _identityCard; }
  // The "main_popup" panel and its skeleton, and the text a tag of that skeleton shows now.
  PanelPtr getMainPanel();
  std::shared_ptr<kelmora::spine::SpineObject> getMainSkeleton();
  std::string getText(const std::string& tag);
  // Taps the close region as a player would.
  void pressCancel();

  // The cards: one at a time, kept by a second press on its item or icon, closed on release.
  void _onItemPressed(const ItemTouch& record);
  void _onSpecialistPressed(const SpecialistEntry& entry);
  void _onTouchesReleased();

  // The building's class, as the popups test it: the building, or none when it is of another.
  template <typename T>
  std::shared_ptr<T> buildingAs() const {
    return std::dynamic_pointer_cast<T>(getBuilding());
  }

 protected:
  // The base construction: the view, the close region, title, description and a building tip,
  // then _setupData and _updateData. Subclasses that build themselves replace it.
  virtual void _setupLayout();
  virtual void _setupData() {}
  // Every version returns at once while the view is not showing.
  virtual void _updateData() {}
  virtual void _recalculateData() {}
  virtual PanelPtr _createLayout() = 0;

  // A tap on the "cancel" region of the "main_popup" skeleton closes the popup.
  void _bindCancel();
  bool _viewShowing() const { return _view && _view->isShowing(); }

  void _updateSpecialists(const SpecialistList& list, const StaffSlots& slots);
  void _updateProgressItems(const std::vector<ItemEntry>& list, const SlotMap& slots);
  void _updateItems(const std::vector<ItemEntry>& list, const SlotMap& slots);
  virtual void _showProgressItems(const std::vector<ItemEntry>& list, std::function<void()> update);
  void _showSpecialists(const SpecialistList& list, const StaffSlots& slots);

  virtual PanelPtr _createProgressResourceItem(const std::string& itemType, std::optional<double> amount = {},
                                               double scale = 1, std::optional<double> max = {},
                                               const std::string& skin = IconUtil::STANDARD_SKIN,
                                               double width = IconUtil::ITEM_SIZE,
                                               double height = IconUtil::ITEM_SIZE);
  PanelPtr _createResourceItem(const std::string& itemType, std::optional<double> amount = {}, bool infinity = false,
                               double scale = 1, const std::string& skin = IconUtil::STANDARD_SKIN);
  PanelPtr _createResourceArrow(std::optional<double> percentage = {}, double scale = 1,
                                const std::string& skin = IconUtil::STANDARD_SKIN);
  std::pair<PanelPtr, SpecialistEntryPtr> _createSpecialistIcon(const std::string& specialistType, int index,
                                                                int typeIndex);
  // Wires an item widget's press: at once, or after PRESS_DELAY when the touch has not moved.
  void _wireItem(const PanelPtr& item, const std::string& itemType, bool delayed);
  // One specialist icon per place of `places` (type -> count) into `list`, in SPECIALIST_ORDER.
  void _addSpecialists(SpecialistList& list, const kelmora::Value& places, const PanelPtr& into);

  // Off every window stack and out of the UI loop.
  void _close();
  // A text of the "main_popup" skeleton.
  void _setText(const std::string& tag, const std::string& text);
  // The building's name and description, or "" once it is gone.
  std::string _buildingName() const;
  std::string _buildingDescription() const;
  // A text slot's description for the layouts: {"string": text}.
  static kelmora::Value tag(const std::string& text = "");
  // A touch region's description: highlight `<name>_additive`, the sound "click", expanded over
  // the slots named.
  static kelmora::Value region(const std::string& name, std::vector<std::string> expand = {});
  // The building's icon (IconLoader) in the "main_popup" frame at `at` (its thumbnail slot, in
  // frame units), in place of that slot's own picture; a new one on every show.
  void _attachBuildingIcon(double depth, std::array<double, 2> offset, double scaleMultiplier,
                           std::array<double, 2> at);
  // A localised text filled with `values`.
  static std::string format(const char* key, const char* text, const kelmora::Value& values = {});

  std::function<void()> _onCancelCallback;
  std::string _title;
  std::string _description;
  std::string _tip;

 private:
  bool _buildingGone() const;
  void _startTouchWatcher();
  void _stopTouchWatcher();
  void _showCard(const PanelPtr& card, const PanelPtr& over, kelmora::Value mark);

  PanelPtr _thumbnail;
  std::weak_ptr<kelmora::Object> _building;
  bool _hadBuilding = false;
  bool _initialized = false;
  bool _closing = false;
  kelmora::platform::gfx::LayerPtr _showLayer;
  PanelPtr _identityCard;
  // The item type (a string) or the specialist index (a number) of the open card.
  kelmora::Value _cardMark;
  int _specialistCount = 0;
  // Counts presses and releases, so that a delayed press knows it is still the current one.
  int _pressSerial = 0;
  std::weak_ptr<kelmora::Touch> _pressTouch;
  kelmora::TimerPtr _pressTimer;
  int _watcher = -1;
};

}  // namespace korvane
