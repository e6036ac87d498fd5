#pragma once
// The shared message popup: a title, a text and buttons, each button closing the popup unless
// its callback answers true. Until the popup kit arrives, a shown popup is only listed (newest
// last) so its buttons can be pressed; nothing is drawn.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelmora/localization/Localization.h"
#include "platform/core/Object.h"

namespace korvane {

class Popup;

// Something a popup can be added to, found again by id.
class PopupView {
 public:
  virtual ~PopupView() = default;
  std::shared_ptr<Popup> find(const std::string& id) const;
  void add(std::shared_ptr<Popup> popup) { _children.push_back(std::move(popup)); }

 private:
  std::vector<std::shared_ptr<Popup>> _children;
};

class Popup : public kelmora::Object {
  KEL_CLASS(Popup, "korvane.ui.popups.Popup", kelmora::Object)
 public:
  // The button skins.
  struct Style {
    static constexpr const char* GREEN = "GREEN";
    static constexpr const char* RED = "RED";
    static constexpr const char* SAND = "SAND";
  };
  struct Button {
    std::string id;
    std::string skin;
    kelmora::LocalizedStringPtr title;
    // True keeps the popup open; anything else closes it.
    std::function<bool()> callback;
  };
  Popup(kelmora::LocalizedStringPtr title, kelmora::LocalizedStringPtr content, std::vector<Button> buttons,
        bool removeCancelButton = false, bool smallerText = false, std::string id = {})
      : _title(std::move(title)), _content(std::move(content)), _buttons(std::move(buttons)),
        _removeCancelButton(removeCancelButton), _smallerText(smallerText), _id(std::move(id)) {}

  // Pushes the popup on the popup stack of the named layer ("system" for the system layer).
  void show(const std::string& layer = {}) {
    _layer = layer;
    _open = true;
    shown().push_back(sharedFrom(this));
  }
  void showOn(PopupView& view) {
    _open = true;
    view.add(sharedFrom(this));
    shown().push_back(sharedFrom(this));
  }
  // Runs the button's callback and closes the popup unless it answers true. False for an
  // unknown button or a closed popup.
  bool press(const std::string& buttonId) {
    if (!_open) return false;
    for (const auto& b : _buttons) {
      if (b.id != buttonId) continue;
      bool keep = b.callback && b.callback();
      if (!keep) close();
      return true;
    }
    return false;
  }
  void close() {
    _open = false;
    auto& list = shown();
    list.erase(std::remove(list.begin(), list.end(), sharedFrom(this)), list.end());
  }

  bool isOpen() const { return _open; }
  const std::string& getPopupId() const { return _id; }
  const std::string& getLayer() const { return _layer; }
  const kelmora::LocalizedStringPtr& getTitle() const { return _title; }
  const kelmora::LocalizedStringPtr& getContent() const { return _content; }
  const std::vector<Button>& getButtons() const { return _buttons; }
  bool hasCancelButton() const { return !_removeCancelButton; }
  bool hasSmallerText() const { return _smallerText; }

  // The open popups, oldest first.
  static std::vector<std::shared_ptr<Popup>>& shown() {
    static std::vector<std::shared_ptr<Popup>> list;
    return list;
  }

 private:
  kelmora::LocalizedStringPtr _title;
  kelmora::LocalizedStringPtr _content;
  std::vector<Button> _buttons;
  bool _removeCancelButton;
  bool _smallerText;
  std::string _id;
  std::string _layer;
  bool _open = false;
};

inline std::shared_ptr<Popup> PopupView::find(const std::string& id) const {
  for (const auto& p : _children) {
    if (p->isOpen() && p->getPopupId() == id) return p;
  }
  return nullptr;
}

}  // namespace korvane
