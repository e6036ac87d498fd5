#pragma once
// The cells of the friends popup: the invite cell, the new-players reward cell, then one cell per
// friend whose kind (claim a gift, wait for the next gift, send a gift) follows from the friend
// record and the game time whenever it is asked. The list of entries is the popup's own; a
// refresh that finds a cell's kind changed reports the change, which rebuilds the cells.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kelmora/ui/nui/panels/ListView.h"
#include "platform/core/Value.h"

namespace korvane {

class FriendsPopup;

class FriendsPopupAdapter : public kelmora::nui::Adapter {
  KEL_CLASS(FriendsPopupAdapter, "korvane.ui.popups.adapters.FriendsPopupAdapter", kelmora::nui::Adapter)
 public:
  using List = std::shared_ptr<std::vector<std::string>>;
  struct ITEM_TYPE {
    static constexpr const char* INVITE = "invite";
    static constexpr const char* NEW_PLAYERS = "new_players";
    static constexpr const char* CLAIM_GIFT = "claim_chest";
    static constexpr const char* NEXT_GIFT_IN = "next_gift_in";
    static constexpr const char* SEND_GIFT = "send_gift";
  };
  static constexpr const char* SKELETON = "ui/popups/popup_friends_item.json";
  static constexpr const char* BUTTON_SKELETON = "ui/popups/popup_friends_item_button.json";
  static constexpr const char* DEFAULT_AVATAR = "ui/popups/friends/default_avatar.png";
  static constexpr const char* AVATAR_MASK = "ui/popups/friends/friend_bg_mask_single.png";
  // The step from one cell to the next; the cells are wider, so neighbours overlap.
  static constexpr double STEP_WIDTH = 335, STEP_HEIGHT = 480;
  static constexpr double CELL_WIDTH = 360, CELL_HEIGHT = 480;
  // The most bytes of another player's name that a cell shows.
  static constexpr std::size_t MAX_NAME_BYTES = 64;

  using kelmora::nui::Adapter::initialize;
  void initialize(const std::shared_ptr<FriendsPopup>& popup, List list);

  kelmora::Value getType(int index) override;
  std::pair<double, double> getSize(const kelmora::Value& type) override;
  int getCount() override { return _list ? int(_list->size()) : 0; }
  kelmora::nui::PanelPtr getPanel(int index, const kelmora::nui::PanelPtr& panel) override;
  // Refreshes the cell's texts; a kind that changed since the cell was built reports a change.
  void updateItem(const kelmora::nui::PanelPtr& panel, int index);
  void animateShow(bool flag) { _animateOnShow = flag; }
  bool animatesOnShow() const { return _animateOnShow; }

  // The kind of an entry of the list, now.
  std::string getItemType(const std::string& entry) const;
  // The kind of a friend record at the game time `now`, with the gift interval `reload`.
  static std::string friendKind(const kelmora::Value& friendRecord, double now, double reload);
  // Seconds as a clock time "HH:MM:SS" (UTC; negative reads 00:00:00).
  static std::string countdown(double seconds);
  // Another player's text made safe to show: bad UTF-8 replaced, cut at a character's border.
  static std::string shownName(const kelmora::Value& name);

 private:
  kelmora::nui::PanelPtr _createCell(const std::string& id, const std::string& idle);
  void _setItemTexts(const kelmora::nui::PanelPtr& panel, const std::string& entry, const std::string& kind);
  void _addCallback(const kelmora::nui::PanelPtr& panel, const std::string& kind, const std::string& entry);
  kelmora::nui::PanelPtr _getButton(const kelmora::nui::PanelPtr& panel) const;
  kelmora::nui::PanelPtr _createButton(const kelmora::nui::PanelPtr& panel);
  void _hideButton(const kelmora::nui::PanelPtr& panel);
  void _createPicture(const kelmora::nui::PanelPtr& panel, const kelmora::Value& friendRecord);

  List _list;
  std::weak_ptr<FriendsPopup> _popup;
  // The kind last shown at each index.
  std::map<int, std::string> _itemTypeList;
  bool _animateOnShow = true;
};

}  // namespace korvane
