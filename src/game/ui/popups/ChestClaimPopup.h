#pragma once
// The one reward screen for a box of items: a chest, a claim button and, once the chest opens, up
// to five tokens that fly out of it. The player reveals them one by one or all at once, then
// claims; a box of more than five items opens in waves, and a box may hold pages, each with its
// own chest skin. It only presents: the opener grants the items before it is built, or in its
// callback when it closes (gifts). A locked map crate's chest offers its unlock for credits or a
// cancel; a gift chest may carry the send-back switch.
//
// Item records (shared with the opener, marked here): `type`, `num`, `scraps`, `rarity`,
// `level`, and `claimed`, false while a wave shows the item closed, true once it is revealed.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/core/UiHooks.h"
#include "game/ui/popups/Popup.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora::spine {
class SpineObject;
}

namespace korvane {

class ChestClaimPopup : public Popup, public ChestClaimView {
  KEL_CLASS(ChestClaimPopup, "korvane.ui.popups.ChestClaimPopup", Popup)
 public:
  struct CHEST_TYPE {
    static constexpr const char* DailygoalReward = "dailygoal_reward";
    static constexpr const char* DailygoalRewardShipParts = "dailygoal_reward_ship_parts";
    static constexpr const char* EnemyReward = "enemy_reward";
    static constexpr const char* Gift = "gift";
    static constexpr const char* HiveReward = "hive_reward";
    static constexpr const char* MapReward = "map_reward";
    static constexpr const char* ShipPartsReward = "ship_parts_reward";
    static constexpr const char* WonderItemReward = "wonder_item_reward";
    static constexpr const char* WonderResourceReward = "wonder_resource_reward";
  };
  // Fired each time the chest opens, with the chest type.
  static constexpr const char* OPEN_CHEST_EVENT = "open_chest";
  static constexpr int WAVE_SIZE = 5;

  static constexpr const char* MAIN_SKELETON = "ui/popups/popup_friends_claim_gift.json";
  static constexpr const char* BUTTON_SKELETON = "ui/popups/popup_friends_claim_button.json";
  static constexpr const char* CHEST_SKELETON = "ui/popups/chest.json";
  static constexpr const char* TOKEN_SKELETON = "ui/popups/popup_friends_chest_item.json";
  static constexpr const char* SWITCH_SKELETON = "ui/popups/popup_friends_claim_switch.json";
  static constexpr const char* SCRAP_TEXTURE = "ui/resources/resource_scrap.png";
  static constexpr const char* TOKEN_ID = "chest_claim_resource_item";
  static constexpr const char* BUTTON_ID = "claim_chest_button";

  // Called with the item list given at construction and the send-back flag when the last wave is
  // claimed.
  using Callback = std::function<void(const kelmora::Value& items, bool sendBack)>;

  struct Page {
    std::deque<kelmora::Value> content;
    kelmora::Value skin;
  };
  // What a token shows once revealed.
  enum class Look { ShipPart, Resource };

  // An item list fills page 1 with the skin and its first wave is taken at once; a container
  // shows the chest inside that panel instead of on a stack. Nothing is drawn before show.
  ChestClaimPopup(kelmora::Value chestType, kelmora::Value items, Callback callback, kelmora::Value friendRecord,
                  kelmora::nui::PanelPtr container, kelmora::Value skin, bool isPopup, std::function<void()> callbackDone);
  // The core's form: no items yet, no callback, no friend, no container.
  ChestClaimPopup(kelmora::Value chestType, kelmora::Value skin, bool isPopup, std::function<void()> callbackDone)
      : ChestClaimPopup(std::move(chestType), {}, {}, {}, nullptr, std::move(skin), isPopup, std::move(callbackDone)) {}
  ~ChestClaimPopup() override;

  void addToPage(int page, const kelmora::Value& entries, const kelmora::Value& skin) override;
  // As a press of the claim button.
  void claim() override;
  void setSkin(const kelmora::Value& skin) override;
  void setIsLocked(bool locked, double unlockCost) override;
  void setPack(const std::shared_ptr<ChestPack>& pack) override;
  // The unlock control: the crate pays its lock and opens into this chest.
  void unlock();
  // The cancel control of a locked chest: off the popup stack, the crate left locked.
  void cancel();
  // Reveals the item at the 1-based place of the wave (a touch on its token).
  void reveal(int position);
  // Flips the send-back switch.
  void toggleSendBack();

  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  // Releases the crate and, after a crate touched on the colony map, asks for the chest-opened ad.
  void hide() override;
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  void update(double) override {}
  std::optional<bool> isShowing() const override { return _showing; }

  const kelmora::Value& getChestType() const { return _chestType; }
  const kelmora::Value& getSkin() const { return _skin; }
  bool isPopup() const { return _isPopup; }
  bool isLocked() const { return _locked; }
  double getUnlockCost() const { return _unlockCost; }
  // The chest has been opened or claimed at least once.
  bool isClaimed() const { return _claimed; }
  bool isFinished() const { return _finished; }
  bool getSendBack() const { return _sendBack; }
  bool hasSendBackSwitch() const { return _hasSwitch; }
  int getCurrentPage() const { return _currentPage; }
  std::shared_ptr<ChestPack> getPack() const { return _pack.lock(); }
  const std::map<int, Page>& getPages() const { return _pages; }
  const std::vector<kelmora::Value>& getWave() const { return _wave; }
  const std::vector<kelmora::nui::PanelPtr>& getTokens() const { return _tokens; }
  kelmora::nui::PanelPtr getPanel(const std::string& id) const;
  std::shared_ptr<kelmora::spine::SpineObject> getSkeleton(const std::string& id) const;
  std::shared_ptr<kelmora::spine::SpineObject> tokenSkeleton(int position) const;
  // The nested part skeleton a revealed ship-part token shows.
  std::shared_ptr<kelmora::spine::SpineObject> tokenPart(int position) const;
  bool isTokenIdle(int position) const;
  bool isButtonLocked() const { return _buttonLocked; }
  std::string getButtonText() const { return _buttonText; }
  std::string topText() const;
  std::string bottomText() const;

  static Look lookOf(const kelmora::Value& chestType, const kelmora::Value& item);
  // The count a token shows: empty without one, and always for the two ship-part-only chests.
  static std::string amountText(const kelmora::Value& chestType, const kelmora::Value& item);

 private:
  void press();
  void finish();
  void takeWave(Page& page);
  void openChest();
  void buildToken(int position, int count);
  void onTokenIdle(int position);
  void fillToken(int position);
  bool waveRevealed() const;
  void clearTokens();
  void buildLayout();
  void refreshTexts();
  void setButtonText(const std::string& text);
  void playButton(const std::string& first, const std::string& loop);
  void playChestIdle();
  void wire();

  kelmora::Value _chestType;
  kelmora::Value _items;
  Callback _callback;
  kelmora::Value _friend;
  kelmora::nui::PanelPtr _host;
  kelmora::Value _skin;
  bool _isPopup;
  std::function<void()> _callbackDone;

  std::map<int, Page> _pages;
  int _currentPage = 1;
  int _totalItems = 0;
  std::vector<kelmora::Value> _wave;
  std::vector<kelmora::nui::PanelPtr> _tokens;
  std::vector<bool> _idle;
  std::vector<std::shared_ptr<kelmora::spine::SpineObject>> _parts;

  bool _locked = false;
  double _unlockCost = 0;
  std::optional<bool> _firstLock;
  std::weak_ptr<ChestPack> _pack;
  bool _sendBack = false;
  bool _hasSwitch = false;

  bool _claimed = false;
  bool _finished = false;
  bool _showing = false;
  bool _buttonLocked = false;
  std::string _buttonText;
  std::vector<kelmora::TimerPtr> _timers;
};

}  // namespace korvane
