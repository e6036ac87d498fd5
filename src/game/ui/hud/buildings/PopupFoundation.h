#pragma once
// The information popup of a construction site: per material how many are delivered of how many
// are needed, then the construction's progress. While materials are missing it offers to buy all
// of them from the merchant and, for a rewarded video, part of one of them.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/ui/hud/buildings/InfoPopup.h"

namespace korvane {

namespace colony {
class Foundation;
}
class NotEnoughPopup;

class PopupFoundation : public InfoPopup {
  KEL_CLASS(PopupFoundation, "korvane.ui.hud.buildings.PopupFoundation", InfoPopup)
 public:
  static constexpr const char* SKELETON = "ui/popups/popup_storage.json";
  static constexpr const char* MERCHANT_SKELETON = "ui/popups/popup_construction_bob.json";
  static constexpr const char* ADS_SKELETON = "ui/popups/popup_construction_bob_ads_text.json";
  static constexpr const char* WATCH_SKELETON = "ui/popups/popup_expedition_button_active.json";
  static constexpr const char* VIDEO_ICON_SKELETON = "ui/main_screen/resource_building_item_overhead.json";
  static constexpr int COLUMNS = 8;
  static constexpr int MERCHANT_SLOTS = 6;
  static constexpr double ITEM_SCALE = 1.1;
  static constexpr double ICON_DEPTH = 2500;
  using Amounts = std::map<std::string, int, std::less<>>;

  explicit PopupFoundation(const kelmora::ObjectPtr& building) : InfoPopup(building) {}

  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  void hide() override;

  // Needed less delivered and on its way, for the materials the merchant sells.
  void _generateMissingAmounts();
  void _updateMerchant();
  bool _updateVideoAd();
  bool _updateVideoAdState();
  // Buys every missing material at the merchant's price; all or nothing.
  void _fillSlotsForCredits();
  void _onBuyPressed();
  void _onWatchPressed();
  void _onVideoClosed();

  const std::vector<ItemEntry>& getItems() const { return _items; }
  const Amounts& getMissingAmounts() const { return _missingAmounts; }
  std::optional<double> getFinalMerchantPrice() const { return _finalMerchantPrice; }
  bool isShowingMerchantButton() const { return _showingMerchantButton; }
  const std::optional<std::string>& getVideoResource() const { return _videoResource; }
  int getVideoAmount() const;
  double getVideoPrice() const { return _videoPrice; }
  bool isVideoPanelShowing() const;
  kelmora::nui::PanelPtr getMerchantButton() const { return _merchantButton; }
  kelmora::nui::PanelPtr getAdsPanel() const;
  // The not-enough dialog of the last fill the player could not pay, while it lives.
  std::shared_ptr<NotEnoughPopup> getNotEnoughPopup() const { return _notEnough.lock(); }

  // The merchant's price of `materials` (item type -> count).
  static double merchantPrice(const Amounts& materials);
  // The video offer for `missing` of a type: halved until the merchant asks at most `limit`.
  static int videoAmount(const std::string& itemType, int missing, double limit, double* price = nullptr);
  // Whether the player holds the trigger after which both offers are made.
  static bool offersUnlocked();

 protected:
  void _setupData() override;
  void _updateData() override;
  kelmora::nui::PanelPtr _createLayout() override;

 private:
  std::shared_ptr<colony::Foundation> site() const;
  void _attachOffers();
  void _onGetMore();

  Amounts _missingAmounts;
  std::vector<ItemEntry> _items;
  std::optional<double> _finalMerchantPrice;
  bool _showingMerchantButton = false;
  std::optional<std::string> _videoResource;
  kelmora::Value _videoRes;
  double _videoPrice = 0;
  bool _showing = false;
  kelmora::nui::PanelPtr _merchantButton;
  kelmora::nui::PanelPtr _videoIcon;
  std::string _siteName;
  std::weak_ptr<NotEnoughPopup> _notEnough;
};

}  // namespace korvane
