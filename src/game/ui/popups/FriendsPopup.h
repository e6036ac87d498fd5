#pragma once
// The jump drive's friends popup: the player's server friends, each with a gift to send (at most
// once per friend every misc.gift_reload_time seconds) or to claim, the Facebook invitations
// with their credits, and the connect or invite panel when there is no friend to show.
//
// A gift sent costs one unit of the chosen item type and brings the friend five. What a friend
// sent comes from another player's client: only a gift of one catalogue item type outside
// IGNORE_LIST with a whole count from 1 to GIFT_SIZE is claimable; anything else is dropped,
// dismissed on the server and logged. Offline, nothing is sent and the not-connected notice
// shows. Friends' names are drawn as plain text, cut to a safe length.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/core/Updatable.h"
#include "game/ui/popups/Popup.h"
#include "kelmora/foundation/events/Events.h"
#include "platform/core/Value.h"

namespace korvane {

class FriendsPopupAdapter;
class ResourcePanel;
class SpinnerNotification;

class FriendsPopup : public Popup, public Updatable, public kelmora::EventHandler {
  KEL_CLASS(FriendsPopup, "korvane.ui.popups.FriendsPopup", Popup)
 public:
  // Fired with the item type after every gift sent, a gift sent back included.
  static constexpr const char* SENT_GIFT_EVENT = "sent_gift";
  // Item categories never offered, sent or accepted as gifts.
  static const std::vector<std::string>& IGNORE_LIST();
  static constexpr double GIFT_COST = 1;
  static constexpr double GIFT_SIZE = 5;
  static constexpr double SPINNER_SECONDS = 7;
  static constexpr const char* SKELETON = "ui/popups/popup_friends.json";
  static constexpr const char* RESOURCES_SKELETON = "ui/popups/popup_friends_resources.json";
  static constexpr const char* NO_FRIENDS_SKELETON = "ui/popups/popup_friends_no_facebook.json";
  static constexpr const char* GIFT_CHEST = "gift";

  static std::shared_ptr<FriendsPopup> create();
  FriendsPopup();
  ~FriendsPopup() override;

  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  void hide() override;
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  std::optional<bool> isShowing() const override { return _showing; }
  void update(double deltaTime) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

  // The stock picker's container: the gift selection panel, while there is one.
  void add(const kelmora::nui::PanelPtr& view);
  void remove(const kelmora::nui::PanelPtr& view);

  // The friend record of a user id, or nil.
  kelmora::Value getFriend(const std::string& entry) const;
  void invite();
  void rewardNewPlayers();

  // The cells' buttons.
  void _processButtonClick(const std::string& kind, const std::string& userId);
  // A lifted finger on an item of the picker.
  void _onItemSelectedCallback(const std::string& itemType);
  // Pays one unit and posts five to the friend; false (nothing changed) when the stock lacks the
  // item, the item is no giftable type, or the game is offline.
  bool _sendGift(const std::string& itemType, const kelmora::Value& friendRecord);
  // The chest of the claimed gift is claimed: the goods go into the stock, one gift may go back.
  void _onItemsClaimed(const kelmora::Value& payload, bool sendBack);
  void _cancelGifting();

  // The goods of a gift payload when it is one whole count from 1 to GIFT_SIZE of one giftable
  // catalogue item type; nothing otherwise.
  static std::optional<std::pair<std::string, int>> acceptedGift(const kelmora::Value& payload);
  static bool isGiftable(const std::string& itemType);

  const std::shared_ptr<std::vector<std::string>>& getList() const { return _list; }
  const std::shared_ptr<FriendsPopupAdapter>& getAdapter() const { return _adapter; }
  const std::string& getSelectedFriend() const { return _selectedFriend; }
  const std::string& getGiftId() const { return _giftId; }
  const kelmora::nui::PanelPtr& getItemSelectionPanel() const { return _itemSelectionPanel; }
  const std::shared_ptr<ResourcePanel>& getResourcePanel() const { return _resourcePanel; }
  const std::shared_ptr<SpinnerNotification>& getSpinner() const { return _spinner; }
  kelmora::nui::PanelPtr getListView() const { return _listView.lock(); }
  kelmora::nui::PanelPtr getFrame() const;
  kelmora::nui::PanelPtr getNoFriendsPanel() const;
  // The notices and the chest shown inside the popup.
  PopupView& inner() { return _inner; }
  const std::shared_ptr<kelmora::Object>& getChest() const { return _chest; }

 protected:
  void _createLayout() override;

 private:
  void initialize();
  void _updateFriendsList();
  void _prepareList();
  void _showNoFriends();
  void _hideNoFriends();
  kelmora::nui::PanelPtr _createNoFriends(bool loggedIn);
  void _openItemSelection();
  void _createResourcePanel();
  void _getGifts(const std::string& userId);
  void _claimChest(const kelmora::Value& payload);
  static kelmora::Value _convertGiftsForChestPopup(const kelmora::Value& payload);
  void _reportChange();
  void _playFrame(const char* animation);
  void _showNotice(const std::string& id, kelmora::LocalizedStringPtr title, kelmora::LocalizedStringPtr text,
                   kelmora::LocalizedStringPtr ok, std::function<void()> onOk);

  std::shared_ptr<std::vector<std::string>> _list = std::make_shared<std::vector<std::string>>();
  std::string _selectedFriend;
  std::string _giftId;
  bool _wasLoggedIn = false;
  bool _showing = false;
  kelmora::nui::PanelPtr _itemSelectionPanel;
  std::shared_ptr<ResourcePanel> _resourcePanel;
  std::shared_ptr<SpinnerNotification> _spinner;
  std::shared_ptr<FriendsPopupAdapter> _adapter;
  std::weak_ptr<kelmora::nui::Panel> _listView;
  PopupView _inner;
  std::shared_ptr<kelmora::Object> _chest;
};

}  // namespace korvane
