// The friends popup against scripted friend-manager answers, on the bundle's placeholder art: the
// cell kinds at the gift interval's edges, the list and its markers, sending (and refusing to
// send offline), claiming with expired and hostile gifts, sending back, the invitations, and
// other players' names drawn as plain text.
#include <gtest/gtest.h>

#include "fakes/Deliveries.h"
#include "fakes/FakeBuildings.h"
#include "game/core/EconomyData.h"
#include "game/core/Player.h"
#include "game/core/config/GameConfig.h"
#include "game/core/player/FriendManager.h"
#include "game/core/player/KorvaneSocialController.h"
#include "game/colony/ColonyBundle.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/popups/ChestClaimPopup.h"
#include "game/ui/popups/FriendsPopup.h"
#include "game/ui/popups/adapters/FriendsPopupAdapter.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/social/SocialUser.h"
#include "platform/core/Json.h"
#include "platform/core/Utf8.h"
#include "support/LogCapture.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

using Kind = FriendsPopupAdapter::ITEM_TYPE;
// Six hours in seconds. SetUp writes the same number into the config, so the popup and the tests
// measure the gift interval alike.
constexpr double RELOAD = 21600;

// A network user whose requests stay open. Each request stores its callback and reports that it
// was accepted, and the test calls the callback later with the answer it wants, so success,
// failure and timing are in its hands.
class FakeUser : public kelmora::SocialUser {
 public:
  explicit FakeUser(std::string id) : id(std::move(id)) {}
  std::string getId() const override { return id; }
  std::optional<std::string> getFirstName() const override { return id; }
  std::string getProof() const override { return "proof"; }
  bool invite(const std::string&, const std::string&, const Value&, InviteDone done) override {
    // One callback is kept, so a second invitation replaces the first. A test has to answer a
    // dialog before it opens the next one.
    inviteDone = std::move(done);
    return true;
  }
  bool requestFriends(const Value&, FriendsDone done) override {
    friendsDone = std::move(done);
    return true;
  }
  std::string id;
  InviteDone inviteDone;
  FriendsDone friendsDone;
};

// Builds a saved player state down to the nesting in which the Facebook id and name sit: data,
// gameController, player, socialInfo, fb. The name shown in a friend's cell comes from here, not
// from the friends list.
Value fbState(const std::string& uid, const std::string& name) {
  Value player = Value::record({{"__id", "class korvane.game.player.Player"},
                                {"socialInfo", Value::record({{"fb", Value::record({{"uid", Value(uid)}, {"uname", Value(name)}})}})}});
  return Value::record({{"data", Value::record({{"gameController", Value::record({{"player", player}})}})}});
}

// Runs the popup against a world with Facebook logged in, the bundle's configuration, a fixed gift
// interval and one main warehouse. Server and network answers are given by hand through open() and
// the callbacks that the fakes keep.
struct FriendsPopupTest : ShellTest {
  void SetUp() override {
    // The social controller sets Facebook up only where its bridge is when it is built: the world
    // is built again once the phone's Facebook bridge is offered. It answers for a player and a
    // session, so Facebook counts as logged in.
    world.reset();
    fb = offer("FacebookBridge.ios");
    // This is the bridge's answer to whatever it is asked. A true value reads as logged in, and a
    // test that needs the logged-out state replaces it with an empty Value.
    fb->result = true;
    world = std::make_shared<fakes::FakeUiWorld>();
    ShellTest::SetUp();
    if (IsSkipped()) return;
    loadGameConfiguration(sourceBundle());
    // Set after the bundle's configuration is loaded, so that this interval is the one in force
    // when the popup reads it.
    kelmora::config()["misc"].set("gift_reload_time", RELOAD);
    player()->setup();
    store = place<fakes::FakeMainWarehouse>("main_warehouse", {2, 2});
    manager = player()->getFriendManager();
    // Finds the login callback that the social controller registered on the bridge and calls it
    // with the fake user, as a finished login would. Without this the controller has no user to
    // ask, and facebookFriends would find no friendsDone waiting.
    for (const auto& call : fb->calls) {
      if (call.operation == "setLoginCallback") call.args[0].call({Value(std::static_pointer_cast<kelmora::Object>(me))});
    }
  }
  fakes::FakeSyncRequests& sync() { return *game().sync; }
  double now() const { return GameWorld::instance().getTime(); }
  double stock(const char* item) const { return EconomyData::current()->getNumItems(item); }

  // The player's Facebook friends, as the network lists them.
  void facebookFriends(std::initializer_list<const char*> ids) {
    // Asking the controller to report friends makes it call requestFriends on the fake user, which
    // stores the callback answered below. The order matters: before the request there is nothing
    // to answer.
    game().getSocialController()->reportFriends();
    ASSERT_TRUE(me->friendsDone);
    std::vector<kelmora::SocialUser::Ptr> users;
    for (const char* id : ids) users.push_back(std::make_shared<FakeUser>(id));
    me->friendsDone(users, {});
  }
  // Opens the popup; the server lists the friends (user id -> Facebook name) and their states,
  // then answers the notifications request with these gift notifications.
  std::shared_ptr<FriendsPopup> open(const std::vector<std::pair<std::string, std::string>>& friends,
                                     const std::vector<Value>& gifts = {}) {
    // The steps follow the order in which the popup meets them in play: network friends, popup on
    // screen, server list, player states, gifts, and last the event that says the notifications
    // are in.
    facebookFriends({"fa", "fb2"});
    auto popup = FriendsPopup::create();
    game().getPopupController()->push(popup);
    EXPECT_EQ(sync().count("getNotifications"), 0u) << "the cache's refresh comes before the handler";
    Value list = Value::table(), states = Value::table();
    for (const auto& [id, name] : friends) {
      list.append(Value::record({{"userid", Value(id)}, {"colonyInfo", Value::record({{"colony_size", 12}, {"total_resources", 2500000}})}}));
      // The Facebook id is the user id with an "f" in front, so friend "a" is "fa". The reward
      // test relies on this when it invites "fa" and "fb" and then lists "a" and "b".
      states.set(id, fbState("f" + id, name));
    }
    if (!sync().friendsCallbacks.empty()) {
      // The callback is copied out and the list emptied before it is called. Clearing afterwards
      // would also throw away a request made during the answer, and not clearing would leave an
      // old request for the next open in the same test.
      auto answer = sync().friendsCallbacks.back();
      sync().friendsCallbacks.clear();
      answer(list);
    }
    if (!sync().playerStatesCallbacks.empty()) {
      auto answer = sync().playerStatesCallbacks.front();
      sync().playerStatesCallbacks.clear();
      answer(states);
    }
    // Each gift reaches the manager before the closing event is fired, so the gifts are already in
    // the friends' records when the popup hears that the notifications have arrived.
    for (const auto& n : gifts) manager->handleEvent(FriendManager::GIFT_EVENT, {n});
    kelmora::Events::instance().fire(SyncRequests::RECEIVED_NOTIFICATIONS, Value::table());
    // Gives the list its steps to build the cells, which callers look up and tap straight after
    // this returns.
    step(2);
    return popup;
  }
  // Without a sent time the notification carries no "date_ts", and the tests count on such a gift
  // being valid. An expired gift is made by passing a time further back than the interval.
  static Value gift(const std::string& id, const std::string& from, const Value& payload, std::optional<double> sent = {}) {
    Value n = Value::record({{"id", Value(id)}, {"type", "Gift"}, {"originid", Value(from)}, {"payload", payload}});
    if (sent) n.set("date_ts", *sent);
    return n;
  }
  // The entries and kinds of the list, "entry:kind".
  static std::vector<std::string> cells(const FriendsPopup& popup) {
    std::vector<std::string> out;
    // Adapter positions start at 1 and the list's indices at 0, hence the i - 1. With the invite
    // marker first, friend "a" stands at position 2, the number the tests pass to getType.
    for (int i = 1; i <= popup.getAdapter()->getCount(); ++i) {
      out.push_back((*popup.getList())[i - 1] + ":" + popup.getAdapter()->getType(i).toString());
    }
    return out;
  }
  // Returns null when the view is not a list view or the entry is not in the list. Tests call it
  // again after an update instead of keeping the old cell, since a refresh can replace the panel.
  static kelmora::nui::PanelPtr cellOf(const FriendsPopup& popup, const std::string& entry) {
    auto view = std::dynamic_pointer_cast<kelmora::nui::ListView>(popup.getListView());
    for (int i = 1; view && i <= int(popup.getList()->size()); ++i) {
      if ((*popup.getList())[i - 1] == entry) return view->getChild(i);
    }
    return nullptr;
  }
  static kelmora::nui::PanelPtr buttonOf(const kelmora::nui::PanelPtr& cell) {
    // A null cell gives an empty vector, so buttonOf(cellOf(...)) can be written in one go and a
    // missing cell reads as a missing button.
    for (const auto& child : cell ? cell->getChildren() : std::vector<kelmora::nui::PanelPtr>{}) {
      if (child->getId() == Value("button")) return child;
    }
    return nullptr;
  }
  // The chest shown inside the popup, if any.
  static std::vector<std::shared_ptr<ChestClaimPopup>> chests(const FriendsPopup& popup) {
    // The cast gives null both for no chest and for another kind of panel, and an unset isShowing
    // counts as hidden. The result holds at most one chest, so an empty vector means that none is
    // open.
    auto chest = std::dynamic_pointer_cast<ChestClaimPopup>(popup.getChest());
    if (!chest || !chest->isShowing().value_or(false)) return {};
    return {chest};
  }
  // The player opens the chest, lets the tokens land, reveals them all and claims, all by taps on
  // its claim button.
  static void claimByTaps(const std::shared_ptr<ChestClaimPopup>& chest) {
    tap(chest->getPanel(ChestClaimPopup::BUTTON_ID), "claim");
    step();
    // Tokens are numbered from 1. One that is still flying has its animation finished here,
    // because the next press is meant to reveal tokens that have landed.
    for (int i = 1; i <= int(chest->getTokens().size()); ++i) {
      if (!chest->isTokenIdle(i)) chest->tokenSkeleton(i)->finishAnimation(1);
    }
    // The same button serves both presses: the first reveals the remaining tokens and the second
    // claims them.
    for (int press = 0; press < 2; ++press) {
      tap(chest->getPanel(ChestClaimPopup::BUTTON_ID), "claim");
      step();
    }
  }
  // Notices open inside the friends popup and not in the game's popup controller, so they are
  // looked up there. The result is null when the notice is not showing.
  std::shared_ptr<Popup> notice(FriendsPopup& popup, const char* id) { return popup.inner().find(id); }
  // Picks the posted notifications out of the recorded calls and keeps their type, receiver and
  // payload, so a gift reads as ["Gift","a",{"meat":5}]. It covers everything since the last
  // clearCalls, which is why tests clear before the action they measure.
  Value posted() const {
    Value out = Value::table();
    for (const auto& c : game().sync->calls()) {
      if (c.operation == "postNotification") out.append(Value::list({c.args[0], c.args[1], c.args[2]}));
    }
    return out;
  }

  std::shared_ptr<kelmora::RecordingBridge> fb;
  // Created with the fixture itself, so it exists before SetUp passes it to the login callback.
  std::shared_ptr<FakeUser> me = std::make_shared<FakeUser>("me");
  std::shared_ptr<FriendManager> manager;
  std::shared_ptr<fakes::FakeMainWarehouse> store;
};

// Needs no world: the kind and the countdown are worked out from the arguments alone, so the clock
// and the interval are plain numbers here.
TEST(FriendKindsTest, AFriendsKindFollowsTheGiftsAndTheIntervalInThatOrder) {
  struct Case {
    const char* what;
    Value record;
    const char* kind;
  };
  const double now = 100000;
  // At 21599 seconds since the last gift the friend still waits, and at 21600 a new gift may be
  // sent, so the end of the interval counts as over. A waiting gift wins over a running interval,
  // while an empty gift map counts as no gift.
  const Case cases[] = {
      {"never gifted", Value::table(), Kind::SEND_GIFT},
      {"gifted just now", Value::record({{"gift_timestamp", now}}), Kind::NEXT_GIFT_IN},
      {"gifted one second before the end", Value::record({{"gift_timestamp", now - 21599}}), Kind::NEXT_GIFT_IN},
      {"gifted a whole interval ago", Value::record({{"gift_timestamp", now - 21600}}), Kind::SEND_GIFT},
      {"a stamp that is no number", Value::record({{"gift_timestamp", "soon"}}), Kind::SEND_GIFT},
      {"a gift while the interval runs",
       Value::record({{"gift_timestamp", now - 10}, {"gifts", Value::record({{"n1", true}})}}), Kind::CLAIM_GIFT},
      {"an empty gift map", Value::record({{"gifts", Value::table()}}), Kind::SEND_GIFT},
  };
  for (const auto& c : cases) EXPECT_EQ(FriendsPopupAdapter::friendKind(c.record, now, RELOAD), c.kind) << c.what;

  // Fractions are cut, not rounded, so 59.9 shows 59 seconds, and a time already past shows zeros
  // instead of a negative clock. The value 21599 is 5 hours, 59 minutes and 59 seconds.
  const std::pair<double, const char*> clocks[] = {{1, "00:00:01"}, {21599, "05:59:59"}, {21600, "06:00:00"}, {0, "00:00:00"},
                                                  {-5, "00:00:00"}, {59.9, "00:00:59"}};
  for (const auto& [seconds, shown] : clocks) EXPECT_EQ(FriendsPopupAdapter::countdown(seconds), shown) << seconds;
}

TEST_F(FriendsPopupTest, TheListStartsWithTheMarkersAndACellTurnsToSendGiftWithinASecondOfTheIntervalsEnd) {
  auto popup = open({{"a", "Ann"}, {"b", "Bob"}});
  EXPECT_EQ(sync().count("getNotifications"), 1u) << "asked once the server's friends are in";
  EXPECT_EQ(cells(*popup), (std::vector<std::string>{"invite:invite", "a:send_gift", "b:send_gift"}));

  // A gift 21599 seconds old leaves one second of the interval, the last moment at which the cell
  // must still count down.
  manager->getFriend("a").set("gift_timestamp", now() - 21599);
  // The argument lets the popup do its refresh but does not age the gift. Its age follows the wall
  // clock, which is moved separately below, so the countdown still shows one second here.
  popup->update(1);
  step(2);
  auto cell = cellOf(*popup, "a");
  ASSERT_TRUE(cell);
  auto s = skeletonOf(cell);
  EXPECT_EQ(text(s, "COUNTDOWN_TIMER"), "00:00:01");
  EXPECT_EQ(text(s, "NEXT_GIFT_IN"), "next gift in");
  EXPECT_FALSE(buttonOf(cell)) << "no button while the interval runs";
  EXPECT_EQ(text(s, "POPUP_FRIENDS_NAME"), "Ann");
  EXPECT_EQ(text(s, "PEEPS"), "12");

  // Moves the age to exactly 21600 seconds. The next update has to change the cell's kind, clear
  // the countdown and bring the button back together.
  wall->advance(1);
  popup->update(1);
  step(2);
  cell = cellOf(*popup, "a");
  EXPECT_EQ(popup->getAdapter()->getType(2), Value(Kind::SEND_GIFT));
  EXPECT_EQ(text(skeletonOf(cell), "COUNTDOWN_TIMER"), "");
  ASSERT_TRUE(buttonOf(cell)) << "the button is back";
  EXPECT_EQ(text(skeletonOf(buttonOf(cell)), "BUTTON_TEXT"), "Send Gift");
}

TEST_F(FriendsPopupTest, WithoutFriendsOrWithoutFacebookTheNoFriendsPanelShowsInItsVariant) {
  auto popup = open({});
  // The invite marker is left out as well, so an empty list is what makes room for the no-friends
  // panel.
  EXPECT_TRUE(popup->getList()->empty()) << "no invite cell without a friend";
  auto panel = popup->getNoFriendsPanel();
  ASSERT_TRUE(panel);
  EXPECT_EQ(text(skeletonOf(panel), "CONNECT_TO_FACEBOOK"),
            "You don't have any friends yet. Invite someone to start using Jump Drive module!");
  game().getPopupController()->remove(popup);

  // The login state is changed before the second popup is created, since its panel picks the text
  // and the button's action from it.
  fb->result = Value();  // logged out
  auto offline = FriendsPopup::create();
  game().getPopupController()->push(offline);
  ASSERT_TRUE(offline->getNoFriendsPanel());
  EXPECT_EQ(text(skeletonOf(offline->getNoFriendsPanel()), "CONNECT_TO_FACEBOOK"),
            "Connect to Facebook to start using Jump Drive module!");
  // The bridge has recorded calls since the world was built. Clearing them means that a "login"
  // found below was caused by the tap.
  fb->calls.clear();
  tap(offline->getNoFriendsPanel(), "button");
  bool loginForced = false;
  for (const auto& c : fb->calls) loginForced = loginForced || c.operation == "login";
  EXPECT_TRUE(loginForced) << "the connect button forces the Facebook login";
}

TEST_F(FriendsPopupTest, ASentGiftCostsOneUnitPostsFiveAndStampsTheFriendUnlessTheStockOrTheNetworkFails) {
  // One unit in stock is enough for a gift of five: the sender pays one and the receiver is sent
  // five. It also leaves nothing over, so a gift charged twice could not go unnoticed.
  fakes::deliverItems(*store, "meat", 1);
  auto popup = open({{"a", "Ann"}});
  tap(buttonOf(cellOf(*popup, "a")), "green_button");
  ASSERT_TRUE(popup->getItemSelectionPanel()) << "the picker opens";
  ASSERT_TRUE(popup->getResourcePanel());

  // Offline: the not-connected notice, and nothing else.
  sync().offline = true;
  // The picker's callback is called directly with an item name. The friend was chosen by the tap
  // above, and the gift goes to that friend.
  popup->_onItemSelectedCallback("meat");
  EXPECT_EQ(sync().count("showNotConnectedPopup"), 1u);
  EXPECT_EQ(stock("meat"), 1);
  EXPECT_EQ(posted().len(), 0u);
  // A refused gift must not leave a stamp, because a stamp would make the friend wait out an
  // interval for a gift that was not sent.
  EXPECT_TRUE(manager->getFriend("a")["gift_timestamp"].isNil());
  EXPECT_EQ(events->count(FriendsPopup::SENT_GIFT_EVENT), 0u);
  sync().offline = false;

  // Not giftable, or not in stock: nothing, and the picker stays.
  for (const char* item : {"credits", "car", "titanium"}) {
    // The refusals leave the picker open, the friend selected and the one meat in stock, so the
    // successful gift below goes out from the same picker.
    popup->_onItemSelectedCallback(item);
    EXPECT_TRUE(popup->getItemSelectionPanel()) << item;
  }
  EXPECT_EQ(posted().len(), 0u);

  popup->_onItemSelectedCallback("meat");
  EXPECT_EQ(stock("meat"), 0);
  EXPECT_EQ(kelmora::json::encode(posted()), R"([["Gift","a",{"meat":5}]])");
  // The stamp is the time of sending, and it is what turns the friend's cell to the countdown in
  // the last check.
  EXPECT_EQ(manager->getFriend("a")["gift_timestamp"], Value(now()));
  EXPECT_EQ(events->argsOf(FriendsPopup::SENT_GIFT_EVENT), (std::vector<Value>{Value("meat")}));
  EXPECT_FALSE(popup->getItemSelectionPanel()) << "the picker closes after a gift";
  EXPECT_EQ(popup->getAdapter()->getType(2), Value(Kind::NEXT_GIFT_IN));
}

TEST_F(FriendsPopupTest, AValidGiftOpensAChestOfItsUnitsAndClaimingItStocksThemAndDismissesIt) {
  auto popup = open({{"a", "Ann"}}, {gift("n1", "a", Value::record({{"meat", 5}}))});
  EXPECT_EQ(popup->getAdapter()->getType(2), Value(Kind::CLAIM_GIFT));
  tap(buttonOf(cellOf(*popup, "a")), "green_button");
  auto found = chests(*popup);
  ASSERT_EQ(found.size(), 1u);
  auto chest = found[0];
  EXPECT_EQ(chest->getChestType(), Value("gift"));
  EXPECT_EQ(chest->getView()->getParent(), popup->getView()) << "inside the friends popup, on its layer";
  EXPECT_EQ(text(chest->getSkeleton("chest_claim"), "YOU_GOT_A_GIFT_FROM"), "You got gift from Ann");
  EXPECT_FALSE(chest->hasSendBackSwitch()) << "never gifted: nothing to send back";
  // A payload of five meat becomes five entries of one unit each, and each entry gets its own
  // token to reveal.
  EXPECT_EQ(kelmora::json::encode(Value::list(std::vector<Value>(chest->getWave().begin(), chest->getWave().end()))),
            R"([{"type":"meat","claimed":false},{"type":"meat","claimed":false},{"type":"meat","claimed":false},)"
            R"({"type":"meat","claimed":false},{"type":"meat","claimed":false}])");
  // Drops the calls made while opening, so the one dismissal counted below comes from claiming the
  // gift.
  sync().clearCalls();
  tap(chest->getPanel(ChestClaimPopup::BUTTON_ID), "claim");
  step();
  EXPECT_EQ(chest->getTokens().size(), 5u);
  EXPECT_EQ(stock("meat"), 0) << "nothing is stocked before the last claim";
  claimByTaps(chest);
  EXPECT_TRUE(chest->isFinished());
  EXPECT_TRUE(chests(*popup).empty());
  EXPECT_FALSE(chest->getView()->getParent()) << "the chest takes itself out of the friends popup";
  EXPECT_EQ(stock("meat"), 5);
  EXPECT_EQ(sync().count("dismissNotifications"), 1u);
  EXPECT_EQ(posted().len(), 0u);
  // The gift leaves the friend's record as well as the server's list. With no gift and no stamp
  // left, the cell falls back to offering a gift.
  EXPECT_TRUE(manager->getFriend("a")["gifts"]["n1"].isNil());
  EXPECT_EQ(cells(*popup), (std::vector<std::string>{"invite:invite", "a:send_gift"}));
}

// The switch shows only when the player's last gift to the sender is older than the interval; it
// starts on, a touch turns it off, and the claim sends one unit back only while it is on.
TEST_F(FriendsPopupTest, TheGiftChestsSwitchSendsOneGiftBackOnlyWhenOfferedAndLeftOn) {
  struct Case {
    const char* what;
    std::optional<double> giftedAgo;
    bool switchShown;
    int touches;
    bool sentBack;
  };
  // The third row shows a strict comparison: at exactly one interval the cell would already offer
  // a new gift, but the switch is not shown until the last gift is older than that. The touch
  // counts then check that the switch starts on and that an even number of touches leaves it on.
  const Case cases[] = {
      {"never gifted", std::nullopt, false, 0, false},
      {"gifted within the interval", RELOAD - 60, false, 0, false},
      {"gifted exactly one interval ago", RELOAD, false, 0, false},
      {"gifted long ago, left on", RELOAD + 60, true, 0, true},
      {"gifted long ago, turned off", RELOAD + 60, true, 1, false},
      {"gifted long ago, off and on again", RELOAD + 60, true, 2, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // All rounds share one world and one friend manager, so each round's gift gets an id of its
    // own, from "g1" to "g6".
    const std::string id = "g" + std::to_string(++n);
    auto popup = open({{"a", "Ann"}}, {gift(id, "a", Value::record({{"meat", 5}}))});
    if (c.giftedAgo) {
      // Set before the tap that opens the chest, because that is when it is decided whether the
      // switch is offered.
      manager->getFriend("a").set("gift_timestamp", now() - *c.giftedAgo);
    } else {
      // Written as an empty value on purpose, so that a stamp from another round cannot count and
      // the rows can stand in any order.
      manager->getFriend("a").set("gift_timestamp", Value());
    }
    // The stock carries over from round to round, so the check compares with the amount at the
    // start of this one.
    const double before = stock("meat");
    sync().clearCalls();
    events->fired.clear();
    tap(buttonOf(cellOf(*popup, "a")), "green_button");
    ASSERT_EQ(chests(*popup).size(), 1u);
    auto chest = chests(*popup)[0];
    EXPECT_EQ(chest->hasSendBackSwitch(), c.switchShown);
    EXPECT_EQ(text(chest->getSkeleton("chest_claim"), "SEND_BACK"), c.switchShown ? "Send back" : "");
    for (int i = 0; i < c.touches; ++i) {
      tap(chest->getPanel("switch"), "checkbox_icon");
      step();
    }
    claimByTaps(chest);
    ASSERT_TRUE(chest->isFinished());
    // Claiming adds five and sending back takes one, so a round ends 4 higher when a gift went
    // back and 5 higher otherwise.
    EXPECT_EQ(stock("meat"), before + 5 - (c.sentBack ? 1 : 0));
    if (c.sentBack) {
      EXPECT_EQ(kelmora::json::encode(posted()), R"([["Gift","a",{"meat":5}]])");
    } else {
      EXPECT_EQ(posted().len(), 0u);
    }
    EXPECT_EQ(events->count(FriendsPopup::SENT_GIFT_EVENT), c.sentBack ? 1u : 0u);
    EXPECT_EQ(sync().count("dismissNotifications"), 1u);
    // The popup is taken out so that the next round opens on an empty controller and finds its own
    // cells.
    game().getPopupController()->remove(popup);
  }
}

TEST_F(FriendsPopupTest, AHostileGiftIsDroppedDismissedAndLoggedAndNoChestOpens) {
  struct Case {
    const char* what;
    Value payload;
  };
  // A payload is written by another player's game, so each row breaks one of the conditions: a
  // whole number from 1 to 5, an ordinary catalogue item, a single item type, and a record rather
  // than a list or text.
  const Case cases[] = {
      {"more than five", Value::record({{"meat", 6}})},
      {"a fraction", Value::record({{"meat", 2.5}})},
      {"none", Value::record({{"meat", 0}})},
      {"a debt", Value::record({{"meat", -3}})},
      {"a count as text", Value::record({{"meat", "5"}})},
      {"a special item", Value::record({{"credits", 5}})},
      {"a transport", Value::record({{"car", 1}})},
      {"a global", Value::record({{"energy", 1}})},
      {"a collectable", Value::record({{"graphene", 1}})},
      {"no catalogue item", Value::record({{"gold_bars", 1}})},
      {"two item types", Value::record({{"meat", 1}, {"wheat", 1}})},
      {"an empty record", Value::table()},
      {"a list", Value::list({"meat", 5})},
      {"a text", Value("meat:5")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(FriendsPopup::acceptedGift(c.payload));
  }
  // One unit is the lowest count accepted. It also proves that the refusals above come from the
  // payloads and not from a check that turns everything down.
  EXPECT_TRUE(FriendsPopup::acceptedGift(Value::record({{"meat", 1}})));

  // The same rule is now followed through the popup. The oversized gift is listed like any other
  // and is judged when the player taps to claim it.
  auto popup = open({{"a", "Ann"}}, {gift("n1", "a", Value::record({{"meat", 500}}))});
  sync().clearCalls();
  // Capturing starts after the popup is open, so the warning that names the gift's id comes from
  // the tap.
  kelmora::test::LogCapture log;
  tap(buttonOf(cellOf(*popup, "a")), "green_button");
  EXPECT_TRUE(chests(*popup).empty());
  EXPECT_EQ(stock("meat"), 0);
  EXPECT_TRUE(log.contains("n1", kelmora::LogLevel::Warn));
  // A refused gift is still dismissed on the server and removed from the record. Otherwise it
  // would return with the next notifications and keep the cell on claiming.
  EXPECT_EQ(sync().count("dismissNotifications"), 1u);
  EXPECT_TRUE(manager->getFriend("a")["gifts"]["n1"].isNil());
  EXPECT_TRUE(notice(*popup, "destroyed_gifts")) << "nothing claimable remains: the lost-items notice";
}

TEST_F(FriendsPopupTest, ExpiredGiftsShowTheLostItemsNoticeWhoseOkayOpensWhatIsLeft) {
  // The sent time is taken before the clock moves, so by the time the popup opens the two old
  // gifts are 21610 seconds old, ten past the interval. The gift "new" carries no time and stays
  // valid.
  const double sent = now();
  wall->advance(RELOAD + 10);
  auto popup = open({{"a", "Ann"}, {"b", "Bob"}},
                    {gift("old", "a", Value::record({{"meat", 5}}), sent), gift("new", "a", Value::record({{"wheat", 2}})),
                     gift("gone", "b", Value::record({{"meat", 5}}), sent)});
  // a: one expired, one valid.
  tap(buttonOf(cellOf(*popup, "a")), "green_button");
  auto lost = notice(*popup, "destroyed_gifts");
  ASSERT_TRUE(lost);
  EXPECT_TRUE(chests(*popup).empty()) << "the notice comes first";
  // The notice holds back the valid gift until it is confirmed. Pressing the button opens the
  // chest, which then contains the two wheat and none of the expired meat.
  lost->press("ok");
  ASSERT_EQ(chests(*popup).size(), 1u);
  auto chest = chests(*popup)[0];
  EXPECT_EQ(chest->getWave().size(), 2u);
  claimByTaps(chest);
  EXPECT_EQ(stock("wheat"), 2);
  EXPECT_TRUE(chests(*popup).empty());

  // b: only the expired one; Okay only refreshes and the cell can send again.
  step(2);
  tap(buttonOf(cellOf(*popup, "b")), "green_button");
  lost = notice(*popup, "destroyed_gifts");
  ASSERT_TRUE(lost);
  lost->press("ok");
  EXPECT_TRUE(chests(*popup).empty()) << "no new chest";
  // Position 3 is friend "b", behind the invite marker and "a". With the expired gift gone and no
  // stamp set, the cell may send again.
  EXPECT_EQ(popup->getAdapter()->getType(3), Value(Kind::SEND_GIFT));
}

TEST_F(FriendsPopupTest, SendingBackCostsAUnitOfTheGiftAndIsRefusedOfflineWhileTheGiftStaysClaimed) {
  for (bool offline : {false, true}) {
    SCOPED_TRACE(offline ? "offline" : "online");
    // Both rounds run in the same world, so the second gift needs an id that the first round has
    // not already dismissed.
    auto popup = open({{"a", "Ann"}}, {gift(offline ? "n2" : "n1", "a", Value::record({{"meat", 5}}))});
    const double before = stock("meat");
    sync().clearCalls();
    events->fired.clear();
    // The tap is needed even though the claim below is called directly, because it selects the
    // sender, and the gift sent back goes to the selected friend.
    tap(buttonOf(cellOf(*popup, "a")), "green_button");
    ASSERT_EQ(popup->getSelectedFriend(), "a") << "a claim selects the sender";
    sync().offline = offline;
    // Claims with the send-back flag set by hand, so the outcome does not depend on whether the
    // chest offers its switch.
    popup->_onItemsClaimed(Value::record({{"meat", 5}}), true);
    sync().offline = false;
    if (offline) {
      // Offline the five units are still stocked and the gift is still dismissed. Just the gift
      // back is dropped, together with its cost, its post and its event.
      EXPECT_EQ(stock("meat"), before + 5);
      EXPECT_EQ(posted().len(), 0u);
      EXPECT_EQ(sync().count("showNotConnectedPopup"), 1u);
      EXPECT_EQ(events->count(FriendsPopup::SENT_GIFT_EVENT), 0u);
    } else {
      // Five units come in and one pays for the gift sent back, which leaves 4 more than before.
      EXPECT_EQ(stock("meat"), before + 4);
      EXPECT_EQ(kelmora::json::encode(posted()), R"([["Gift","a",{"meat":5}]])");
      EXPECT_EQ(manager->getFriend("a")["gift_timestamp"], Value(now()));
      EXPECT_EQ(events->argsOf(FriendsPopup::SENT_GIFT_EVENT), (std::vector<Value>{Value("meat")}));
    }
    EXPECT_EQ(sync().count("dismissNotifications"), 1u);
    game().getPopupController()->remove(popup);
  }
}

TEST_F(FriendsPopupTest, InvitingPaysTheNewInvitationsAndTellsHowManyWereDuplicates) {
  auto popup = open({{"a", "Ann"}});
  const double credits = player()->getCredits();
  // The first invitation of "x1" goes straight through the manager and pays one credit. It makes
  // "x1" a duplicate when the dialog returns the same id again.
  manager->inviteFriends(Value::list({"x1"}));
  tap(buttonOf(cellOf(*popup, "invite")), "green_button");
  ASSERT_TRUE(me->inviteDone);
  me->inviteDone(Value::list({"x1", "x2", "x3"}), {});
  // The credits were read before "x1" was first invited, so the sum is 1 for that and 2 for "x2"
  // and "x3". The repeated "x1" pays nothing, and the notice counts it as already invited.
  EXPECT_EQ(player()->getCredits(), credits + 1 + 2);
  auto result = notice(*popup, "invite_rewards");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->getContent()->get(), "You already invited 1 friends from the list; you got 2 credits for the rest.");

  tap(buttonOf(cellOf(*popup, "invite")), "green_button");
  // A dialog that fails answers with no ids and an error. The balance has to stay at the 3 credits
  // already earned.
  me->inviteDone(Value(), Value("cancelled"));
  EXPECT_EQ(player()->getCredits(), credits + 3) << "a failed dialog pays nothing";
}

TEST_F(FriendsPopupTest, InvitedFriendsWhoNowPlayShowTheirRewardCellUntilItIsClaimed) {
  // These are the Facebook ids that open() gives to "a" and "b", so both friends are recognised as
  // invited players who now play. The credits are read after this line, so any payment for
  // inviting is not mistaken for the reward.
  manager->inviteFriends(Value::list({"fa", "fb"}));
  const double credits = player()->getCredits();
  auto popup = open({{"a", "Ann"}, {"b", "Bob"}});
  ASSERT_EQ(cells(*popup),
            (std::vector<std::string>{"invite:invite", "new_players:new_players", "a:send_gift", "b:send_gift"}));
  auto reward = cellOf(*popup, "new_players");
  ASSERT_TRUE(reward);
  EXPECT_EQ(text(skeletonOf(reward), "CREDITS_REWARD"), "10");
  tap(buttonOf(reward), "green_button");
  EXPECT_EQ(player()->getCredits(), credits + 10);
  // Claiming pays for both friends at once and removes the marker, so the same reward cannot be
  // tapped a second time.
  EXPECT_EQ(cells(*popup), (std::vector<std::string>{"invite:invite", "a:send_gift", "b:send_gift"}));
}

TEST_F(FriendsPopupTest, OtherPlayersNamesAreCutAtACharacterAndDrawnAsTyped) {
  auto popup = open({{"a", "Ann"}});
  const std::string markup = "<c:FF0000>Eve</>";
  // The two-byte character takes up bytes 64 and 65. A cut after 64 bytes would keep half of it
  // and leave text that is not valid UTF-8, so the whole character goes and 63 letters remain.
  const std::string longName = std::string(63, 'x') + "\xC3\xA9" + "tail";
  // The markup must come out letter for letter. The byte FF cannot occur in UTF-8, so it is
  // replaced by the three bytes of the replacement character, U+FFFD.
  const std::pair<std::string, std::string> names[] = {
      {markup, markup},
      {longName, std::string(63, 'x')},
      {"Bad\xFFname", "Bad\xEF\xBF\xBDname"},
  };
  for (const auto& [name, shown] : names) {
    // Changes the name in the live friend record. The update then has to bring it into the cell,
    // which is looked up again for each name.
    manager->getFriend("a")["fb"].set("uname", name);
    popup->update(1);
    auto s = skeletonOf(cellOf(*popup, "a"));
    ASSERT_TRUE(s);
    auto box = s->getTextbox("POPUP_FRIENDS_NAME");
    ASSERT_TRUE(box);
    // A plain box draws the tags as typed, so another player's name cannot change the colour of
    // the text around it.
    EXPECT_TRUE(box->isPlain());
    EXPECT_EQ(box->getString(), Value(shown));
    EXPECT_TRUE(kelmora::isUtf8(box->getString().asString()));
  }
  // The picker's hint names the friend the same way.
  tap(buttonOf(cellOf(*popup, "a")), "green_button");
  // The friend still has the last name from the loop, so the hint must show the replaced byte in
  // the same form as the cell does.
  auto hint = popup->getItemSelectionPanel()->find(Value("gift_hint")).first;
  auto box = skeletonOf(hint)->getTextbox("POPUP_FRIENDS_PICK_GIFT");
  EXPECT_TRUE(box->isPlain());
  EXPECT_EQ(box->getString(), Value("Pick a gift for Bad\xEF\xBF\xBDname"));
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

// A person looks at build/screenshots/friends/friends.png: the jump drive frame with its title,
// the invite cell and two friend cells, one waiting out its gift interval and one with a gift.
TEST_F(FriendsPopupTest, Screenshot) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("friends", W, H));
  auto popup = open({{"a", "Ann"}, {"b", "Bob"}}, {gift("n1", "b", Value::record({{"meat", 5}}))});
  // Ten minutes into the interval 21000 seconds are left, so the picture shows a countdown of
  // about 05:50:00.
  manager->getFriend("a").set("gift_timestamp", now() - 600);
  popup->update(1);
  step(60);
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("friends", "friends.png"));
}

// A person looks at build/screenshots/friends/gift_chest.png: Ann's gift open over the friends
// frame, five meat tokens out, the sender's name on top and the send-back switch with its text.
TEST_F(FriendsPopupTest, GiftChestScreenshot) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("friends", W, H));
  auto popup = open({{"a", "Ann"}}, {gift("n1", "a", Value::record({{"meat", 5}}))});
  // One minute past the interval, the age from which the chest offers its send-back switch. It has
  // to be set before the tap that opens the chest.
  manager->getFriend("a").set("gift_timestamp", now() - RELOAD - 60);
  tap(buttonOf(cellOf(*popup, "a")), "green_button");
  ASSERT_EQ(chests(*popup).size(), 1u);
  auto chest = chests(*popup)[0];
  tap(chest->getPanel(ChestClaimPopup::BUTTON_ID), "claim");
  // Leaves the tokens enough steps to fly out and land before they are revealed.
  step(120);
  // Reveals the tokens by number, counted from 1, instead of pressing the button again, so the
  // chest stays open and unclaimed for the picture.
  for (int i = 1; i <= int(chest->getTokens().size()); ++i) chest->reveal(i);
  step(60);
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("friends", "gift_chest.png"));
}

}  // namespace
}  // namespace korvane::test
