// The shop's two tabs that sell no buildings: crate packs for credits, and the offer wall.
#include <algorithm>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/Tapjoy.h"
#include "game/colony/special/CollectablesPackController.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/foundation/system/Analytics.h"
#include "platform/core/Switches.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/shop/ShopController.h"
#include "game/ui/hud/shop/ShopSupport.h"
#include "game/ui/popups/ChestClaimPopup.h"
#include "game/ui/popups/Popup.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;
using namespace shop;

namespace {

constexpr const char* CREDITS_TEXTURE = "ui/resources/resource_credits.png";

// A missing, non-string or empty id counts as shipped too. Names are compared exactly, so "Mega
// Parts Pack" matches while "mega parts pack" does not. The answer decides whether
// _createCurrencyConversionItem starts a new card on its buildings_hide animation.
bool isShippedPack(const Value& id) {
  if (!id.isString() || id.asString().empty()) return true;
  for (const char* pack : {"Basic Resource Pack", "Advanced Resource Pack", "Master Resource Pack", "Small Parts Pack",
                           "Medium Parts Pack", "Mega Parts Pack"}) {
    if (id.asString() == pack) return true;
  }
  return false;
}

// The entry is a key under misc.analytics in the config, not the event itself, so a new event
// needs a config record as well as a call here. Without a label the extra argument stays nil
// instead of becoming a record that holds a nil label.
void analytics(const char* entry, const Value& label = {}) {
  Value extra = label.isNil() ? Value() : Value::record({{"label", label}});
  kelmora::Analytics::instance().sendByConfig(kelmora::config()["misc"]["analytics"][entry], extra);
}

Value placement(const char* name) { return kelmora::config()["tapjoy"]["placements"][name]; }

// Gives a borrowed pointer, null when there is no world or the world has no player. Fetch it again
// inside each callback instead of capturing it there, since a popup button or an ad callback can
// run after the world has changed.
Player* playerOrNull() { return GameWorld::exists() ? GameWorld::instance().getPlayer().get() : nullptr; }

// Shows a popup with a single OK button. Each key is looked up for translation with the plain
// string beside it as the fallback. This function keeps no reference to the popup once show() has
// returned, and onOk may be left empty when the button needs no action.
void messagePopup(const char* titleKey, const char* title, const char* textKey, const char* content,
                  std::function<bool()> onOk = {}) {
  std::make_shared<Popup>(kelmora::_T(titleKey, title), kelmora::_T(textKey, content),
                          std::vector<Popup::Button>{{"ok", Popup::Style::GREEN, kelmora::_T("OK", "OK"), std::move(onOk)}})
      ->show();
}

// The picture slot scaled by icon_scale, each axis by its side over the larger side.
void applyIconSize(const PanelPtr& card, const Value& cfg, double defaultScale) {
  auto s = skeletonOf(card);
  auto prop = s ? s->getAttachmentProp("building_icon") : nullptr;
  // A card whose skeleton or icon slot is absent keeps its picture as it is; nothing else in the
  // card depends on the scaling.
  if (!prop) return;
  const double scale = cfg["icon_scale"].asNumber(defaultScale);
  double sx = scale, sy = scale;
  const Value size = cfg["icon_size"];
  if (size.isTable()) {
    // Lists are indexed from 1, and a missing side counts as 1. With a scale of 2 and an icon_size
    // of {100, 50} the larger side is 100, so sx = 2 * 100 / 100 = 2 and sy = 2 * 50 / 100 = 1.
    // The wide picture keeps its proportions inside the slot.
    const double w = size[1].asNumber(1), h = size[2].asNumber(1), larger = std::max(w, h);
    // Guards the division: sides that are both zero or negative leave the plain scale on both
    // axes.
    if (larger > 0) {
      sx *= w / larger;
      sy *= h / larger;
    }
  }
  prop->setScl(sx, sy);
}

// The attachments common to pack cards and the offer wall card. Each call builds a new record, so
// callers can add their own slots to the result without changing another card.
Value glowAttachments(const Value& icon) {
  return Value::record({{"building_icon", icon},
                        {"energy", ""},
                        {"oxygen", ""},
                        {"glow_resource_icons_01", "general/glow_circle.png"},
                        {"glow_resource_icons_02", "general/glow_circle.png"}});
}

}  // namespace

// Picks the font by content. "€4.99" contains a listed symbol and gives {"default", false}; "1200"
// contains none and gives {"fallback", true}, which tells the caller to shift the text by
// FONT_OFFSET. The comparison with "FREE" is literal, so a translated word for free without a
// currency symbol takes the fallback font and the shift.
std::pair<std::string, bool> ShopController::_checkCurrencySymbol(const std::string& price) {
  if (price.empty() || price == "FREE") return {"default", false};
  for (const char* symbol : {"€", "$", "£", "¥"}) {
    // The multi-byte symbols are searched as whole strings, so this file and the price texts must
    // share one encoding for a match.
    if (price.find(symbol) != std::string::npos) return {"default", false};
  }
  return {"fallback", true};
}

// --- crates ------------------------------------------------------------------------------------

void ShopController::_populateCrates() {
  analytics("opened_shop");
  const auto* packs = GameWorld::exists() ? GameWorld::instance().getCollectablesPackController().get() : nullptr;
  const Value list = kelmora::config()["resource_conversion_packs"];
  // Config lists count from 1, hence the start at 1 and the inclusive end. Cards appear in the
  // order of the config list, and an entry that is not a table is passed over without stopping the
  // rest.
  for (std::size_t i = 1; i <= list.len(); ++i) {
    const Value cfg = list[static_cast<int>(i)];
    if (!cfg.isTable()) continue;
    // Packs with ship content stay out of the tab until at least one ship part pack has been
    // opened. With no pack controller the count cannot be read, and those packs are left out as
    // well.
    if (!cfg["ship_content"].isNil() && (!packs || packs->getOpenedShipPartPacks() == 0)) continue;
    _addCurrencyConversionItem(cfg);
  }
}

// Builds the panel and fills the card's panel, id and price row, but neither handles a tap on the
// card body nor adds the card to the shop. _addCurrencyConversionItem does both afterwards, so a
// caller that uses this method alone gets a card that cannot be bought.
PanelPtr ShopController::_createCurrencyConversionItem(const Value& cfg, Card& card) {
  const Value id = cfg["id"];
  Value tags = Value::record({{"ITEM_NAME", plainText(cfg["name"])},
                              {"ITEM_DESC", plainText(cfg["description"])},
                              {"ENERGY_NUMBER", ""},
                              {"OXYGEN_NUMBER", ""},
                              {"IS_PRODUCED", ""},
                              {"BUILDING_NUMBER", "0"},
                              {"UNLOCK_DESC", text("UNLOCK_SHOP_ITEM_DESC_GENERAL", "Progress through missions to unlock this building")},
                              {"PRICE", ""},
                              {"RESOURCE_PRICE", ""}});
  Value attachments = glowAttachments(cfg["icon"]);
  attachments.set("produced_resourse_icon", "");
  auto panel = NUI::create(Value::record(
      {{"id", id.isNil() ? Value("") : id},
       {"size", Value::list({540, 630})},
       {"scaler", NUI::Scaler::UI},
       {"flags", NUI::Flags::GlobalIndex},
       {"spine", Value::record({{"file", CARD},
                                {"animations", Value::record({{"show", "show"}, {"hide", "hide"}})},
                                {"tags", tags},
                                {"attachments", attachments},
                                {"touch", Value::record({{"background", Value::record({{"sound", "click"}})}})}})},
       {"children", Value::list({verticalList()})}}));
  card.panel = panel;
  card.id = id.asString("");
  if (isShippedPack(id)) play(panel, "buildings_hide", true, 3);
  applyIconSize(panel, cfg, 2);
  // The price row needs card.panel to be set already, so it comes after the assignment above. The
  // credits picture is drawn at 1.5 times the usual scale, and the row is added with numbering
  // off.
  _addPriceRows(card, {_createResourceItem(Value(CREDITS_TEXTURE), cfg["credits_cost"], 1.5)}, false);
  const std::string type = cfg["type"].asString("");
  const auto* player = playerOrNull();
  // The "new" badge is for packs whose type is neither "resource" nor "parts", and it goes away
  // once the player is recorded as having seen this id. Without a player no badge is added.
  if (type != "resource" && type != "parts" && player && !player->hasSeenBuilding(card.id)) panel->add(_createNewIndicator(Value(0)));
  auto info = _createInfoButton();
  panel->add(info);
  // The controller keeps its cards, and each card keeps its panel with this handler. A strong
  // pointer here would close that circle and keep the controller alive, so the handler locks a
  // weak one and does nothing but consume the touch if the controller has gone.
  std::weak_ptr<ShopController> weak = sharedFrom(this);
  if (info->getSpine()) {
    info->getSpine()->onTouch("button_click", Value(), Value(), [weak, type](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->_showChestInfo(Value(type));
      return Value(true);
    });
  }
  return panel;
}

void ShopController::_addCurrencyConversionItem(const Value& cfg) {
  Card card;
  auto panel = _createCurrencyConversionItem(cfg, card);
  std::weak_ptr<ShopController> weak = sharedFrom(this);
  // The handler lives on the panel's own spine, so holding the panel strongly would make the panel
  // keep itself alive. The config entry is captured by value because the loop variable in
  // _populateCrates ends long before a tap.
  std::weak_ptr<kelmora::nui::Panel> weakPanel = panel;
  if (panel->getSpine()) {
    panel->getSpine()->onTouch("background", Value(), Value(), [weak, weakPanel, cfg](const kelmora::TouchPtr&) {
      auto self = weak.lock();
      auto s = skeletonOf(weakPanel.lock());
      // A tap counts only while animation 1 is "idle", so a card still appearing or already hiding
      // cannot start a purchase. Returning false leaves the touch unhandled.
      if (!self || !s || s->getCurrentAnimation(1) != "idle") return Value(false);
      self->_onBuyPack(cfg);
      return Value(true);
    });
  }
  _addCard(std::move(card));
}

// The position is that of the button's centre, measured from the card's centre. Half of 540 less
// half of the button's 150 gives x = 195, and half of 630 less 75 and the margin of 30 gives y =
// 210. Changing the card or button size means changing these terms as well.
PanelPtr ShopController::_createInfoButton() {
  return NUI::create(Value::record(
      {{"id", "info_button"},
       {"scaler", NUI::Scaler::UI},
       {"size", Value::list({150, 150})},
       // The top right corner of the 540 by 630 card, 30 below its edge.
       {"pos", Value::list({270 - 75, 315 - 75 - 30})},
       {"spine", Value::record({{"file", "ui/main_screen/build_menu/build_building_info_button.json"},
                                {"touch", Value::record({{"button_click", Value::record({{"alpha", "button_additive"},
                                                                                         {"expand", Value::list({"button_additive"})},
                                                                                         {"sound", "click"}})}})}})}}));
}

// Builds the crate details popup, fills its rows and then hands it to the popup controller, which
// is also what removes it on cancel. Without a world or a popup controller the finished popup is
// dropped and nothing appears.
void ShopController::_showChestInfo(const Value& type) {
  auto popup = NUI::create(Value::record(
      {{"id", "chest_info"},
       {"size", NUI::ScreenSize()},
       {"scaler", NUI::Scaler::UI},
       {"flags", NUI::Flags::TouchBlock},
       {"spine", Value::record({{"file", "ui/main_screen/build_menu/popup_chest_info.json"},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"touch", Value::record({{"cancel", Value::record({{"sound", "click"}})}})}})},
       {"children", Value::list({Value::record({{"id", "chest_list"},
                                                {"type", "List"},
                                                {"size", Value::list({600, 200})},
                                                {"direction", NUI::Direction::Vertical},
                                                {"flow", NUI::Flow::Down}})})}}));
  _populateChestItems(popup, type);
  // Weak for the same reason as on the cards: the cancel handler belongs to the popup it closes.
  std::weak_ptr<kelmora::nui::Panel> weak = popup;
  if (popup->getSpine()) {
    popup->getSpine()->onTouch("cancel", Value(), Value(), [weak](const kelmora::TouchPtr&) {
      auto self = weak.lock();
      if (self && GameWorld::exists() && GameWorld::instance().getPopupController())
        GameWorld::instance().getPopupController()->remove(self);
      return Value(true);
    });
  }
  if (GameWorld::exists() && GameWorld::instance().getPopupController()) GameWorld::instance().getPopupController()->push(popup);
}

// Fills the popup's "chest_list" with one row per crate tier. The type "resource" gets the
// resource crates with their scraps and chances; every other type, an empty one included, gets the
// ship part crates. A missing list ends the work, while a missing skeleton merely skips the title
// and description.
void ShopController::_populateChestItems(const PanelPtr& element, const Value& type) {
  auto s = skeletonOf(element);
  auto list = element->find(Value("chest_list")).first;
  if (!list) return;
  // Joins a crate name and its contents through a translatable format, so a language can change
  // their order. The default turns "Onyx crate" and "Contains at least 1 of" into "Onyx crate.
  // Contains at least 1 of".
  auto chanceRow = [](const std::string& name, const std::string& contains) {
    auto t = kelmora::_T("CRATE_CONTAINS_FORMAT", "${name}. ${contains}");
    t->format(Value::record({{"name", name}, {"contains", contains}}));
    return t->get();
  };
  if (type == Value("resource")) {
    if (s) {
      s->setString("TITLE", text("CRATE_INFO", "Crate info"));
      s->setString("SHIP_ITEM_DESCRIPTION", "");
    }
    struct Tier {
      // Serves both as the row's id and as the key of the crate's record under "collectables" in
      // the config, so it has to match the config name exactly.
      const char* key;
      // Display text for the row, not an amount that is granted; what a crate really gives is
      // decided elsewhere, so the two have to be kept in step by hand.
      const char* scraps;
      const char* skin;
      const char* nameKey;
      const char* name;
      const char* scrapKey;
      const char* scrap;
      const char* collectibleKey;
      const char* collectible;
    };
    const Tier tiers[] = {
        {"common_resource_pack", "10", "chest_common", "COMMON_CRATE", "Common crate", "SMALL_CHANCE", "Small chance", "TINY_CHANCE", "Tiny chance"},
        {"pristine_resource_pack", "30", "chest_pristine", "PRISTINE_CRATE", "Pristine crate", "MEDIUM_CHANCE", "Medium chance", "SMALL_CHANCE", "Small chance"},
        {"onyx_resource_pack", "100", "chest_onyx", "ONYX_CRATE", "Onyx crate", "GUARANTEED", "GUARANTEED", "GUARANTEED", "GUARANTEED"}};
    for (const auto& tier : tiers) {
      const std::string name = text(tier.nameKey, tier.name);
      Value row = Value::record(
          {{"id", tier.key},
           {"size", Value::list({600, 200})},
           {"spine", Value::record({{"file", "ui/main_screen/build_menu/popup_chest_info_resource_item.json"},
                                    {"skin", tier.skin},
                                    {"tags", Value::record({{"CRATE_NAME", name},
                                                            {"SCRAP_NUMBER", tier.scraps},
                                                            {"SCRAP_CHANCE", text(tier.scrapKey, tier.scrap)},
                                                            {"COLLECTIBLE_CHANCE", text(tier.collectibleKey, tier.collectible)},
                                                            {"CAN_CONTAIN_RESOURCES",
                                                             chanceRow(name, text("CAN_CONTAIN_STACKS_UP_TO_20",
                                                                                  "Can contain stacks of up to 20 each"))}})},
                                    {"touch", Value::record({{"button_click", Value::record({{"sound", "click"}})}})}})}});
      Value icons = Value::table();
      // The icons come from the crate's own drop list, so a change to its items in the config
      // shows up here too. An item without a record under "items" is skipped, as it has no texture
      // to draw.
      eachEntry(kelmora::config()["collectables"][tier.key]["content"]["item_drop_range"]["items"], [&](const Value& item, const Value&) {
        const Value record = kelmora::config()["items"][item];
        if (!record.isTable()) return;
        icons.append(Value::record({{"size", Value::list({51.8, 56})}, {"image", record["texture"]}}));
      });
      // The negative gap makes the icons overlap: each is 51.8 wide and the next starts 25.8
      // further on. Ten icons take 9 * 25.8 + 51.8 = 284, well within the 600 of the row.
      row.set("children", Value::list({Value::record({{"id", "icons"},
                                                      {"type", "List"},
                                                      {"direction", NUI::Direction::Horizontal},
                                                      {"flow", NUI::Flow::Right},
                                                      {"gap", -26},
                                                      {"children", icons}})}));
      list->add(NUI::create(row));
    }
    return;
  }
  if (s) {
    s->setString("TITLE", text("CRATE_INFO", "Crate info."));
    s->setString("SHIP_ITEM_DESCRIPTION", text("SHIP_PARTS_CRATE_INFO",
                                               "Each crate has a chance to drop rare, epic, elite items\nEpic crates have the highest "
                                               "chance to drop elite items."));
  }
  // The first string of each tier is the row's id and also the ending of two animation names:
  // "epic" plays "chest_epic" on the row and "rarity_epic" on its items panel. Renaming a tier
  // therefore means renaming the animations too.
  const char* const tiers[][3] = {{"common", "COMMON_CRATE", "Common crate"}, {"rare", "RARE_CRATE", "Rare crate"}, {"epic", "EPIC_CRATE", "Epic crate"}};
  for (const auto& tier : tiers) {
    const std::string name = text(tier[1], tier[2]);
    auto row = NUI::create(Value::record(
        {{"id", tier[0]},
         {"size", Value::list({600, 200})},
         {"spine", Value::record({{"file", "ui/main_screen/build_menu/popup_chest_info_ship_item.json"},
                                  {"tags", Value::record({{"CAN_CONTAIN", chanceRow(name, text("CAN_CONTAIN", "Contains at least 1 of"))}})},
                                  {"touch", Value::record({{"button_click", Value::record({{"sound", "click"}})}})}})},
         {"children", Value::list({Value::record({{"id", "items"},
                                                  {"size", Value::list({600, 100})},
                                                  {"spine", Value::record({{"file", "ui/main_screen/build_menu/popup_chest_info_ship_item_items.json"}})}})})}}));
    play(row, (std::string("chest_") + tier[0]).c_str(), true, 15);
    play(row->find(Value("items")).first, (std::string("rarity_") + tier[0]).c_str(), true, 15);
    list->add(row);
  }
}

// --- pack purchases ----------------------------------------------------------------------------

void ShopController::_onBuyPack(const Value& cfg) {
  // Every pack purchase from a card comes through here. The price is settled and checked once,
  // then passed to the method for the kind of pack, which charges it without checking the balance
  // again. Calling one of those methods directly skips the credit check.
  auto* player = playerOrNull();
  if (!player) return;
  double price = cfg["credits_cost"].asNumber(0);
  // Both switches must be set for packs to cost nothing. The zero travels on as an explicit cost,
  // and value_or in the purchase methods keeps it, because it tests whether a cost was given and
  // not whether it is above zero.
  if (kelmora::Switches::isSet("_DEBUG") && kelmora::Switches::isSet("_FREE_RESOURCE_CONVERSION_PACKS")) price = 0;
  if (!player->hasCredits(price)) {
    messagePopup("RESOURCE_EXCHANGE_NOT_ENOUGH_CREDITS", "Not enough credits", "RESOURCE_EXCHANGE_NOT_ENOUGH_CREDITS_DESCRIPTION",
                 "Can't make the purchase due to lack of credits.", [] {
                   // Runs when the player confirms the message, by which time the world may have
                   // gone, so both the world and its Tapjoy object are checked again.
                   if (GameWorld::exists() && GameWorld::instance().getTapjoy())
                     GameWorld::instance().getTapjoy()->requestAd(placement("not_enough_credits"));
                   return false;
                 });
    return;
  }
  // The first field present decides the kind, so the order matters: an entry with both "scraps"
  // and "content" is sold as scraps and its crate is not opened. A new kind of pack needs its own
  // branch here.
  if (!cfg["scraps"].isNil()) {
    _onBuyScraps(cfg, price);
  } else if (!cfg["space_food"].isNil()) {
    _onBuySpaceFood(cfg, price);
  } else if (!cfg["fusion_cells"].isNil()) {
    _onBuyFusionCells(cfg, price);
  } else if (!cfg["ship_content"].isNil()) {
    _onBuyShipItems(cfg, price);
  } else if (!cfg["content"].isNil()) {
    _onBuyCrates(cfg, price);
  } else {
    // An entry of no known kind is neither charged nor reported to analytics.
    return;
  }
  analytics("buy_pack", cfg["id"]);
}

// Scraps have no maximum here, so unlike food and fusion cells this purchase is never turned down
// for a full store.
void ShopController::_onBuyScraps(const Value& cfg, std::optional<double> cost) {
  auto* player = playerOrNull();
  if (!player) return;
  player->addScraps(cfg["scraps"].asNumber(0));
  player->deductCredits(cost.value_or(cfg["credits_cost"].asNumber(0)), "buy_scraps");
}

namespace {

// A refill up to its maximum: refused with its popup at the maximum, else added (the player caps
// it) and charged.
struct Refill {
  // The name of the amount in the pack's config entry, for example "space_food".
  const char* field;
  const char* maximumKey;
  // Used when the config has no number under maximumKey.
  double maximumDefault;
  // Passed to deductCredits as the label of this charge.
  const char* reason;
  const char* titleKey;
  const char* title;
  const char* textKey;
  const char* text;
};

// The stock is compared before the pack is added, so a partly useful refill still goes through at
// full price. With a maximum of 150, a stock of 140 and a pack of 20, 140 is below 150 and the
// pack is sold; at 150 the popup appears and nothing is added or charged.
void refill(const Value& cfg, double cost, const Refill& r, double have, const std::function<void(double)>& add) {
  auto* player = playerOrNull();
  if (!player) return;
  if (have >= kelmora::config()[r.maximumKey].asNumber(r.maximumDefault)) {
    messagePopup(r.titleKey, r.title, r.textKey, r.text);
    return;
  }
  add(cfg[r.field].asNumber(0));
  player->deductCredits(cost, r.reason);
}

}  // namespace

void ShopController::_onBuySpaceFood(const Value& cfg, std::optional<double> cost) {
  auto* player = playerOrNull();
  if (!player) return;
  refill(cfg, cost.value_or(cfg["credits_cost"].asNumber(0)),
         {"space_food", "max_space_food", 150, "refill_space_food", "MAX_SPACE_FOOD_CAPACITY", "Space Food limit reached",
          "MAX_SPACE_FOOD_CAPACITY_CONTENT", "Can't purchase any more Space Food as you have the maximum amount."},
         player->getSpaceFood(), [player](double amount) { player->addSpaceFood(amount); });
}

void ShopController::_onBuyFusionCells(const Value& cfg, std::optional<double> cost) {
  auto* player = playerOrNull();
  if (!player) return;
  refill(cfg, cost.value_or(cfg["credits_cost"].asNumber(0)),
         {"fusion_cells", "max_fusion_cells", 5, "fusion_cell_refill", "MAX_FUSION_CELLS_CAPACITY", "Fusion Cell limit reached",
          "MAX_FUSION_CELLS_CAPACITY_CONTENT", "Can't refill Fusion Cells as you have the maximum amount."},
         player->getFusionCells(), [player](double amount) { player->addFusionCells(amount); });
}

// The price is deducted before the crate opens: opening saves the game, and that save must not
// hold the crate without its payment.
void ShopController::_onBuyShipItems(const Value& cfg, std::optional<double> cost) {
  auto* player = playerOrNull();
  if (!player) return;
  player->deductCredits(cost.value_or(cfg["credits_cost"].asNumber(0)), "open_collectable_box");
  player->openCollectableBox(cfg["ship_content"], 1, Value(ChestClaimPopup::CHEST_TYPE::ShipPartsReward), cfg["crate_skin"]);
}

// Charges before opening, for the reason given at _onBuyShipItems. The two differ in the config
// field they open and in the chest type handed on for the claim.
void ShopController::_onBuyCrates(const Value& cfg, std::optional<double> cost) {
  auto* player = playerOrNull();
  if (!player) return;
  player->deductCredits(cost.value_or(cfg["credits_cost"].asNumber(0)), "open_collectable_box");
  player->openCollectableBox(cfg["content"], 1, Value(ChestClaimPopup::CHEST_TYPE::MapReward), cfg["crate_skin"]);
}

// --- credits -----------------------------------------------------------------------------------

void ShopController::_populateCredits() {
  // Shows the offer card if it is known to be available, and otherwise asks about it and leaves
  // the tab without a card for this population. Without a Tapjoy object and with no earlier
  // success, the tab stays empty.
  analytics("opened_shop");
  const auto& tapjoy = GameWorld::exists() ? GameWorld::instance().getTapjoy() : nullptr;
  if (!_creditsTabAd) {
    // Set before the Tapjoy check, so later populations of the tab do not request the opening ad
    // again.
    _creditsTabAd = true;
    if (tapjoy) tapjoy->requestAd(placement("open_shop_inapps"));
  }
  const Value item = placement("shop_item_id");
  if (_offerwallReady || (tapjoy && tapjoy->getStatus(item).truthy())) {
    // Remembers the success, so rebuilding the tab shows the card at once without consulting the
    // status again.
    _offerwallReady = true;
    _addCollectableShopItem(kelmora::config()["tapjoy"]["shop_item"]);
  } else if (tapjoy) {
    tapjoy->queryAd(item);
  }
}

// Builds the single card of the credits tab. It is wired here and then goes through _addCard like
// the packs, with the default flags of an unlocked and allowed card.
void ShopController::_addCollectableShopItem(const Value& element) {
  const std::string price = text("FREE_SHOP_ITEM", "FREE");
  const auto [font, shifted] = _checkCurrencySymbol(price);
  Value priceTag = Value::record({{"string", price}, {"font", font}});
  // The offset is set just for the fallback font. The same tag then serves as the card's PRICE and
  // as NEW_PRICE in the sale panel below, so both texts keep the same font and shift.
  if (shifted) priceTag.set("offset", Value::list({FONT_OFFSET[0], FONT_OFFSET[1]}));
  Value attachments = glowAttachments(element["icon"]);
  attachments.set("produced_resourse_icon", "");
  Value sale = Value::record(
      {{"id", "price"},
       {"size", Value::list({300, 120})},
       {"align", NUI::Align::Bottom},
       {"pos", Value::list({0, -200})},
       {"spine", Value::record({{"file", "ui/main_screen/build_menu/build_building_item_sale.json"},
                                {"skin", "regular"},
                                {"tags", Value::record({{"NEW_PRICE", priceTag},
                                                        {"ORIGINAL_PRICE", ""},
                                                        {"SALE", text("SHOP_LABEL_SALE", "Sale")}})}})}});
  auto panel = NUI::create(Value::record(
      {{"id", element["id"].isNil() ? Value("") : element["id"]},
       {"size", Value::list({540, 610})},
       {"scaler", NUI::Scaler::UI},
       {"spine", Value::record({{"file", CARD},
                                {"tags", Value::record({{"ITEM_NAME", plainText(element["name"])},
                                                        {"ITEM_DESC", text("TAPJOY_FREE_SHOP_ITEM", "Complete offers to get free credits")},
                                                        {"PRICE", priceTag},
                                                        {"ENERGY_NUMBER", ""},
                                                        {"IS_PRODUCED", ""},
                                                        {"OXYGEN_NUMBER", ""}})},
                                {"attachments", attachments},
                                {"touch", Value::record({{"background", Value::record({{"sound", "click"}})}})}})},
       {"children", Value::list({sale})}}));
  applyIconSize(panel, element, 1.25);
  play(panel, "buildings_hide", true, 3);
  std::weak_ptr<kelmora::nui::Panel> weakPanel = panel;
  if (panel->getSpine()) {
    // Only the panel is captured, since the handler uses no state of the shop controller. A tap
    // outside "idle" or without a world is left unhandled, while a tap without a Tapjoy object is
    // consumed with no effect.
    panel->getSpine()->onTouch("background", Value(), Value(), [weakPanel](const kelmora::TouchPtr&) {
      auto s = skeletonOf(weakPanel.lock());
      if (!s || s->getCurrentAnimation(1) != "idle" || !GameWorld::exists()) return Value(false);
      const auto& tapjoy = GameWorld::instance().getTapjoy();
      if (!tapjoy) return Value(true);
      tapjoy->requestAd(
          placement("shop_item_id"),
          [](const Value&) {
            // The player is looked up when the callback runs, not when the card is tapped, so a
            // callback arriving after the world has gone does nothing.
            if (auto* player = playerOrNull()) player->setTapjoyAction("offerwall");
          },
          [](bool) {
            if (auto* player = playerOrNull()) player->increaseOfferwallOpenCount();
          });
      return Value(true);
    });
  }
  Card card;
  card.panel = panel;
  card.id = element["id"].asString("");
  _addCard(std::move(card));
}

}  // namespace korvane
