#pragma once
// The player marketplace window: twelve shelves in two views, the player's own sale slots (You)
// and other players' offers picked by the server (Global). It keeps no marketplace state: it
// draws from the player's `Market` and redraws at every "market_update", which every marketplace
// answer of the server ends in.
//
//   auto window = std::make_shared<MarketplaceHud>();
//   window->initialize(Value("random"));
//   windows->push(window);
//
// Shelf positions are those of the server (1 to 12, row by row); an offer elsewhere is logged and
// left off. An offer of an item the catalogue lacks shows without a picture and cannot be bought.
// A touch that would reach the server while the game is offline shows the not-connected popup
// instead; the busy spinner gives up after SPINNER_TIMEOUT seconds without an answer.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "kelmora/foundation/events/Events.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "game/ui/Window.h"

namespace korvane {

class NotEnoughPopup;

class MarketplaceHud : public kelmora::Object, public Window, public kelmora::EventHandler {
  KEL_CLASS(MarketplaceHud, "korvane.ui.hud.MarketplaceHud", kelmora::Object)
 public:
  struct VIEWS {
    static constexpr int You = 1;
    static constexpr int Friends = 2;
    static constexpr int Random = 3;
  };
  // The states of a shelf that holds no offer.
  struct ITEMDATA {
    static constexpr int Create = 1;
    static constexpr int Expand = 2;
    static constexpr int Sold = 3;
  };
  static constexpr int COLUMNS = 6;
  static constexpr int ROWS = 2;
  static constexpr int SHELVES = COLUMNS * ROWS;
  static constexpr const char* SKELETON = "ui/popups/marketplace.json";
  static constexpr const char* SHELF_SKELETON = "ui/popups/shelf.json";
  // Seconds the spinner waits for an answer before it hides by itself.
  static constexpr double SPINNER_TIMEOUT = 10;

  // What a shelf shows: nothing, an offer (the server's record), or one of ITEMDATA.
  struct Shelf {
    kelmora::nui::PanelPtr panel;
    std::optional<int> itemData;
    kelmora::Value offer;
    kelmora::Value slotId;
    bool shown() const { return itemData.has_value() || !offer.isNil(); }
  };

  ~MarketplaceHud() override;

  // Keeps the opening tab ("random" opens the Global view, anything else You) and builds the view.
  void initialize(const kelmora::Value& tab = {});
  // Opens the window: the own and the Global listing are asked for, the opening view is drawn and
  // "opened_marketplace" fired. A window hidden before builds a fresh view.
  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  // Stops listening, destroys the view.
  void hide() override;
  // The view has the touch; the window takes every touch.
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  std::optional<bool> isShowing() const override { return !_hidden; }
  // "market_update": the current view is drawn again and the spinner hides.
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

  // Unless hidden, draws the opening view again.
  void refreshView();
  // The market's own listing arrived: the opening view again, when the view exists.
  void refreshItem(const kelmora::Value& slotId);
  // Clears the market's Global listing and asks the server for `max_slot_count` offers.
  void refreshRandomItems();
  void refresh();
  void refreshMeItems();

  // The not-enough popup for space cash: `price` asked, the missing part priced at one credit per
  // started `credits_to_spacecash`; its purchase deducts the credits with `reason` and adds the
  // missing space cash. Both buttons fire "market_update".
  static std::shared_ptr<NotEnoughPopup> showNotEnoughSpacecash(double price, const std::string& reason);

  // What tests look at.
  const kelmora::Value& getTab() const { return _tab; }
  int getCurrentView() const { return _currentView; }
  // Shelf 1 to SHELVES, row by row.
  const Shelf& getShelf(int position) const { return _shelves.at(static_cast<std::size_t>(position - 1)); }
  const kelmora::nui::PanelPtr& getMarketplacePanel() const { return _marketplace; }
  bool isSpinnerShowing() const { return _spinnerShown; }

 private:
  void _buildView();
  void _wire();
  void _setView(int view);
  void _setShelf(Shelf& shelf, const kelmora::Value& record);
  void _showState(Shelf& shelf, int itemData, const char* animation);
  void _onShelfTouch(int position);
  void _createSale(int position);
  void _collect(const kelmora::Value& slotId);
  void _expandStoragePopup();
  void _showNotEnoughPopup(double amount);
  void _buyItem(const kelmora::Value& offer);
  void _onRefreshTouch();
  void _showSpinner();
  void _hideSpinner();
  // Offline: the not-connected popup, and true.
  bool _offline() const;
  void _askLists();

  kelmora::Value _tab;
  bool _hidden = true;
  int _currentView = VIEWS::You;
  kelmora::nui::PanelPtr _marketplace;
  kelmora::nui::PanelPtr _spinner;
  std::array<Shelf, SHELVES> _shelves;
  bool _spinnerShown = false;
  bool _wired = false;
  kelmora::TimerPtr _spinnerTimer;
};

}  // namespace korvane
