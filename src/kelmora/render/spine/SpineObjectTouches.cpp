// Slot touches and press actions of the extended skeleton object.
#include <algorithm>

#include "kelmora/foundation/events/Events.h"
#include "kelmora/render/spine/SpineActions.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/foundation/touches/TouchInputService.h"

namespace kelmora::spine {

namespace {

// Routes touches on the skeleton to callbacks registered per slot or attachment, and to the press
// actions built from the settings. A touch down hit-tests the registered slots and stores the one
// it hit as the selection; move, cancel and release then go to that selection. Callback lists sit
// in one table, by touch type and then slot. Press actions hear the same touches unless the object
// is locked, and those on the active list are advanced by the update. Touch callbacks may change
// registrations or actions, so the loops work on copies.
LoggerHandle tlog("kelmora.spine.SpineObject");

// The entry of a slot under a touch type, made on first use: {all = {}, attachments = {}}.
// The object's registrations are made by the first one.
const Value& made(Value& touches) {
  if (!touches.isTable()) touches = Value::table();
  return touches;
}

// Creates what it doesn't find, so it serves registration only; clearing and dispatch read the
// table directly to avoid leaving empty entries.
Value slotEntry(const Value& touches, int type, const std::string& slot) {
  Value byType = touches[type];
  if (!byType.isTable()) {
    byType = Value::table();
    touches.set(type, byType);
  }
  Value entry = byType[slot];
  if (!entry.isTable()) {
    entry = Value::record({{"all", Value::table()}, {"attachments", Value::table()}});
    byType.set(slot, entry);
  }
  return entry;
}

Value listOf(const Value& entry, const std::optional<std::string>& attachment, bool make) {
  if (!attachment) {
    // The whole slot takes part in hit tests once something was registered for it.
    if (make) entry.set("wholeSlot", true);
    return entry["all"];
  }
  Value list = entry["attachments"][*attachment];
  if (!list.isTable() && make) {
    list = Value::table();
    entry["attachments"].set(*attachment, list);
  }
  // Nil when the attachment has no list and `make` is false; emptyList and runList both accept
  // that.
  return list;
}

void appendTo(const Value& list, const Value& callback) { list.set(static_cast<int>(list.len() + 1), callback); }

void emptyList(const Value& list) {
  if (!list.isTable()) return;
  // Removing from the end leaves no holes on the way. The list is emptied in place, so whoever
  // holds it sees it empty too.
  for (std::size_t i = list.len(); i >= 1; --i) list.set(static_cast<int>(i), Value());
}

// Every callback runs; handled when one answered nil or true.
bool runList(const Value& list, const TouchPtr& touch) {
  if (!list.isTable()) return false;
  bool handled = false;
  // The count is taken once: callbacks added during the run wait for the next touch, and those
  // removed read as nil and are skipped below.
  std::size_t n = list.len();
  for (std::size_t i = 1; i <= n; ++i) {
    Value fn = list[static_cast<int>(i)];
    if (!fn.isFunction()) continue;
    Value r = fn.call({Value(touch)});
    // A callback that returns nothing counts as having handled the touch, so one that wants to
    // decline must return something else, such as false.
    if (r.isNil() || r == Value(true)) handled = true;
  }
  return handled;
}

constexpr int kTypes[] = {Touch::TYPE::Down, Touch::TYPE::Move, Touch::TYPE::Release, Touch::TYPE::Cancel};

}  // namespace

// Takes (slot, callback), (slot, type, callback), (slot, attachment, callback) or (slot,
// attachment, type, callback), told apart by the kind of each argument. Without a callback it logs
// a warning and registers nothing.
SpineObject& SpineObject::onTouch(const std::string& slot, const Value& a, const Value& b, const Value& c) {
  std::optional<std::string> attachment;
  std::optional<int> type;
  Value callback;
  if (a.isFunction()) {
    callback = a;
  } else if (a.isString()) {
    attachment = a.asString();
    if (b.isNumber()) {
      type = b.asInt();
      callback = c;
    } else {
      callback = b;
    }
  } else if (a.isNumber()) {
    type = a.asInt();
    callback = b;
  }
  if (!callback.isFunction()) {
    tlog->warn("onTouch without a callback for slot", slot);
    return *this;
  }
  if (type) {
    // Hit tests look only at down registrations, so a slot registered for another type alone is
    // never selected and its list isn't reached. It needs a down registration as well.
    appendTo(listOf(slotEntry(made(_touches), *type, slot), attachment, true), callback);
  } else {
    // Without a type the callback means a completed press. The down entry makes the slot a hit
    // candidate, and the callback itself waits for the touch to go up, so dragging off and letting
    // go doesn't run it.
    appendTo(listOf(slotEntry(made(_touches), Touch::TYPE::Down, slot), attachment, true), Touch::POSITIVE_CALLBACK());
    appendTo(listOf(slotEntry(made(_touches), Touch::TYPE::Move, slot), attachment, true), Touch::POSITIVE_CALLBACK());
    appendTo(listOf(slotEntry(made(_touches), Touch::TYPE::Cancel, slot), attachment, true), Touch::POSITIVE_CALLBACK());
    appendTo(listOf(slotEntry(made(_touches), Touch::TYPE::Up, slot), attachment, true), callback);
  }
  return *this;
}

// Without an attachment name only the whole-slot lists are emptied; lists of named attachments
// must be cleared by name. Without a type every type in kTypes is covered.
SpineObject& SpineObject::clearTouch(const std::string& slot, const Value& a, const Value& b) {
  std::optional<std::string> attachment;
  std::optional<int> type;
  if (a.isString()) {
    attachment = a.asString();
    if (b.isNumber()) type = b.asInt();
  } else if (a.isNumber()) {
    type = a.asInt();
  }
  for (int t : kTypes) {
    if (type && *type != t) continue;
    Value entry = _touches[t][slot];
    if (!entry.isTable()) continue;
    emptyList(listOf(entry, attachment, false));
  }
  return *this;
}

// Looks the attachment up again by slot and name and accepts it only if the very same object comes
// back. The names in its fields take precedence over the native ones.
bool SpineObject::isActiveAttachment(const NativeAttachmentPtr& attachment) {
  if (!attachment) return false;
  Value slot = attachment->fields()["slot"];
  Value name = attachment->fields()["name"];
  auto again = getInternalAttachment(slot.asString(attachment->slotName),
                                     name.isString() ? std::optional<std::string>(name.asString())
                                                     : std::optional<std::string>(attachment->attachmentName),
                                     true);
  return again == attachment;
}

bool SpineObject::isPointInAttachment(const NativeAttachmentPtr& attachment, double x, double y) {
  if (!isActiveAttachment(attachment)) return false;
  // Set anew at each test, so it follows the current size. The rect is centred: 100 by 40 gives
  // -50 to 50 across and -20 to 20 up and down.
  attachment->setHitRect(-attachment->width / 2, -attachment->height / 2, attachment->width / 2,
                         attachment->height / 2);
  return attachment->containsWorldPoint(x, y);
}

// Hit tests need world coordinates of the layer, while touches carry window positions. Without a
// layer or a touch there is no point, and enter and release then return false.
std::optional<platform::gfx::Vec2> SpineObject::layerPoint(const TouchPtr& touch) const {
  if (!_layer || !touch) return std::nullopt;
  auto& p = touch->getPosition();
  return _layer->wndToWorld(p.x, p.y);
}

namespace {
// One hit candidate of the down registrations: slot, attachment name (none: whole slot).
struct Candidate {
  std::string slot;
  std::optional<std::string> attachment;
  Value entry;
};

// Builds a separate list, so callbacks can register or clear touches while onTouchEnter walks it.
std::vector<Candidate> downCandidates(const Value& touches) {
  std::vector<Candidate> out;
  Value byType = touches[static_cast<int>(Touch::TYPE::Down)];
  auto* t = byType.tablePtr();
  if (!t) return out;
  for (const auto& [slot, entry] : t->entries()) {
    if (!slot.isString() || !entry.isTable()) continue;
    if (auto* atts = entry["attachments"].tablePtr()) {
      for (const auto& [name, list] : atts->entries()) {
        // Named attachments are listed before their whole slot, so without MultiTouch a hit on one
        // wins over the slot it belongs to.
        if (name.isString()) out.push_back({slot.asString(), name.asString(), entry});
      }
    }
    if (entry["wholeSlot"].truthy()) out.push_back({slot.asString(), std::nullopt, entry});
  }
  return out;
}
}  // namespace

bool SpineObject::hasTouchableOnPoint(double x, double y) {
  for (const auto& c : downCandidates(_touches)) {
    auto attachment = getInternalAttachment(c.slot, c.attachment, true);
    if (attachment && isPointInAttachment(attachment, x, y)) {
      // The first hit decides: if its label may not be touched the answer is false, and later
      // candidates aren't tried.
      return TouchInputService::instance().canTouchLabel(Value(c.slot));
    }
  }
  return false;
}

bool SpineObject::onTouchEnter(const TouchPtr& touch) {
  auto point = layerPoint(touch);
  if (!point) return false;
  bool result = false;
  bool multi = (_flags & MultiTouch) != 0;
  for (const auto& c : downCandidates(_touches)) {
    auto attachment = getInternalAttachment(c.slot, c.attachment, true);
    if (!attachment || !isPointInAttachment(attachment, point->x, point->y)) continue;
    // Stored before the callbacks run and whatever they answer. With MultiTouch each hit
    // overwrites the last, so move and release follow the final one.
    _selectedSlot = Value(c.slot);
    _selectedAttachment = c.attachment ? Value(*c.attachment) : Value();
    if (runList(listOf(c.entry, c.attachment, false), touch)) result = true;
    if (!multi) break;
  }
  // The lock holds back the press actions, not the down callbacks above. It is read after them, so
  // a callback that locks the object also stops this touch from reaching the actions.
  if (!isLocked()) {
    // The copy shares ownership, so an action stays alive through the loop even if a callback
    // rebuilds the list.
    for (const auto& a : std::vector<ObjectPtr>(_actions)) {
      auto action = std::dynamic_pointer_cast<SpineActions>(a);
      if (action && action->onTouchEnter(touch) && !multi) break;
    }
  }
  return result;
}

namespace {
Value selectedList(const Value& touches, int type, const Value& slot, const Value& attachment) {
  Value entry = touches[type][slot];
  if (!entry.isTable()) return Value();
  // A nil attachment means the whole slot was hit, just as onTouchEnter stored it.
  return attachment.isString() ? entry["attachments"][attachment] : entry["all"];
}
}  // namespace

bool SpineObject::onTouchMove(const TouchPtr& touch) {
  bool result = false;
  if (!_selectedSlot.isNil())
    result = runList(selectedList(_touches, Touch::TYPE::Move, _selectedSlot, _selectedAttachment), touch);
  if (!isLocked()) {
    for (const auto& a : std::vector<ObjectPtr>(_actions))
      if (auto action = std::dynamic_pointer_cast<SpineActions>(a)) action->onTouchMove(touch);
  }
  return result;
}

bool SpineObject::onMouseMove(const TouchPtr& touch) {
  if (isLocked()) return false;
  bool any = false;
  for (const auto& a : std::vector<ObjectPtr>(_actions))
    if (auto action = std::dynamic_pointer_cast<SpineActions>(a))
      if (action->onMouseMove(touch)) any = true;
  return any;
}

bool SpineObject::onTouchCancel(const TouchPtr& touch) {
  Value slot = _selectedSlot, attachment = _selectedAttachment;
  // Cleared before the callbacks run, so they find no selection left and a later move isn't sent
  // to a slot whose touch has ended.
  _selectedSlot = Value();
  _selectedAttachment = Value();
  bool result = false;
  if (!slot.isNil()) result = runList(selectedList(_touches, Touch::TYPE::Cancel, slot, attachment), touch);
  if (!isLocked()) {
    for (const auto& a : std::vector<ObjectPtr>(_actions))
      if (auto action = std::dynamic_pointer_cast<SpineActions>(a)) action->onTouchCancel(touch);
  }
  return result;
}

bool SpineObject::onTouchRelease(const TouchPtr& touch) {
  auto point = layerPoint(touch);
  if (!point) return false;
  Value slot = _selectedSlot, attachment = _selectedAttachment;
  _selectedSlot = Value();
  _selectedAttachment = Value();
  bool result = false;
  if (!slot.isNil()) {
    auto shown = getInternalAttachment(slot.asString(), attachment.isString() ? std::optional<std::string>(attachment.asString())
                                                                              : std::nullopt,
                                       true);
    bool inside = shown && isPointInAttachment(shown, point->x, point->y);
    // A press counts only if it ends on the attachment that was hit, still shown, with the object
    // unlocked. Pressing a slot and letting go beside it runs the cancel list.
    int type = (inside && !isLocked()) ? Touch::TYPE::Up : Touch::TYPE::Cancel;
    result = runList(selectedList(_touches, type, slot, attachment), touch);
  }
  if (!isLocked()) {
    for (const auto& a : std::vector<ObjectPtr>(_actions))
      if (auto action = std::dynamic_pointer_cast<SpineActions>(a)) action->onTouchRelease(touch);
  }
  // A handled result needs a selected slot, so the event carries a slot name, never nil.
  if (result) ::kelmora::Events::instance().fire(Events::TouchedSlot, slot);
  return result;
}

bool SpineObject::handleTouch(const TouchPtr&) {
  tlog->todo("handle touches properly for spineobjects not in UI");
  return false;
}

SpineObject& SpineObject::lock(bool flag) {
  _lock = Value(flag);
  if (flag) {
    // Actions caught in mid-press are cancelled with a null touch, which their cancel handler must
    // accept. The slot selection is kept, and a release while locked runs its cancel list.
    for (const auto& a : std::vector<ObjectPtr>(_actions))
      if (auto action = std::dynamic_pointer_cast<SpineActions>(a)) action->onTouchCancel(nullptr);
  }
  return *this;
}

void SpineObject::update(double deltaTime) {
  // A finished action has removed itself; the next one then stands at the same place.
  std::size_t i = 0;
  while (i < _activeActions.size()) {
    // This reference keeps the action alive while its own update takes it off the list.
    ObjectPtr current = _activeActions[i];
    auto action = std::dynamic_pointer_cast<SpineActions>(current);
    if (!action) {
      _activeActions.erase(_activeActions.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    action->update(deltaTime);
    // With A and B listed, if A removes itself B moves to index 0; the entry there is no longer A,
    // so the index stays and B still gets its turn. Advancing regardless would skip B for this
    // update.
    if (i < _activeActions.size() && _activeActions[i] == current) ++i;
  }
}

void SpineObject::addActiveAction(const ObjectPtr& action) {
  // An action listed twice would be updated twice per call, so a repeated add is ignored.
  if (std::find(_activeActions.begin(), _activeActions.end(), action) == _activeActions.end())
    _activeActions.push_back(action);
}

void SpineObject::removeActiveAction(const ObjectPtr& action) {
  // Removing an action that isn't listed changes nothing, and calling this from within an action's
  // update is allowed for by the loop there.
  _activeActions.erase(std::remove(_activeActions.begin(), _activeActions.end(), action), _activeActions.end());
}

void SpineObject::setupPressActions() {
  // Old actions are destroyed and dropped from both lists first, so the update can't reach a
  // destroyed one, and settings without a touch table leave the object with no actions.
  for (const auto& a : _actions) a->destroy();
  _actions.clear();
  _activeActions.clear();
  Value touch = _settings["touch"];
  auto* t = touch.tablePtr();
  if (!t) return;
  for (const auto& [key, cfg] : t->entries()) {
    if (!cfg.isTable()) continue;
    // Each action gets a plain pointer to this object, which doesn't keep it alive. A string key
    // is passed on as the third argument, while a list index becomes nil.
    _actions.push_back(std::make_shared<SpineActions>(this, cfg, key.isString() ? key : Value()));
  }
}

}  // namespace kelmora::spine
