#pragma once
// The marketplace's new sale: a rollout beside a stock picker in which the player picks goods,
// sets how many units to sell and the asking price of the whole offer within the item's range, and
// sends the offer for one slot position of the own shelf. The goods are paid out of the warehouses
// before the offer goes out, all or nothing, and the offer waits in the player's market until the
// server answers (a refused one gives its goods back). The +/- buttons repeat while held, the
// count steps faster and faster.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/ui/Window.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora::spine {
class SpineObject;
}

namespace korvane {

class ResourcePanel;

class CreateSalePopup : public kelmora::Object, public Window {
  KEL_CLASS(CreateSalePopup, "ostrane.ui.popups.CreateSalePopup", kelmora::Object)
 public:
  static constexpr double DEFAULT_PRICE_PERCENTAGE = 1.5;
  static constexpr double DEFAULT_DELAY_BEFORE_HOLD = 0.3;
  static constexpr double MINIMAL_DELAY_WHEN_HOLDING = 0.04;
  static constexpr double HOLD_DELTA = 0.02;
  static constexpr const char* SKELETON = "ui/popups/sale_rollout.json";
  // The four held buttons.
  enum class Button { PriceAdd, PriceSubtract, ResourceAdd, ResourceSubtract };

  // `position` is the slot's place on the own shelf; `callback` runs once the offer is sent.
  CreateSalePopup(kelmora::Value position, std::function<void()> callback);
  ~CreateSalePopup() override;

  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  void hide() override;
  bool handleTouch(const kelmora::TouchPtr& touch) override;

  // The picker's selection: the rollout's colours come back, and the item is set a moment later.
  void pick(const std::string& item);
  void setItem(const std::string& item);
  // One step of a button, as a release inside it gives.
  void step(Button button);
  // A finger down on, up on, or leaving a button; up inside also steps once.
  void pressDown(Button button);
  void pressUp(Button button, bool inside);
  void sell();
  // Off the popup stack, the view and the picker gone; idempotent.
  void close();

  // What the opener and tests look at.
  const kelmora::Value& getPosition() const { return _slot; }
  const std::function<void()>& getCallback() const { return _sellCallback; }
  const std::optional<std::string>& getItem() const { return _item; }
  double getCount() const { return _count; }
  double getPrice() const { return _price; }
  double getPricePercentage() const { return _pricePercentage; }
  double getHoldDelay() const { return _pressAndHoldDelay; }
  bool isSaleEnabled() const { return _saleEnabled; }
  bool isEnabled(Button button) const;
  const std::shared_ptr<ResourcePanel>& getResourcePanel() const { return _resourcePanel; }
  kelmora::nui::PanelPtr getRollout() const { return _rollout; }
  std::shared_ptr<kelmora::spine::SpineObject> skeleton() const;
  bool isClosed() const { return _closed; }

 private:
  void _createLayout();
  void _wire();
  void _refreshControls();
  void _changePrice(int sign);
  void _shortenHoldDelay();
  void _holdTick(Button button);
  // The item's {low, high} unit price in space cash; {0, 0} without a range.
  std::pair<double, double> _range() const;
  double _stock() const;
  double _maxCount() const;

  kelmora::Value _slot;
  std::function<void()> _sellCallback;
  std::optional<std::string> _item;
  double _count = 0;
  double _price = 0;
  double _pricePercentage = DEFAULT_PRICE_PERCENTAGE;
  bool _saleEnabled = false;
  double _pressAndHoldDelay = DEFAULT_DELAY_BEFORE_HOLD;
  bool _pressedAndHolding = false;
  std::optional<Button> _held;
  std::shared_ptr<ResourcePanel> _resourcePanel;
  kelmora::nui::PanelPtr _rollout;
  kelmora::TimerPtr _startTimer;
  kelmora::TimerPtr _repeatTimer;
  kelmora::TimerPtr _pickTimer;
  bool _enabled[4] = {false, false, false, false};
  bool _wired = false;
  bool _closed = false;
};

}  // namespace korvane
