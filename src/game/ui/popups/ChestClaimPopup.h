#pragma once
// The chest window: what a crate or reward granted, page by page, and its claim. A window that
// shows a locked crate offers to unlock it for credits or to cancel. Until the feature popups
// arrive it is drawn as the shared message popup: its kind as the title, the lock's price or the
// pages' items as the text.

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "game/core/CallLog.h"
#include "game/core/UiHooks.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "game/ui/Window.h"
#include "game/ui/popups/Popup.h"

namespace korvane {

class ChestClaimPopup : public kelmora::Object, public Window, public ChestClaimView, public CallLog {
  KEL_CLASS(ChestClaimPopup, "korvane.ui.popups.ChestClaimPopup", kelmora::Object)
 public:
  struct CHEST_TYPE {
    static constexpr const char* HiveReward = "hive_reward";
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

  void addToPage(int page, const kelmora::Value& entries, const kelmora::Value& skin) override;
  void claim() override;
  void setSkin(const kelmora::Value& skin) override;
  void setIsLocked(bool locked, double unlockCost) override;
  void setPack(const std::shared_ptr<ChestPack>& pack) override;
  // The unlock button: the crate pays its lock and opens into this window.
  void unlock();
  // The cancel control and the claim button: off every stack that holds the window.
  void close();

  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  // Clears the crate's interaction mark and the player's mark that a crate on the map was touched.
  void hide() override;
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  std::optional<bool> isShowing() const override { return _showing; }

  const kelmora::Value& getChestType() const { return _chestType; }
  const kelmora::Value& getSkin() const { return _skin; }
  bool isPopup() const { return _isPopup; }
  bool isLocked() const { return _locked; }
  double getUnlockCost() const { return _unlockCost; }
  bool isClaimed() const { return _claimed; }
  std::shared_ptr<ChestPack> getPack() const { return _pack.lock(); }
  const std::map<int, Page>& getPages() const { return _pages; }
  // The message popup drawn for the window's state while it shows; none while hidden.
  const std::shared_ptr<Popup>& getPopup() const { return _popup; }

 private:
  // Draws the window again for its state, when it shows.
  void refresh();
  kelmora::LocalizedStringPtr titleText() const;
  std::string contentText() const;

  kelmora::Value _chestType;
  kelmora::Value _skin;
  bool _isPopup;
  std::function<void()> _callbackDone;
  std::map<int, Page> _pages;
  bool _locked = false;
  double _unlockCost = 0;
  bool _claimed = false;
  std::weak_ptr<ChestPack> _pack;
  bool _showing = false;
  // The window's root panel holds the message popup drawn for its state.
  PopupView _host;
  std::shared_ptr<Popup> _popup;
};

}  // namespace korvane
