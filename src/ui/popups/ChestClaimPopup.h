#pragma once
// The popup that shows what a crate or reward granted, page by page, and claims it. Until the
// feature popups arrive it keeps the pages it is given and, on claim, runs its finish callback;
// nothing is drawn.

#include <functional>
#include <map>
#include <utility>

#include "game/CallLog.h"
#include "game/UiHooks.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class ChestClaimPopup : public kelmora::Object, public ChestClaimView, public CallLog {
  KEL_CLASS(ChestClaimPopup, "korvane.ui.popups.ChestClaimPopup", kelmora::Object)
 public:
  struct CHEST_TYPE {
    static constexpr const char* MapReward = "map_reward";
    static constexpr const char* ShipPartsReward = "ship_parts_reward";
  };
  // Fired when the opening animation starts, with the chest type.
  static constexpr const char* OPEN_CHEST_EVENT = "open_chest";
  struct Page {
    kelmora::Value entries = kelmora::Value::table();
    kelmora::Value skin;
  };

  ChestClaimPopup(kelmora::Value chestType, kelmora::Value skin, bool isPopup, std::function<void()> callbackDone)
      : _chestType(std::move(chestType)), _skin(std::move(skin)), _isPopup(isPopup), _callbackDone(std::move(callbackDone)) {}

  void addToPage(int page, const kelmora::Value& entries, const kelmora::Value& skin) override {
    record("addToPage", {page, entries, skin});
    Page& p = _pages[page];
    if (p.skin.isNil()) p.skin = skin;
    for (std::size_t i = 1; i <= entries.len(); ++i) p.entries.append(entries[static_cast<int>(i)]);
  }
  void claim() override {
    record("claim");
    if (_callbackDone) _callbackDone();
  }

  const kelmora::Value& getChestType() const { return _chestType; }
  const kelmora::Value& getSkin() const { return _skin; }
  bool isPopup() const { return _isPopup; }
  const std::map<int, Page>& getPages() const { return _pages; }

 private:
  kelmora::Value _chestType;
  kelmora::Value _skin;
  bool _isPopup;
  std::function<void()> _callbackDone;
  std::map<int, Page> _pages;
};

}  // namespace korvane
