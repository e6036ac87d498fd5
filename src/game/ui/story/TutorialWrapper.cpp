/*
 * Queues story dialogues and shows them one at a time over a dimmed screen. addDialog stores the
 * pages with the scene they belong to, update takes the first entry fitting the current scene, and
 * startDialog opens the view and puts its first page in the dialogue box. From there the box's
 * close callback drives the flow: it drops the closed page from _current and shows the next, or
 * hides everything and fires SPEECH_POPUP_TASK_COMPLETE. _view being set is what marks a dialogue
 * as open.
 */
#include "game/ui/story/TutorialWrapper.h"

#include "game/core/GameWorld.h"
#include "game/core/SpaceScreens.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/RenderService.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/DialogBox.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;

namespace {

// A copy of a page list, so later changes to the caller's table do not reach the queue.
std::vector<Value> copyPages(const Value& pages) {
  std::vector<Value> out;
  for (std::size_t i = 1; i <= pages.len(); ++i) out.push_back(pages[static_cast<int>(i)]);
  return out;
}

Value listOf(const std::vector<Value>& pages) {
  Value list = Value::table();
  for (const auto& p : pages) list.append(p);
  return list;
}

// Null before the game world exists or while it has no popup controller, so each caller tests the
// result.
const std::shared_ptr<WindowController>* popupStack() {
  if (!GameWorld::exists()) return nullptr;
  const auto& popups = GameWorld::instance().getPopupController();
  return popups ? &popups : nullptr;
}

}  // namespace

TutorialWrapper::~TutorialWrapper() {
  if (_view) _view->destroy();
}

// Also empties the stash and allows dialogues again, which reset does not; an open view is left as
// it is.
void TutorialWrapper::initialize() {
  _current.clear();
  _queue.clear();
  _stash.clear();
  _timer = 0;
  _canShow = true;
  _firstDialog = true;
}

// Closes the open dialogue and drops the waiting ones, but keeps the stash and the _canShow
// setting. The next dialogue counts as a first one and skips the delay.
void TutorialWrapper::reset() {
  _timer = 0;
  _current.clear();
  _queue.clear();
  hideDialogs();
  _firstDialog = true;
}

bool TutorialWrapper::spaceShowing() const {
  return SpaceScreens::spaceMapShowing();
}

// Acts on the game world's wrapper and does nothing when there is none. The flag is read when
// update takes an entry, so a dialogue already open stays.
void TutorialWrapper::allowDialogs(bool allowed) {
  if (!GameWorld::exists()) return;
  if (const auto& wrapper = GameWorld::instance().getTutorialWrapper()) wrapper->setCanShow(allowed);
}

// Appends, so stashing twice in a row keeps both batches in order.
void TutorialWrapper::stashDialogs() {
  _stash.insert(_stash.end(), _queue.begin(), _queue.end());
  _queue.clear();
}

// Stashed entries go behind those queued meanwhile: with A and B stashed and C added since, the
// queue becomes C, A, B.
void TutorialWrapper::unstashDialogs() {
  _queue.insert(_queue.end(), _stash.begin(), _stash.end());
  _stash.clear();
}

void TutorialWrapper::addDialog(const Value& pages, const Value& position, const Value& inSpace) {
  // Without an explicit flag the entry is bound to the scene showing now, when it is queued, not
  // when its turn comes.
  Value entry = Value::record({{"text", listOf(copyPages(pages))},
                               {"inSpace", inSpace.isBool() ? inSpace : Value(spaceShowing())}});
  std::size_t at = _queue.size();
  // Positions count from 1 and are clamped: in a queue of 3, position 1 or less is the front and 4
  // or more the end. A position that is no number appends.
  if (position.isNumber()) at = static_cast<std::size_t>(std::clamp(position.asNumber(), 1.0, double(_queue.size() + 1))) - 1;
  _queue.insert(_queue.begin() + static_cast<std::ptrdiff_t>(at), entry);
}

void TutorialWrapper::update(double delta) {
  ++_updates;
  if (_queue.empty()) return;
  // The first dialogue ignores the delay but not _canShow.
  if ((_timer <= 0 || _firstDialog) && _canShow) {
    const bool inSpace = spaceShowing();
    Value pages;
    for (auto it = _queue.begin(); it != _queue.end(); ++it) {
      // A record entry carries its scene; a plain page list moved back carries none.
      const Value tag = (*it)["text"].isNil() ? Value() : (*it)["inSpace"];
      if (tag.isNil() || tag.asBool() == inSpace) {
        // The pages are taken out before the erase, which invalidates the iterator; the loop must
        // end right after it.
        pages = (*it)["text"].isNil() ? *it : (*it)["text"];
        _queue.erase(it);
        break;
      }
    }
    // Cleared before startDialog, which may set a new delay that has to last.
    _timer = 0;
    if (!pages.isNil()) startDialog(pages);
  } else if (!_view) {
    // The delay runs only while no dialogue is open, so it is counted from the closing of the
    // previous one.
    _timer -= delta;
  }
}

void TutorialWrapper::startDialog(const Value& pages) {
  _firstDialog = false;
  std::vector<Value> copy = copyPages(pages);
  // With a dialogue open the pages return to the end of the queue as a plain list, without a
  // scene, and the delay is set, 5 unless configured.
  if (_view) {
    _queue.push_back(listOf(copy));
    _timer = kelmora::config()["dialog_delay"].asNumber(5);
    return;
  }
  if (copy.empty()) return;
  // The view and _current must be in place before updatePopup: it attaches the box to the view,
  // and the close callback works on _current.
  _createLayout();
  _current = std::move(copy);
  updatePopup(_current.front());
  if (const auto* popups = popupStack()) (*popups)->push(_view, kelmora::RenderService::instance().getSystemLayer());
}

// Only builds the full-screen dimming with a blur inside it; startDialog puts it on the popup
// stack.
void TutorialWrapper::_createLayout() {
  Value blur = Value::record({{"size", NUI::ScreenSize()},
                              {"layershader", NUI::tables()["Shaders"]["Layer"]["Blur"]},
                              {"color", Value::list({1, 1, 1, 1})}});
  _view = NUI::create(Value::record(
      {{"id", "bg"},
       {"size", NUI::ScreenSize()},
       {"scaler", NUI::Scaler::UI},
       {"spine", Value::record({{"file", "ui/main_screen/screen_dimming.json"},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"hide", "disappear"}, {"show", "appear"}})}})},
       {"children", Value::list({blur})}}));
}

void TutorialWrapper::updatePopup(const Value& shownPage) {
  // The page may be an element of the current dialogue, which closing it shifts.
  const Value page = shownPage;
  // One box serves all dialogues, so its callback is set once and reads the wrapper's current
  // state each time.
  if (!_dialogBox) {
    _dialogBox = std::make_shared<DialogBox>();
    _dialogBox->initialize();
    _dialogBox->setOnCloseCallback(getNextCallback());
  }
  if (GameWorld::exists()) GameWorld::instance().performHapticFeedback(1);
  _dialogBox->createDialog(page);
  if (const auto& view = _dialogBox->getView(); view && _view) {
    _view->add(view);
    view->show(kelmora::RenderService::instance().getSystemLayer());
  } else if (_view) {
    // A page the box cannot show (a speaker it does not know, logged) is passed over, so a bad
    // page does not leave the screen dimmed with nothing to tap.
    if (const auto& close = _dialogBox->getOnCloseCallback()) close(page);
  }
}

// The callback returns true when the dialogue is over and false when another page follows. It
// holds a weak pointer, because the box it is stored in belongs to this object.
TutorialWrapper::NextCallback TutorialWrapper::getNextCallback() {
  std::weak_ptr<TutorialWrapper> weak = sharedFrom(this);
  return [weak](const Value& closed) {
    auto self = weak.lock();
    if (!self) return true;
    // The list may already have been emptied by hideDialogs, hence the test before erasing.
    if (!self->_current.empty()) self->_current.erase(self->_current.begin());
    if (self->_current.empty()) {
      // Hiding comes before the event, so a listener that starts a dialogue finds no view in its
      // way.
      self->hideDialogs();
      kelmora::Events::instance().fire(SPEECH_POPUP_TASK_COMPLETE);
      return true;
    }
    const Value next = self->_current.front();
    // If the next page has the same spine and actor, only the text changes; otherwise the box is
    // taken off the view and built anew.
    if (next["spine"] == closed["spine"] && next["actor"] == closed["actor"]) {
      self->_dialogBox->updateText(next);
    } else {
      if (const auto& view = self->_dialogBox->getView(); view && self->_view) self->_view->remove(view);
      self->_dialogBox->hide();
      self->updatePopup(next);
    }
    return false;
  };
}

// Closes the view without firing the completion event and leaves the queue alone.
void TutorialWrapper::hideDialogs() {
  if (_view) {
    auto view = _view;
    // _view is emptied before the popup stack is told, so a call that leads back here finds
    // nothing left to close.
    _view.reset();
    if (const auto* popups = popupStack()) (*popups)->remove(view);
    view->destroy();
    if (_dialogBox) _dialogBox->hide();
  }
  _current.clear();
}

}  // namespace korvane
