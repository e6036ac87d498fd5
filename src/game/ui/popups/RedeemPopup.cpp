/*
 * Drives one redeem-code exchange from typed text to a paid result. create() builds the layout and
 * wires the skeleton's touch slots; a confirm tap checks the length, switches the popup to waiting
 * and hands the code to the sync requests. The reply comes back through onAnswer(), which has
 * payOut() decode and pay an acceptance and ends in ready(), where the slots and the button label
 * are restored. _waiting links the two halves: it is set before the send and cleared by the first
 * reply, so a later one is dropped.
 */
#include "game/ui/popups/RedeemPopup.h"

#include "game/core/GameWorld.h"
#include "game/core/SyncRequests.h"
#include "game/ui/popups/TextEntryFields.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/ui/nui/NUI.h"
#include "platform/core/Json.h"
#include "platform/os/Settings.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;

namespace {

kelmora::LoggerHandle rlog("korvane.ui.popups.RedeemPopup");

std::string confirmText() { return kelmora::_T("REDEEM_CONFIRM", "Redeem")->get(); }

}  // namespace

std::shared_ptr<RedeemPopup> RedeemPopup::create() {
  auto popup = std::make_shared<RedeemPopup>();
  popup->_holdsDialogsBack = true;
  // The shared_ptr has to exist before wire(), which takes a weak pointer to the popup, and wire()
  // quietly does nothing without a skeleton, so the layout comes first.
  popup->initialize(POPUP_ID);
  popup->wire(true);
  return popup;
}

void RedeemPopup::_createLayout(const std::string& id) {
  auto region = [](const std::string& name) {
    return Value::record({{"alpha", name + "_additive"}, {"expand", Value::list({name, name + "_additive"})}, {"sound", "click"}});
  };
  const Value entry = Value::record({{"ghostText", kelmora::_T("REDEEM_TEXT", "Enter code")->get()},
                                     {"ghostTextColor", "6e5744"},
                                     {"textColor", "ffffff"},
                                     {"maintainText", true},
                                     {"maxSymbols", kelmora::config()["max_redeem_symbols"].asNumber(6)}});
  const Value tags = Value::record(
      {{"ERROR_MESSAGE", Value::record({{"string", ""}})},
       {"DESCRIPTION", Value::record({{"string", kelmora::_T("REDEEM_DESCRIPTION", "Secret code")->get()}})},
       {"CONFIRM", Value::record({{"string", confirmText()}})},
       {FIELD, Value::record({{"string", ""}, {"textEntry", entry}})}});
  _view = NUI::create(Value::record(
      {{"id", id},
       {"scaler", NUI::Scaler::Popups},
       {"size", NUI::ScreenSize()},
       {"flags", NUI::Flags::TouchBlock | NUI::Flags::GlobalIndex},
       {"spine", Value::record({{"file", SKELETON},
                                {"tags", tags},
                                {"touch", Value::record({{"confirm_click", region("confirm_click")},
                                                         {"cancel_click", region("cancel_click")},
                                                         {"close_click", region("close_click")},
                                                         {"input_click", Value::record({{"sound", "click"}})}})}})}}));
}

// Runs at creation and around each send. The callbacks hold the popup weakly because they live in
// the skeleton of the view it holds; a strong pointer would form a cycle and keep both alive.
void RedeemPopup::wire(bool readyState) {
  auto s = _view ? _view->getSpine() : nullptr;
  if (!s) return;
  std::weak_ptr<RedeemPopup> weak = std::static_pointer_cast<RedeemPopup>(sharedFrom(this));
  auto on = [&](const char* slot, auto action) {
    // Dropping the old handler first lets ready() wire again without leaving an earlier one on the
    // slot.
    s->clearTouch(slot, Value(), Value());
    s->onTouch(slot, Value(), Value(), [weak, action](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) action(*self);
      return Value(true);
    });
  };
  // Typing and confirming stop during the wait; cancel and close keep their handlers, so the
  // player can still leave.
  if (!readyState) {
    s->clearTouch("input_click", Value(), Value());
    s->clearTouch("confirm_click", Value(), Value());
    return;
  }
  on("input_click", [](RedeemPopup& p) { p.onInput(); });
  on("confirm_click", [](RedeemPopup& p) { p.onConfirm(); });
  on("cancel_click", [](RedeemPopup& p) { p.onCancel(); });
  on("close_click", [](RedeemPopup& p) { p.close(); });
}

std::string RedeemPopup::getEnteredText() const { return textentry::entered(_view, FIELD); }

void RedeemPopup::onInput() {
  auto field = textentry::fieldOf(_view, FIELD);
  if (!field) return;
  if (!textentry::hasOnScreenKeyboard()) {
    field->setEnteredText(kelmora::platform::presetRedeemCode(), true);
    return;
  }
  // Copies are captured, so the field's callbacks don't depend on the popup still being there when
  // typing ends. Either may be unset, hence the checks.
  auto begin = _beginTextEntryCallback;
  auto finish = _finishTextEntryCallback;
  field->begin([begin](const std::string&) { if (begin) begin(); },
               [finish](const std::string&) { if (finish) finish(); });
}

void RedeemPopup::onCancel() {
  if (auto field = textentry::fieldOf(_view, FIELD)) field->clearEnteredText();
}

void RedeemPopup::onConfirm() {
  auto s = textentry::skeletonOf(_view);
  const std::string code = getEnteredText();
  // size() counts bytes. With the fallback minimum of 5, "AB12" has 4 and is refused here, while
  // "AB123" goes on to the server.
  if (double(code.size()) < kelmora::config()["min_redeem_symbols"].asNumber(5)) {
    if (s) {
      s->setString("ERROR_MESSAGE",
                   Value(textentry::coloured(STATUS::FAILED, kelmora::_T("REDEEM_ERROR_TOO_SHORT", "Code too short")->get())));
      s->setAnimation("error", false, 2);
    }
    return;
  }
  if (auto field = textentry::fieldOf(_view, FIELD)) {
    // The text was copied into code above, so emptying the field doesn't touch what is sent; an
    // entry still in progress is ended first.
    if (field->isWriting()) field->finish();
    field->clearEnteredText();
  }
  _code = code;
  // Set before the send, since onAnswer() ignores a reply that finds it false, even one delivered
  // during the call.
  _waiting = true;
  wire(false);
  if (s) s->setString("CONFIRM", Value(kelmora::_T("REDEEM_WAIT", "Wait")->get()));
  auto* sync = GameWorld::exists() ? GameWorld::instance().getSyncRequests() : nullptr;
  if (!sync) {
    rlog->warn("No server to send the code to");
    ready();
    return;
  }
  std::weak_ptr<RedeemPopup> weak = std::static_pointer_cast<RedeemPopup>(sharedFrom(this));
  sync->sendRedeemCode(Value(code), [weak](const Value& answer) {
    if (auto self = weak.lock()) {
      self->onAnswer(answer);
    } else if (answer["status"] == Value(1)) {
      // The player closed the popup while waiting: the code is spent all the same.
      payOut(answer["payload"]);
    }
  });
}

std::optional<Value> RedeemPopup::payOut(const Value& payloadText) {
  std::string error;
  // A payload that isn't a string becomes nil and fails the same check as bad JSON. A list such as
  // [5, 10] decodes but is refused too, because the payload is read by key.
  Value payload = payloadText.isString() ? kelmora::json::decode(payloadText.asString(), &error) : Value();
  if (!payload.isTable() || payload.tablePtr()->isSequence()) {
    rlog->warn("An accepted code's payload is no JSON record; nothing is paid", payloadText);
    return std::nullopt;
  }
  if (GameWorld::exists()) {
    if (auto* sync = GameWorld::instance().getSyncRequests()) sync->codeRedeemed(payload);
  }
  return payload;
}

void RedeemPopup::onAnswer(const Value& answer) {
  if (!_waiting) return;
  _waiting = false;
  const Value status = answer["status"];
  if (status == Value(0)) {
    const Value error = answer["error"];
    ready(error.isString() ? error.asString() : std::string(), STATUS::FAILED);
    return;
  }
  // A status that is neither 0 nor 1 brings back the buttons without a result line and pays
  // nothing.
  if (status != Value(1)) {
    ready();
    return;
  }
  auto paid = payOut(answer["payload"]);
  if (!paid) {
    ready();
    return;
  }
  // "coins" wins when both keys are there: {"coins": 50, "credits": 10} shows 50. With neither,
  // the player gets the plain success line.
  const Value result = (*paid)["coins"].isNil() ? (*paid)["credits"] : (*paid)["coins"];
  if (result.isNil()) {
    ready(kelmora::_T("REDEEM_SUCCESS", "Redeemed!")->get(), STATUS::SUCCESS);
    return;
  }
  auto text = kelmora::_T("REDEEM_SUCCESS_RESULT", "You got ${result} credits!");
  text->format(Value::record({{"result", result}}));
  ready(text->get(), STATUS::SUCCESS);
}

void RedeemPopup::ready(const std::string& text, const char* colour) {
  wire(true);
  auto s = textentry::skeletonOf(_view);
  if (!s) return;
  s->setString("CONFIRM", Value(confirmText()));
  if (auto field = textentry::fieldOf(_view, FIELD)) field->clearEnteredText();
  // The "error" animation presents a success line as well; the caller's colour and text make the
  // difference.
  if (!text.empty() && colour) {
    s->setAnimation("error", false, 2);
    s->setString("ERROR_MESSAGE", Value(textentry::coloured(colour, text)));
  }
}

}  // namespace korvane
