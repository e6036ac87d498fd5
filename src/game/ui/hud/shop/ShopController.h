#pragma once
// The build shop: tabs of building cards (food, production, resources, residences), crate packs
// for credits and the offer wall. It opens as the build menu's rollout on the bottom-HUD stack,
// or as a window on the window stack, and always draws on the layer it was built with. Each
// population rebuilds the tab's cards and reveals them one by one on the simulation clock; the
// tutorial restricts what may be bought.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Object.h"
#include "platform/core/Task.h"
#include "platform/core/Value.h"
#include "game/ui/Window.h"
#include "game/ui/hud/BottomHud.h"

namespace korvane {

class BuildMenuController;

class ShopController : public kelmora::Object, public BottomHud, public Window {
  KEL_CLASS(ShopController, "korvane.ui.hud.shop.ShopController", kelmora::Object)
 public:
  struct TABS {
    static constexpr int Food = 1;
    static constexpr int Production = 2;
    static constexpr int Resources = 3;
    static constexpr int Residences = 4;
    static constexpr int Inapps = 5;
    static constexpr int Crates = 6;
  };
  // Tab id to its string: the tab bar's animation and the key of its `shop` list.
  static const std::map<int, std::string>& TABS_MAP();
  struct EVENTS {
    static constexpr const char* ALL_ITEMS_LOADED = "all_items_loaded";
  };
  static constexpr const char* START_BUYING_EVENT = "EVENT_START_BUYING_SHOP_ITEM";
  static constexpr double PAUSE_BETWEEN_ELEMENTS = 0.1;
  static constexpr double FONT_OFFSET[2] = {0, 10};
  static constexpr const char* CARD = "ui/main_screen/build_menu/build_building_item.json";

  using BuyCallback = std::function<void(const std::string& id)>;
  using Callback = std::function<void()>;

  ShopController(BuildMenuController* buildMenu, kelmora::platform::gfx::LayerPtr layer);
  ~ShopController() override;

  // --- both contracts; the layer passed is ignored.
  void show(const kelmora::platform::gfx::LayerPtr& = nullptr) override;
  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value&) override { show(layer); }
  void hide() override;
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  std::optional<bool> isShowing() const override { return isOpen(); }
  bool isOpen() const;
  // Rebuilds the current tab's cards while open, whether or not the player may switch tabs.
  void refresh();

  void setOnBuyCallback(BuyCallback callback) { _onBuy = std::move(callback); }
  void setOnCancelCallback(Callback callback) { _onCancel = std::move(callback); }
  void setOnCloseCallback(Callback callback) { _onClose = std::move(callback); }
  // A list of the ids that may be bought, or none to lift it.
  void setRestrictedItems(const kelmora::Value& items);
  // {id, count}: only that id, while fewer than count of it stand on the map; none or an empty
  // list lifts it.
  void setRestrictedItemToNumBuildings(const kelmora::Value& cfg);
  bool areRestrictionsEnabled() const { return _restrictedItems.isTable() || _restrictedToNum.has_value(); }
  std::optional<int> getCurrentTab() const { return _currentTab; }
  std::optional<int> getLastSavedTab() const { return _lastSavedTab; }
  void setLastSavedTab(const kelmora::Value& tab) { _lastSavedTab = _stringToTabId(tab); }
  void setCanSwitchTabs(bool canSwitch) { _canSwitchTabs = canSwitch; }
  static std::optional<int> _stringToTabId(const kelmora::Value& tab);

  // A tab by id or string; nothing while switching is forbidden or when it is current already.
  void _setTab(const kelmora::Value& tab, bool startup = false);
  bool _isItemAllowed(const std::string& id) const;
  void _setupDisabledItems();
  const std::map<std::string, std::vector<std::string>>& getLockedItems() const { return _lockedItems; }

  // --- what tests and tutorial arrows look at.
  const kelmora::nui::PanelPtr& getView() const { return _view; }
  const kelmora::nui::PanelPtr& getTabBar() const { return _shopSpine; }
  const kelmora::nui::PanelPtr& getList() const { return _list; }
  // The cards of the current population, in order.
  const std::vector<kelmora::nui::PanelPtr>& getCards() const { return _elements; }
  int getPopulation() const { return _population; }
  bool isOfferwallReady() const { return _offerwallReady; }

 private:
  struct Card {
    kelmora::nui::PanelPtr panel;
    std::string id;
    bool locked = false;
    bool allowed = true;
    std::vector<kelmora::nui::PanelPtr> prices;
  };

  void _createLayout();
  void _wire();
  void _cancel();
  void _populateBuildings(const std::string& tab);
  void _addCard(Card card);
  kelmora::nui::PanelPtr _createShopItemUI(const std::string& id, bool locked, Card& card);
  void _createShopItem(const std::string& id, bool locked);
  kelmora::nui::PanelPtr _createResourceItem(const kelmora::Value& texture, const kelmora::Value& amount, double scale = 1);
  void _addPriceRows(Card& card, const std::vector<kelmora::nui::PanelPtr>& entries, bool numbered = true);
  kelmora::nui::PanelPtr _createNewIndicator(const kelmora::Value& id, double x = 220, double y = 520, double priority = 5000);
  void _setTabIndicators();
  void _removeTabIndicators();
  void _startReveal();
  void _reveal(Card& card);
  bool _onCardTouch(const std::string& id, bool locked, const kelmora::nui::PanelPtr& panel);
  bool _atMaximum(const std::string& id) const;

  // --- the crates and credits tabs.
  void _populateCrates();
  void _populateCredits();
  void _addCurrencyConversionItem(const kelmora::Value& cfg);
  kelmora::nui::PanelPtr _createCurrencyConversionItem(const kelmora::Value& cfg, Card& card);
  kelmora::nui::PanelPtr _createInfoButton();
  void _showChestInfo(const kelmora::Value& type);
  void _populateChestItems(const kelmora::nui::PanelPtr& element, const kelmora::Value& type);
  void _onBuyPack(const kelmora::Value& cfg);
  void _onBuyScraps(const kelmora::Value& cfg, std::optional<double> cost = std::nullopt);
  void _onBuySpaceFood(const kelmora::Value& cfg, std::optional<double> cost = std::nullopt);
  void _onBuyFusionCells(const kelmora::Value& cfg, std::optional<double> cost = std::nullopt);
  void _onBuyShipItems(const kelmora::Value& cfg, std::optional<double> cost = std::nullopt);
  void _onBuyCrates(const kelmora::Value& cfg, std::optional<double> cost = std::nullopt);
  void _addCollectableShopItem(const kelmora::Value& element);

 public:
  // The font rule of price texts: {font, offset applied}.
  static std::pair<std::string, bool> _checkCurrencySymbol(const std::string& text);

 private:
  BuildMenuController* _buildMenu = nullptr;
  kelmora::platform::gfx::LayerPtr _layerOwn;
  kelmora::nui::PanelPtr _shopSpine, _closeSpine, _categoryText, _scroll, _list;
  std::optional<int> _currentTab, _lastSavedTab;
  bool _canSwitchTabs = true;
  BuyCallback _onBuy;
  Callback _onCancel, _onClose;
  kelmora::Value _restrictedItems;
  std::optional<std::pair<std::string, double>> _restrictedToNum;
  std::map<std::string, std::vector<std::string>> _lockedItems;
  int _population = 0;
  bool _offerwallReady = false;
  bool _creditsTabAd = false;
  bool _wired = false;
  std::vector<Card> _cards;
  std::vector<kelmora::nui::PanelPtr> _elements;
  kelmora::TaskPtr _revealTask;
};

}  // namespace korvane
