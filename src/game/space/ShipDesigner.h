#pragma once
// The fitting screen for the player's main ship and space station: category tabs, an inventory
// grid of the owned parts, the hull with its part slots, the information panel and the
// statistics tooltip. Parts move by drag and drop between the grid and the slots and between two
// slots; the designer edits the player's hull record and parts list in place and the game is
// saved when it closes.
//
// One designer for the whole game, kept from its first opening. It is a bottom HUD: the stack
// shows it on the HUD layer and hides it when it is popped or covered (the shop). Every show
// rebuilds the tabs, hull, slots and inventory from the player's records.
//
// The panel ids, touch areas and animation names are shared with the tutorial's steps, which
// point arrows at them and filter touches by them.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "game/core/GameEvents.h"
#include "game/core/Updatable.h"
#include "game/ui/hud/BottomHud.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Object.h"
#include "platform/core/Task.h"
#include "platform/core/Value.h"
#include "platform/gfx/Action.h"
#include "platform/gfx/Layer.h"

namespace kelmora::nui {
class GridView;
class Scroll;
}  // namespace kelmora::nui

namespace korvane {

class ShipDesignerAdapter;

class ShipDesigner : public kelmora::Object, public BottomHud, public Updatable {
  KEL_CLASS(ShipDesigner, "korvane.ui.ShipDesigner", kelmora::Object)
 public:
  struct TYPE {
    static constexpr int Ship = 1;
    static constexpr int SpaceStation = 2;
  };
  struct Source {
    static constexpr int Inventory = 1;
    static constexpr int Ship = 2;
  };
  struct EVENTS {
    static constexpr const char* Opened = "opened_ship_designer";
    static constexpr const char* Closed = GameEvents::CLOSED_SHIP_DESIGNER;
    static constexpr const char* SwitchedTab = "changed_ship_designer_tab";
    static constexpr const char* AttachedPart = "attached_ship_part";
    static constexpr const char* DetachedPart = "detached_ship_part";
    static constexpr const char* SlotContentsChanged = "ship_slot_contents_changed";
    static constexpr const char* SpedUpRepair = "sped_up_ship_repair";
    static constexpr const char* ShipUpgraded = GameEvents::SHIP_UPGRADED;
  };
  // Tab number (1-based) to part category, in tab order.
  static constexpr const char* Categories[4] = {"weapon", "shield", "hull", "engine"};
  static constexpr double ShipScale = 3.22;
  // Panning range of a hull view, by the catalogue's hull type.
  struct Bounds {
    double minX, maxX, minY, maxY;
  };
  static const std::map<std::string, Bounds>& BOUNDS();
  // The localised name of a category's tab.
  static kelmora::Value categoryText(const std::string& category);
  static bool isCategoryAvailable(int craft, const std::string& category);

  static std::shared_ptr<ShipDesigner> create();
  ~ShipDesigner() override;

  // --- bottom HUD -------------------------------------------------------------------------------
  void show(const kelmora::platform::gfx::LayerPtr& layer) override;
  void hide() override;
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  bool isShowing() const { return _showing; }
  // The one-second UI loop's refresh while shown.
  void update(double deltaTime) override;

  // --- choosing ---------------------------------------------------------------------------------
  void setShip(int type) { _currentShip = type; }
  int getShip() const { return _currentShip; }
  // An absent tab keeps the active one. Tabs are numbers; a category name is taken too.
  void setTab(const kelmora::Value& tab);
  std::optional<int> getActiveTab() const { return _activeCategory; }
  kelmora::Value getTab() const { return _activeCategory ? kelmora::Value(*_activeCategory) : kelmora::Value(); }

  // --- tutorial locks ---------------------------------------------------------------------------
  // False hides the close button and the tooltip and refuses closing.
  void setCanClose(bool can);
  bool canClose() const { return _canClose; }
  void setTabLockState(bool locked) { _lockedTabs = locked; }
  bool areTabsLocked() const { return _lockedTabs; }
  // True: nothing can be dragged out of the inventory and the slot panel is locked.
  void setDisabledShipPartDrags(bool disabled);
  bool areSlotsLocked() const { return _disabledShipPartDrags; }
  // Only the part with that id (at a level the hull allows) can be dragged out of the grid; a
  // given tab number is switched to first; the drag example shows it.
  void setDesiredPartDragId(const kelmora::Value& partId, const kelmora::Value& categoryNumber = {});
  void resetDesiredPartDragId();
  const kelmora::Value& getDesiredPartDragId() const { return _desiredPartDragId; }
  // The drag example from an inventory cell (the last laid-out one when none is given) to a slot.
  void createFTUEDragElementExample(int targetSlot, const kelmora::nui::PanelPtr& startElement, const kelmora::Value& cfg);
  void removeFTUEDragElementExample();
  const kelmora::nui::PanelPtr& getDragExample() const { return _ftueElement; }
  kelmora::nui::PanelPtr getDragExampleStart() const { return _ftueStart.lock(); }

  // --- queries ----------------------------------------------------------------------------------
  // The player's cap on hull upgrades.
  double getMaximumUpgradeLevel() const;
  // A slot without a part, drawn uniformly; nothing when every slot holds one.
  std::optional<int> getRandomFreeSlot() const;
  kelmora::nui::PanelPtr getSlot(int index) const;
  // The laid-out grid cell of the first displayed part with that id.
  kelmora::nui::PanelPtr findElementInList(const kelmora::Value& id) const;
  const kelmora::nui::PanelPtr& getView() const { return _view; }
  kelmora::nui::PanelPtr getHullView() const { return _hullView; }
  std::shared_ptr<kelmora::nui::Scroll> getScroll() const;
  std::shared_ptr<kelmora::nui::GridView> getGrid() const;
  const kelmora::Value& getShipConfig() const { return _shipConfig; }
  // The owned parts of the active tab, sorted, then the get-more marker.
  const kelmora::Value& getDisplayedList() const { return _list; }
  const std::shared_ptr<ShipDesignerAdapter>& getAdapter() const { return _adapter; }
  const kelmora::Value& getSelectedItem() const { return _selectedItem; }
  int getSelectedIndex() const { return _selectedIndex; }
  int getSelectedSource() const { return _selectedSource; }
  bool isDragging() const { return _dragging; }
  // Where the designer's sounds go (the audio service unless a test listens).
  using SoundPlayer = std::function<void(const std::string& key)>;
  void setSoundPlayer(SoundPlayer player) { _playSound = std::move(player); }

  // The parts the tooltip last previewed (slot -> part), for the statistics shown there.
  const kelmora::Value& getTooltipPreview() const { return _tooltipPreview; }
  // The upgrade cost of the part the information panel shows (material -> amount).
  const kelmora::Value& getCosts() const { return _costs; }
  bool isDescriptionMode() const { return _descriptionToggle; }
  // A selection that the next show puts back (left by a part's not-enough popup).
  bool hasPendingRestore() const { return _restoreConfig.isTable(); }
  bool isRepairFinished() const { return _repairFinished; }
  // The information panel's and the tooltip's panels.
  kelmora::nui::PanelPtr getInformationPanel() const;
  kelmora::nui::PanelPtr getTooltip() const;

  // The advice given with the first not-enough popup of an upgrade.
  static kelmora::Value ONE_TIME_NOT_ENOUGH_RESOURCES_POPUP();
  static constexpr const char* PERMANENT_TRIGGER_FIRST_NOT_ENOUGH_POPUP = "perm_trigger_first_not_enough_popup";

  // --- for the grid's adapter --------------------------------------------------------------------
  // The quality animation of a part ("rarity_" and its quality).
  static std::string qualityAnimation(const kelmora::Value& part);
  double hullLevel() const;
  void _bindTouchToInventoryItem(const kelmora::nui::PanelPtr& element, const kelmora::Value& part, int index, int source);
  void _openShopOnCrates();

  // --- fitting (also used by upgrades and scrapping) ---------------------------------------------
  void _updateList();
  void _stripShip();
  void _clear();

  // --- upgrades, scrapping and repair --------------------------------------------------------------
  // A press gives no costs or resources; a purchase gives the amounts the player held.
  void _upgradeItem(const kelmora::Value& part, const kelmora::Value& costs = {});
  void _upgradeShip(const kelmora::Value& resources = {});
  void _scrap(const kelmora::Value& part);
  void _repair();
  std::shared_ptr<class ShipInfoHolder> _getCurrentShipInfoHolder() const;

  // --- the information panel and the tooltip -------------------------------------------------------
  void _updateInfo();
  void _updateShipInfo();
  void _updateItemInfo();
  void _updateDescription();
  void _updateRepairText(bool requiresRepair = false);
  void _updateShipTooltip(const kelmora::Value& items = {});

 private:
  ShipDesigner();
  void _buildView();
  void _createTabs();
  void _switchTab(std::optional<int> tab);
  void _createHull();
  void _createShipSlots();
  void _createInventory();
  void _updateSlot(int index);
  void _animateShipSlots(const char* animation);
  kelmora::nui::PanelPtr _createInventoryPart(const kelmora::Value& part, bool draggable, const char* animation = "item");
  void _updateItem(const kelmora::nui::PanelPtr& element, const kelmora::Value& part, const char* animation, int source);
  void _setSelectedItem(const kelmora::nui::PanelPtr& element, const kelmora::Value& part, int index, int source);
  void _prepareForDrag(const kelmora::TouchPtr& touch);
  void _onCancelScroll(const kelmora::TouchPtr& touch, const kelmora::nui::PanelPtr& element);
  void _pushItemToSlot(const kelmora::Value& part, int slot, const kelmora::nui::PanelPtr& element);
  void _pushToInventory(const kelmora::nui::PanelPtr& element);
  void _moveToInventory(const kelmora::Value& part, std::optional<int> slot);
  void _moveToSlot(const kelmora::Value& part, int slot, int index);
  void _removeItem(const kelmora::Value& part, std::optional<int> index);
  void _swap(const kelmora::Value& source, const kelmora::Value& target, int sourceIndex, int targetIndex);
  void _onSlotEnter(int slot);
  void _onSlotLeave(int slot);
  void _previewTooltip(const kelmora::Value& items);
  void _refreshInformation();
  void _onClose();
  void _bindOverlay();
  void _tintHull();
  void _setDragLockMark(const kelmora::nui::PanelPtr& cell, bool locked);
  void _showFirstTimeNotEnoughTip();
  void _setRestoreItem(const kelmora::Value& part, int index, int source);
  void _restoreSelectedItem();
  void _clearRestoreItem();
  kelmora::nui::PanelPtr _findUIElementByItemConfig(const kelmora::Value& part) const;
  void _bindInformationTouches();
  void _setShipCostLabels();
  void _fillRepairTexts();
  kelmora::Value _items() const;
  kelmora::Value _ownedParts() const;
  int _slotCount() const;
  std::weak_ptr<ShipDesigner> weak() { return kelmora::sharedFrom(this); }

  int _currentShip = TYPE::Ship;
  kelmora::Value _shipConfig;
  std::optional<int> _activeCategory;
  kelmora::Value _selectedItem;
  std::weak_ptr<kelmora::nui::Panel> _selectedElement;
  int _selectedIndex = 0;
  int _selectedSource = Source::Inventory;
  kelmora::Value _costs = kelmora::Value::table();
  kelmora::Value _list = kelmora::Value::table();
  std::shared_ptr<ShipDesignerAdapter> _adapter;
  kelmora::nui::PanelPtr _view;
  kelmora::nui::PanelPtr _hullView;
  std::vector<kelmora::nui::PanelPtr> _tabs;
  std::map<int, kelmora::nui::PanelPtr> _slots;
  kelmora::platform::gfx::LayerPtr _layer;
  bool _showing = false;
  bool _canClose = true;
  bool _descriptionToggle = false;
  bool _lockedTabs = false;
  bool _disabledShipPartDrags = false;
  bool _dragging = false;
  kelmora::Value _desiredPartDragId;
  kelmora::Value _tooltipPreview;
  kelmora::Value _restoreConfig;
  int _restoreIndex = 0;
  int _restoreSource = Source::Inventory;
  // Set while no repair is under way: a countdown at full health leaves the panel alone, and the
  // end of a repair that the countdown saw running brings the hull's panel back.
  bool _repairFinished = true;
  // Panning: the touch and the hull view's place at the touch down.
  std::optional<std::pair<double, double>> _panTouch, _panView;
  // The tutorial's drag example, the task that animates it and its running move or fade.
  kelmora::nui::PanelPtr _ftueElement;
  std::weak_ptr<kelmora::nui::Panel> _ftueStart;
  kelmora::TaskPtr _ftueTask;
  kelmora::platform::gfx::ActionPtr _ftueAction;
  SoundPlayer _playSound = [](const std::string& key) { kelmora::AudioService::instance().playSound(key); };
};

}  // namespace korvane
