#pragma once
// The merchant's shop window: discounted offers (one may be free) above, regular offers below,
// the count-down to the next restock, a refresh paid with credits or with a rewarded video, and
// the piggy bank that fills with the credits spent here. The offers, prices and the bank belong to
// the merchant; this window shows them, takes the credits and stores the goods. The merchant
// builds one and pushes that same window every time it is shown.

#include <memory>
#include <string>

#include "game/core/Updatable.h"
#include "game/ui/Window.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora::spine {
class SpineObject;
}

namespace korvane {

class Merchant;

class MerchantPopup : public kelmora::Object, public Window, public Updatable, public kelmora::EventHandler {
  // The window shares the message popup's class-name string.
  KEL_CLASS(MerchantPopup, "korvane.ui.popups.Popup", kelmora::Object)
 public:
  static constexpr const char* SKELETON = "ui/popups/popup_bobs_shop.json";
  static constexpr const char* CELL_SKELETON = "ui/popups/popup_bobs_shop_item.json";
  static constexpr double CELL_WIDTH = 330, CELL_HEIGHT = 200;
  static constexpr const char* REFRESH_PLACEMENT = "Merchant refresh";
  enum class Kind { Free, Discounted, Regular };

  MerchantPopup();

  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  void hide() override;
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  std::optional<bool> isShowing() const override { return _showing; }
  // The instance lives as long as the merchant.
  void destroy() {}
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  // The UI loop's one-second pass: the count-down, or a refill once the offers have expired.
  void update(double deltaTime) override;

  // Refills both rows from the merchant; the old cells are discarded.
  void refresh();
  // What a release on an offer cell, on the refresh, claim and close regions does.
  void buy(const std::string& item);
  void pressRefresh();
  void pressClaim();
  void close();

  // What tests and the screenshots look at.
  kelmora::nui::PanelPtr getTopList() const;
  kelmora::nui::PanelPtr getBottomList() const;
  kelmora::nui::PanelPtr getBody() const { return _body; }
  std::shared_ptr<kelmora::spine::SpineObject> skeleton() const;
  bool isVideoOn() const { return _videoOn; }

 private:
  void _createLayout();
  void _fillRows();
  void _fillRow(const kelmora::nui::PanelPtr& row, const kelmora::Value& items, bool top);
  kelmora::nui::PanelPtr _createCell(const std::string& item, Kind kind);
  void _refreshPiggyBank();
  void _regenerate();
  void _notEnough();

  kelmora::nui::PanelPtr _body;
  bool _showing = false;
  bool _videoOn = false;
  bool _wired = false;
  bool _filled = false;
};

}  // namespace korvane
