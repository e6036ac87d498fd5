/*
 * Lays out the sale rollout and turns touches into a unit count, a total price and finally an
 * offer for one market slot. The constructor only builds the view; show() wires the touch regions
 * and opens the picker, whose choice goes through pick() to setItem(). Button presses end in
 * step(), which changes _count or _price and then calls _refreshControls() to clamp both, derive
 * the enabled flags and redraw. sell() takes the goods, registers the pending sale and submits it
 * before close(). Once _closed is set, show(), pick(), step() and sell() do nothing.
 */
#include "game/ui/popups/CreateSalePopup.h"

#include <algorithm>
#include <cmath>

#include "game/core/EconomyData.h"
#include "game/core/GameEvents.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/SyncRequests.h"
#include "game/core/items/Item.h"
#include "game/core/player/Credentials.h"
#include "game/core/player/Market.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/ResourcePanel.h"
#include "game/ui/hud/UIHelper.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/ui/nui/NUI.h"

namespace korvane {

namespace {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;
using kelmora::spine::SpineObject;

kelmora::LoggerHandle slog("ostrane.ui.popups.CreateSalePopup");

// Tracks of the rollout's control states, in the order its "show" set plays them.
constexpr int TRACK_SALE = 3, TRACK_CHECKBOX = 8, TRACK_OVERLAY = 20;
// Relies on the enum order matching the button entries of the "show" list: PriceAdd is 0 and gets
// track 4, ResourceSubtract is 3 and gets track 7. Reordering either one alone would draw a
// button's state on another button's track.
constexpr int buttonTrack(CreateSalePopup::Button b) { return 4 + static_cast<int>(b); }
// The stem of both the touch region and the state animations, so it has to match the skeleton's
// names: "price_add" yields "price_add_click", "price_add_enabled" and "price_add_disabled".
constexpr const char* buttonName(CreateSalePopup::Button b) {
  switch (b) {
    case CreateSalePopup::Button::PriceAdd: return "price_add";
    case CreateSalePopup::Button::PriceSubtract: return "price_subtract";
    case CreateSalePopup::Button::ResourceAdd: return "resource_add";
    case CreateSalePopup::Button::ResourceSubtract: return "resource_subtract";
  }
  return "";
}
constexpr CreateSalePopup::Button BUTTONS[] = {CreateSalePopup::Button::PriceAdd, CreateSalePopup::Button::PriceSubtract,
                                               CreateSalePopup::Button::ResourceAdd,
                                               CreateSalePopup::Button::ResourceSubtract};

// Half up; the small bias keeps sums of tenths that land just under a half from rounding down.
double roundHalfUp(double x) { return std::floor(x + 0.5 + 1e-9); }

// Shared by the layout and by the picker's offset in show(), which keeps the two panels side by
// side when the width changes.
constexpr double ROLLOUT_WIDTH = 600;

// Looked up again on each call, so limits and price ranges come from the current configuration and
// not from a copy taken when the popup opened.
Value settings() { return kelmora::config()["marketplace"]; }

Value tag(const Value& text) { return Value::record({{"string", text}}); }

}  // namespace

// Touch wiring waits for show(): the handlers need a weak pointer to this object, and no shared
// pointer owns it yet while the constructor runs.
CreateSalePopup::CreateSalePopup(Value position, std::function<void()> callback)
    : _slot(std::move(position)), _sellCallback(std::move(callback)) {
  _createLayout();
}

CreateSalePopup::~CreateSalePopup() {
  // A timer that was never started is an empty pointer, hence the check.
  for (const auto& timer : {_startTimer, _repeatTimer, _pickTimer}) {
    if (timer) timer->cancel();
  }
}

void CreateSalePopup::_createLayout() {
  // The count and price texts are placeholders until _refreshControls() writes the real ones; the
  // advertising cost falls back to 1 when the configuration has none.
  Value tags = Value::record({{"MESSAGE", tag(Value(kelmora::_T("MARKET_MESSAGE", "Pick an item")))},
                              {"RESOURCE", tag("x0")},
                              {"PRICE", tag(0)},
                              {"ADVERTISE", tag(Value(kelmora::_T("SALE_ROLLOUT_ADVERTISE", "Advertise")))},
                              {"AD_COST", tag(settings()["ad_cost"].isNil() ? Value(1) : settings()["ad_cost"])},
                              {"FREE_AD_IN_X_H", tag("")}});
  Value touch = Value::table();
  for (const char* region : {"exit_click", "price_add_click", "price_subtract_click", "resource_add_click",
                             "resource_subtract_click", "sale_click"})
    touch.set(region, Value::record({{"sound", "click"}}));
  // The place in this list, counted from 1, is the track number that later calls use to replace a
  // state: "sale_disabled" is third (TRACK_SALE), the buttons take 4 to 7 and "checkbox_off" is
  // eighth (TRACK_CHECKBOX). Inserting an entry shifts all tracks behind it.
  Value show = Value::list({"idle", "all_default", "sale_disabled", "price_add_disabled", "price_subtract_disabled",
                            "resource_add_disabled", "resource_subtract_disabled", "checkbox_off"});
  Value rollout = Value::record({{"id", "createsale"},
                                 {"priority", 20},
                                 {"align", NUI::Align::Right},
                                 {"size", Value::list({ROLLOUT_WIDTH, 650})},
                                 {"flags", NUI::Flags::TouchBlock},
                                 {"spine", Value::record({{"file", SKELETON},
                                                          {"scale", 0.7},
                                                          {"flags", int(SpineObject::DefaultShow | SpineObject::ShowOnce)},
                                                          {"animations", Value::record({{"show", show}})},
                                                          {"tags", tags},
                                                          {"touch", touch}})}});
  Value shade = Value::record({{"id", "shade"},
                               {"size", NUI::ScreenSize()},
                               {"touchable", false},
                               {"image", "mask.png"},
                               {"color", Value::list({0, 0, 0, 0.4})}});
  _view = NUI::create(Value::record({{"priority", 5000},
                                     {"scaler", NUI::Scaler::UI},
                                     {"size", NUI::ScreenSize()},
                                     {"flags", NUI::Flags::TouchBlock},
                                     {"children", Value::list({shade, rollout})}}));
  _rollout = _view->find(Value("createsale")).first;
}

std::shared_ptr<SpineObject> CreateSalePopup::skeleton() const { return UIHelper::skeletonOf(_rollout); }

void CreateSalePopup::_wire() {
  // show() can run more than once, and a second pass would register the handlers twice. The flag
  // is set only after a skeleton was found, so a failed attempt is repeated at the next show().
  if (_wired) return;
  auto spine = _rollout ? _rollout->getSpine() : nullptr;
  if (!spine) {
    slog->warn("The sale rollout has no skeleton");
    return;
  }
  _wired = true;
  // Handlers hold the popup weakly: the popup owns the rollout that stores them, and a strong
  // pointer would form a cycle that keeps both alive.
  std::weak_ptr<CreateSalePopup> weak = sharedFrom(this);
  spine->onTouch("exit_click", Value(), Value(), [weak](const kelmora::TouchPtr&) {
    if (auto self = weak.lock()) self->close();
    return Value(true);
  });
  spine->onTouch("sale_click", Value(), Value(), [weak](const kelmora::TouchPtr&) {
    if (auto self = weak.lock()) self->sell();
    return Value(true);
  });
  // Each button needs all three phases: down starts the hold, up ends it with one step, and cancel
  // ends it without a step.
  for (Button b : BUTTONS) {
    const std::string region = std::string(buttonName(b)) + "_click";
    spine->onTouch(region, Value(), Value(kelmora::Touch::TYPE::Down), [weak, b](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->pressDown(b);
      return Value(true);
    });
    spine->onTouch(region, Value(), Value(kelmora::Touch::TYPE::Up), [weak, b](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->pressUp(b, true);
      return Value(true);
    });
    spine->onTouch(region, Value(), Value(kelmora::Touch::TYPE::Cancel), [weak, b](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->pressUp(b, false);
      return Value(true);
    });
  }
}

void CreateSalePopup::show(const kelmora::platform::gfx::LayerPtr& layer, const Value&) {
  if (_closed || !_view) return;
  _layer = layer;
  _wire();
  _view->show(layer);
  // The picker is created once and kept for later calls of show().
  if (!_resourcePanel) {
    _resourcePanel = std::make_shared<ResourcePanel>(_view);
    _resourcePanel->hideZeroItems(true);
    _resourcePanel->hideNotSellableItems(true);
    std::weak_ptr<CreateSalePopup> weak = sharedFrom(this);
    _resourcePanel->showResourcePanel(layer, [weak](const std::string& item, const PanelPtr&) {
      if (auto self = weak.lock()) self->pick(item);
    });
    // The picker stands beside the rollout, not under it.
    const double ui = kelmora::Unpacker::instance().multiplier(Value(NUI::Scaler::UI));
    // The rollout's width is in layout units, so it is scaled before it is used as an offset: a
    // multiplier of 0.5 moves the picker 300 to the left.
    if (const auto& picker = _resourcePanel->getView()) picker->setPos(-ROLLOUT_WIDTH * ui, 0);
  }
  _refreshControls();
  // Greys out the rollout on its own track, above the single control states, until pick() replaces
  // it with "all_default".
  if (auto s = skeleton()) s->setAnimation("all_disabled", true, TRACK_OVERLAY);
}

void CreateSalePopup::hide() {
  if (_view) _view->hide();
}

bool CreateSalePopup::handleTouch(const kelmora::TouchPtr& touch) { return _view && _view->handleTouch(touch); }

void CreateSalePopup::pick(const std::string& item) {
  if (_closed) return;
  if (auto s = skeleton()) s->setAnimation("all_default", false, TRACK_OVERLAY);
  // Only the last of several quick picks reaches setItem(). The timer's closure checks _closed
  // again because the popup may close during the delay.
  if (_pickTimer) _pickTimer->cancel();
  std::weak_ptr<CreateSalePopup> weak = sharedFrom(this);
  _pickTimer = kelmora::Engine::get().after(0.01, [weak, item] {
    if (auto self = weak.lock(); self && !self->_closed) self->setItem(item);
  });
}

double CreateSalePopup::_stock() const {
  auto* economy = EconomyData::current();
  return _item && economy ? std::max(0.0, economy->getItemCount(*_item)) : 0;
}

// The smaller of the slot's limit and the live stock: with a limit of 100 and 7 in stock it is 7.
// Without an item or an economy the stock counts as 0, and so does this.
double CreateSalePopup::_maxCount() const { return std::min(settings()["slot_limit"].asNumber(100), _stock()); }

// Returns either {0, 0} or a pair with 0 < low <= high; the callers' clamping and the division by
// low build on that. The negated comparisons also turn away NaN.
std::pair<double, double> CreateSalePopup::_range() const {
  if (!_item) return {0, 0};
  const Value range = settings()["prices"]["ranges"][*_item];
  // The configured pair is indexed from 1, low first.
  const double low = range[1].asNumber(0), high = range[2].asNumber(0);
  if (!(low > 0) || !(high >= low)) return {0, 0};
  return {low, high};
}

void CreateSalePopup::setItem(const std::string& item) {
  auto* economy = EconomyData::current();
  const double stock = economy ? economy->getItemCount(item) : 0;
  // Starts with the default count or the whole units in stock, whichever is less. The slot limit
  // is applied afterwards by _refreshControls().
  _count = stock > 0 ? std::min(settings()["default_count"].asNumber(20), std::floor(stock)) : 0;
  _item = item;
  _pricePercentage = DEFAULT_PRICE_PERCENTAGE;
  // The price is for the whole offer, not per unit: a low of 2, the factor 1.5 and 7 units give
  // 21. The item and the factor must be set first, because _range() reads _item.
  _price = roundHalfUp(_range().first * _pricePercentage * _count);
  if (auto s = skeleton()) {
    const Value texture = Item::record(item)["texture"];
    if (texture.isString()) s->setAttachment("resource_icon", texture);
  }
  _refreshControls();
}

// Has to follow every change of item, count or price, since the enabled flags that sell() and
// isEnabled() read are derived here. The state is updated even when there is no skeleton to draw
// on.
void CreateSalePopup::_refreshControls() {
  const auto [low, high] = _range();
  if (!_item) {
    _count = 0;
    _price = 0;
  } else {
    // The stock may have fallen since the pick.
    _count = std::max(0.0, std::min(_count, std::floor(_maxCount())));
    // std::clamp needs its lower bound not above the upper one, which _range() and a count of at
    // least 0 guarantee. With a range of 2 to 10 and 5 units, a price of 60 becomes 50.
    _price = std::clamp(_price, low * _count, high * _count);
  }
  const bool any = _item.has_value();
  _saleEnabled = _count > 0 && low > 0;
  _enabled[int(Button::ResourceAdd)] = any && _count < _maxCount();
  // A chosen item can't be stepped down below one unit; a count of 0 arises only from an empty
  // stock or limit.
  _enabled[int(Button::ResourceSubtract)] = any && _count > 1;
  _enabled[int(Button::PriceAdd)] = any && _count > 0 && _price < high * _count;
  _enabled[int(Button::PriceSubtract)] = any && _count > 0 && _price > low * _count;
  if (any && _count > 0) {
    // At an end of the range the factor is brought in line with the clamped price, so that the
    // next step starts from the price on display: with a range of 2 to 10 it becomes 5 at the top
    // and 1 at the bottom. If both ends coincide, the second line wins and leaves 1.
    if (_price >= high * _count) _pricePercentage = high / low;
    if (_price <= low * _count) _pricePercentage = 1;
  }
  auto s = skeleton();
  if (!s) return;
  s->setAnimation("checkbox_off", false, TRACK_CHECKBOX);
  for (Button b : BUTTONS)
    s->setAnimation(std::string(buttonName(b)) + (_enabled[int(b)] ? "_enabled" : "_disabled"), false, buttonTrack(b));
  auto count = kelmora::_T("SALE_ROLLOUT_COUNT", "x${count}");
  count->format(Value::record({{"count", Value(static_cast<long long>(_count))}}));
  s->setString("RESOURCE", Value(count->get()));
  s->setString("PRICE", Value(static_cast<long long>(_price)));
  s->setAnimation(_saleEnabled ? "sale_enabled" : "sale_disabled", false, TRACK_SALE);
}

bool CreateSalePopup::isEnabled(Button button) const { return _enabled[int(button)]; }

// Recomputes the price from the factor first and moves the factor only if the rounded price did
// not change. After a count step the factor therefore usually stays: at low 2 and factor 1.5,
// going from 7 to 8 units turns 21 into 24. On a price step the count is the same, so the factor
// goes to 1.6 and 7 units cost 22. The caller clamps the result through _refreshControls().
void CreateSalePopup::_changePrice(int sign) {
  const double low = _range().first;
  if (!(low > 0) || !(_count > 0)) return;
  const double old = _price;
  _price = roundHalfUp(low * _pricePercentage * _count);
  // A factor step moves the price by at least a tenth of a unit price per unit, so the loop ends;
  // the bound only guards against a broken configuration.
  for (int i = 0; _price == old && i < 1000; ++i) {
    _pricePercentage += 0.1 * sign;
    _price = roundHalfUp(low * _pricePercentage * _count);
  }
}

// Called for count steps only, so a held price button keeps its pace. From 0.3 the delay falls by
// 0.02 a step and reaches the floor of 0.04 after 13 steps.
void CreateSalePopup::_shortenHoldDelay() {
  _pressAndHoldDelay = std::max(MINIMAL_DELAY_WHEN_HOLDING, _pressAndHoldDelay - HOLD_DELTA);
}

// Shared by releases and hold ticks. Each case checks its limit again, because a held button keeps
// ticking after the limit is reached.
void CreateSalePopup::step(Button button) {
  if (!_item || _closed) return;
  const auto [low, high] = _range();
  switch (button) {
    case Button::PriceAdd:
      if (_count <= 0 || _price >= roundHalfUp(high * _count)) return;
      _changePrice(+1);
      _refreshControls();
      return;
    case Button::PriceSubtract:
      if (_count <= 0 || _price <= roundHalfUp(low * _count)) return;
      _changePrice(-1);
      _refreshControls();
      return;
    case Button::ResourceAdd:
      if (_count >= _maxCount()) return;
      _count += 1;
      _changePrice(+1);
      _refreshControls();
      _shortenHoldDelay();
      return;
    case Button::ResourceSubtract:
      if (_count <= 1) return;
      _count -= 1;
      _changePrice(-1);
      _refreshControls();
      _shortenHoldDelay();
      return;
  }
}

void CreateSalePopup::pressDown(Button button) {
  _pressedAndHolding = true;
  _held = button;
  // A timer left from an earlier press of the same button would pass the check in _holdTick() and
  // run beside the new one, doubling the rate.
  if (_startTimer) _startTimer->cancel();
  if (_repeatTimer) _repeatTimer->cancel();
  std::weak_ptr<CreateSalePopup> weak = sharedFrom(this);
  _startTimer = kelmora::Engine::get().after(DEFAULT_DELAY_BEFORE_HOLD, [weak, button] {
    if (auto self = weak.lock()) self->_holdTick(button);
  });
}

void CreateSalePopup::_holdTick(Button button) {
  // Releasing does not cancel the timers; a late tick ends the chain here, as it also does when
  // another button has been pressed since.
  if (_closed || !_pressedAndHolding || _held != button) return;
  // The step comes before the next timer, so a delay it shortened already applies to the coming
  // wait.
  step(button);
  std::weak_ptr<CreateSalePopup> weak = sharedFrom(this);
  _repeatTimer = kelmora::Engine::get().after(_pressAndHoldDelay, [weak, button] {
    if (auto self = weak.lock()) self->_holdTick(button);
  });
}

void CreateSalePopup::pressUp(Button button, bool inside) {
  _pressedAndHolding = false;
  _held.reset();
  if (inside) step(button);
  // After the release's own step, so that the next hold starts slow again.
  _pressAndHoldDelay = DEFAULT_DELAY_BEFORE_HOLD;
}

void CreateSalePopup::sell() {
  if (_closed || !_saleEnabled || !_item || _count <= 0) return;
  if (!GameWorld::exists()) return;
  auto& game = GameWorld::instance();
  SyncRequests* sync = game.getSyncRequests();
  // Offline nothing leaves the warehouses: the player hears so and may try again.
  if (!sync || sync->showNotConnectedPopup()) return;
  const auto& client = sync->getClient();
  auto* economy = game.getEconomy();
  const auto& player = game.getPlayer();
  Market* market = player ? player->getMarket().get() : nullptr;
  if (!client || !economy || !market) return;
  // Copied before the calls below, since _refreshControls() may lower _count and the log should
  // name the amount that was asked for.
  const std::string item = *_item;
  const double count = _count;
  // All or nothing, before the offer exists: a stock that fell since the pick sends nothing.
  if (!economy->payMaterials(Value::record({{item, count}}))) {
    slog->info("The stock no longer covers", count, item, "; nothing is offered");
    economy->recalculateItems();
    _refreshControls();
    return;
  }
  economy->recalculateItems();
  kelmora::Events::instance().fire("sell_item", Value(item), Value(count));
  const int position = _slot.asInt(0);
  // The pending sale is registered before the request goes out, so it is already there when the
  // answer arrives.
  market->addPendingSale(position, item, count);
  client->submitMarketplaceSlot(Value(item), Value(_price), Value(count), _slot);
  const auto& credentials = sync->getCredentials();
  client->getMarketplaceList(Value(Market::TYPES::ME), Value(), credentials ? credentials->getUserId() : Value());
  // Runs while the popup is still open; MARKET_UPDATE follows after close(), so its listeners find
  // the popup already closed.
  if (_sellCallback) _sellCallback();
  close();
  kelmora::Events::instance().fire(GameEvents::MARKET_UPDATE);
}

void CreateSalePopup::close() {
  if (_closed) return;
  // Set before anything is torn down, so a nested call of close() returns at once and timers or
  // touches that still arrive are ignored.
  _closed = true;
  for (const auto& timer : {_startTimer, _repeatTimer, _pickTimer}) {
    if (timer) timer->cancel();
  }
  _pressedAndHolding = false;
  if (GameWorld::exists()) {
    if (const auto& stack = GameWorld::instance().getPopupController()) stack->remove(sharedFrom(this));
  }
  if (_resourcePanel) _resourcePanel->hidePanelView();
  if (_view) {
    _view->hide();
    _view->destroy();
  }
}

}  // namespace korvane
