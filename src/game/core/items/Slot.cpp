/*
 * Holds the items of one type and keeps count of what is promised to come in and go out. Placing
 * and taking each use up a reservation made beforehand, and the asserts check this. A taking
 * reservation is either anonymous, served by any item without a key, or keyed to one particular
 * item; _reservedTaking counts both kinds. A save holds either the items themselves or just their
 * number, and deserialize rebuilds the content from whichever it finds.
 */
#include "game/core/items/Slot.h"

#include <algorithm>
#include <typeinfo>

#include "game/core/EconomyData.h"
#include "game/core/items/ItemFactory.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Assert.h"
#include "platform/core/Cast.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.items.Slot");

// The keyed items of the slot being taken from, gathered anew by every take. All slots share it,
// so a take allocates nothing once it has grown.
std::vector<const kelmora::Object*>& keyedScratch() {
  static std::vector<const kelmora::Object*> scratch;
  return scratch;
}
}  // namespace

void Slot::initialize(const std::string& contentType) {
  _contentType = contentType;
  _content.clear();
  _reservedPlacing = 0;
  _reservedTaking = 0;
  _reservedTakingUnique.clear();
}

// The one body of serialize() and writeSaveRecord.
template <typename Record>
void Slot::setSlotRecord(Record& out) {
  kelmora::setTextEntry(out, "contentType", _contentType);
  out.set("numContent", getNumExistingContent());
  // The remembered cast: every slot of the colony asks it at every save.
  const Item* first = _content.empty() ? nullptr : kelmora::castOnce<Item>(_content.front().get());
  // The first item decides for the whole slot, as all share one type. Without item records, 40
  // items are saved as the number 40 and made anew at load.
  if (first && first->hasSaveRecord()) {
    Value content = Value::table();
    for (const Content& c : _content) content.append(Value(c));
    out.set("content", content);
  }
}

Value Slot::serialize() {
  Value record = Value::table();
  setSlotRecord(record);
  return record;
}

bool Slot::writeSaveRecord(kelmora::SaveRecordWriter& out) {
  if (typeid(*this) != typeid(Slot)) return false;
  setSlotRecord(out);
  return true;
}

void Slot::deserialize(const Value& data, const Value&) {
  // Also zeroes the reservations: they are not saved, so whoever held one must reserve again after
  // a load.
  initialize(data["contentType"].asString(""));
  if (const auto* content = data["content"].tablePtr()) {
    for (const Value& v : content->arrayPart()) {
      // Entries that are no items, or have an empty type, are dropped. With a content table
      // present, numContent is ignored.
      if (auto item = v.as<Item>(); item && !item->getType().empty()) _content.push_back(item);
    }
    return;
  }
  // Tested first because the factory would make plain items even for an id without a catalogue
  // record.
  if (ItemFactory::names(_contentType)) {
    int num = data["numContent"].asInt(0);
    if (num > MAX_LOADED_CONTENT) {
      log->error("Slot count out of range:", _contentType, num);
      // A count over the limit loads as an empty slot and is not cut down to the limit. Negative
      // counts also give nothing, since createInto returns at once for them.
      num = 0;
    }
    ItemFactory().createInto(_contentType, num, _content);
    return;
  }
  log->error("Can't find content of type:", _contentType);
}

void Slot::onDeserialized() {
  EconomyData* economy = EconomyData::current();
  for (const Content& c : _content) {
    // Comes before the shortcut below so that plain items are counted too.
    if (economy) economy->createdItem(_contentType);
    // A plain item has nothing to restore; most slots hold only those.
    if (const kelmora::Object* object = c.get(); object && typeid(*object) == typeid(Item)) continue;
    if (auto item = std::dynamic_pointer_cast<Item>(c)) item->onDeserialized();
  }
}

// Enters the item under the key and in the common count: two keyed and one anonymous reservation
// make _reservedTaking 3. The item stays in the slot until takeContentUnique.
void Slot::reserveTakingUnique(SlotKey key, const Content& content) {
  _reservedTakingUnique[key] = content;
  ++_reservedTaking;
}

bool Slot::acceptsContent(const Content& content) const {
  auto item = std::dynamic_pointer_cast<Item>(content);
  return item && item->getType() == _contentType;
}

void Slot::placeContent(const Content& content) {
  KEL_ASSERT(acceptsContent(content), "Slot of type " + _contentType + " got content of another type");
  KEL_ASSERT(_reservedPlacing > 0, "Placing into slot " + _contentType + " without a reservation");
  --_reservedPlacing;
  _content.push_back(content);
}

bool Slot::isKeyed(const Content& content) const {
  return std::any_of(_reservedTakingUnique.begin(), _reservedTakingUnique.end(),
                     [&](const auto& e) { return e.second == content; });
}

// Serves an anonymous reservation. Without keyed items it takes the last one, which moves no
// others; otherwise it takes the first item from the front that has no key. From [a, b, c] it
// gives c, but b when a is keyed.
Slot::Content Slot::takeContent() {
  KEL_ASSERT(!_content.empty(), "Taking from empty slot " + _contentType);
  KEL_ASSERT(_reservedTaking > 0, "Taking from slot " + _contentType + " without a reservation");
  --_reservedTaking;
  if (_content.empty()) return nullptr;
  if (_reservedTakingUnique.empty()) {
    Content last = _content.back();
    _content.pop_back();
    return last;
  }
  auto& keyed = keyedScratch();
  keyed.clear();
  for (const auto& [key, c] : _reservedTakingUnique) keyed.push_back(c.get());
  for (auto it = _content.begin(); it != _content.end(); ++it) {
    if (std::find(keyed.begin(), keyed.end(), it->get()) == keyed.end()) {
      Content found = *it;
      _content.erase(it);
      // The list outlives the call, so it is emptied to keep no pointers to items that may be gone
      // by the next take.
      keyed.clear();
      return found;
    }
  }
  keyed.clear();
  KEL_ASSERT(false, "Didn't find content, wtf!");
  return nullptr;
}

Slot::Content Slot::takeContentUnique(SlotKey key) {
  KEL_ASSERT(!_content.empty(), "Taking from empty slot " + _contentType);
  KEL_ASSERT(_reservedTaking > 0, "Taking from slot " + _contentType + " without a reservation");
  auto keyed = _reservedTakingUnique.find(key);
  KEL_ASSERT(keyed != _reservedTakingUnique.end(), "Unknown key for slot " + _contentType);
  --_reservedTaking;
  if (keyed == _reservedTakingUnique.end()) return nullptr;
  // Copied out before the erase, which destroys the map's own pointer to the item.
  Content content = keyed->second;
  _reservedTakingUnique.erase(keyed);
  auto it = std::find(_content.begin(), _content.end(), content);
  if (it == _content.end()) return nullptr;
  _content.erase(it);
  return content;
}

void Slot::consumeAllContent() {
  KEL_ASSERT(_reservedPlacing == 0 && _reservedTaking == 0, "Consuming slot " + _contentType + " with reservations");
  while (!_content.empty()) {
    // takeContent uses up one reservation per call, so each round makes its own. The assert above
    // ensures that nobody else's is spent.
    reserveTaking();
    if (Content c = takeContent()) c->destroy();
  }
}

// Unlike consumeAllContent, this only lets go of the items and doesn't call destroy on them.
void Slot::clearAllContent() {
  KEL_ASSERT(_reservedPlacing == 0 && _reservedTaking == 0, "Clearing slot " + _contentType + " with reservations");
  while (!_content.empty()) {
    reserveTaking();
    takeContent();
  }
}

// Takes from the back: clearing 2 of [a, b, c, d, e] leaves [a, b, c]. Zero or a negative number
// removes nothing.
void Slot::clearNumContent(int num) {
  KEL_ASSERT(_reservedPlacing == 0 && _reservedTaking == 0, "Clearing slot " + _contentType + " with reservations");
  KEL_ASSERT(num <= getNumExistingContent(), "Clearing more than slot " + _contentType + " holds");
  for (int i = 0; i < num && !_content.empty(); ++i) {
    reserveTaking();
    takeContent();
  }
}

// The item itself stays in the slot and is open to takeContent again. Call it only for a key that
// is reserved, as the count drops either way.
void Slot::cancelTakingUniqueReservation(SlotKey key) {
  _reservedTakingUnique.erase(key);
  --_reservedTaking;
}

// Gives the first match from the front, or null, and reserves nothing: the caller has to follow
// with reserveTakingUnique to hold the item.
Slot::Content Slot::findUnreservedUnique(const Match& match) const {
  for (const Content& c : _content) {
    if (!isKeyed(c) && match(c)) return c;
  }
  return nullptr;
}

}  // namespace korvane
