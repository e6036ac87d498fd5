/*
 * Sets items up from their catalogue record, reports their creation and destruction to the economy
 * ledger, and answers text and colour queries by id. The initialize overloads end in the one that
 * takes shared fields, which alone calls createdItem, so one call counts one item whichever form
 * is used. The static queries go through record() and need no item.
 */
#include "game/core/items/Item.h"

#include <cctype>

#include "game/core/EconomyData.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Assert.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.items.Item");

std::string capitalized(std::string text) {
  // islower and toupper are undefined for negative char values, hence the casts to unsigned char.
  if (!text.empty() && std::islower(static_cast<unsigned char>(text[0]))) {
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  }
  return text;
}
}  // namespace

kelmora::Logger& Item::logger() { return *log; }

std::string catalogueText(const Value& v) {
  // Plain text is tried first, then a localised text; a value of another kind gives an empty
  // string.
  if (v.isString()) return v.asString();
  if (auto text = v.as<kelmora::LocalizedString>()) return text->get();
  return {};
}

Value Item::record(std::string_view id) {
  // Asked for every item made: the key is made once.
  static const Value items("items");
  return kelmora::config()[items][id];
}

void Item::initialize(const std::string& type) {
  static const Value category("category");
  static const Value texture("texture");
  Value rec = record(type);
  KEL_ASSERT(rec.isTable(), "Item type is not in the catalogue: " + type);
  initialize(type, rec[category].asString(), rec[texture].asString());
}

void Item::initialize(const std::string& type, const std::string& category, const std::string& texture) {
  initialize(type, catalogueFields(category, texture));
}

Item::CatalogueFieldsPtr Item::catalogueFields(std::string category, std::string texture) {
  return std::make_shared<const CatalogueFields>(CatalogueFields{std::move(category), std::move(texture)});
}

const Item::CatalogueFieldsPtr& Item::noFields() {
  // One shared empty record lets getCategory and getTexture dereference _fields even before
  // initialize.
  static const CatalogueFieldsPtr none = std::make_shared<const CatalogueFields>();
  return none;
}

void Item::initialize(const std::string& type, CatalogueFieldsPtr fields) {
  _type = type;
  _fields = std::move(fields);
  // Without a current ledger the item is still set up, only not counted.
  if (EconomyData* economy = EconomyData::current()) economy->createdItem(_type);
}

void Item::onDestroy() {
  if (EconomyData* economy = EconomyData::current()) economy->destroyedItem(_type);
}

std::string Item::readableId(std::string_view id) {
  std::string text(id);
  for (char& c : text) {
    if (c == '_') c = ' ';
  }
  return capitalized(std::move(text));
}

std::string Item::getName(std::string_view id) {
  Value singular = record(id)["singular"];
  // An id without this field still gets a text: "photon_capacitor" becomes "Photon capacitor".
  return singular ? catalogueText(singular) : readableId(id);
}

std::string Item::getDescription(std::string_view id) {
  Value description = record(id)["description"];
  return description ? catalogueText(description) : readableId(id);
}

std::string Item::getGroup(std::string_view id) {
  Value rec = record(id);
  // Collectables are grouped by tier, other items by category name; an absent field ends as an
  // empty string.
  Value group = rec["category"] == Value(COLLECTABLE_TYPE) ? rec["tier_name"] : rec["category_name"];
  return capitalized(catalogueText(group));
}

std::array<double, 3> Item::getFloatColor(std::string_view id) {
  Value color = record(id)["color"];
  if (!color.isTable()) return {1, 1, 1};
  // Channels are indexed from 1 and scaled from 0-255 to 0-1: 51 gives 0.2, and a missing channel
  // counts as 255, so 1.
  return {color[1].asNumber(255) / 255, color[2].asNumber(255) / 255, color[3].asNumber(255) / 255};
}

}  // namespace korvane
