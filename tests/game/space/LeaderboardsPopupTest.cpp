// The PvP leaderboards on the bundle's placeholder skeletons, fed with answer pages as the sync
// controller passes them on: paging and the own entry over fixture pages, pages from hostile
// servers, the close controls and an answer that comes after closing; and last a headless picture
// (build/screenshots/leaderboards/pvp_leaderboards.png).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/Player.h"
#include "game/space/LeaderboardsPopup.h"
#include "game/space/SpaceMapTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/popups/adapters/LeaderboardsPopupAdapter.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "kelmora/ui/nui/panels/ListView.h"
#include "kelmora/ui/nui/panels/Scroll.h"
#include "platform/gfx/Window.h"
#include "support/BundleFonts.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// Stands in for the sync controller: it notes each page the popup asks for and answers nothing, so
// a request stays open until a test delivers a page itself. The tests read the paging logic from
// these notes and from the popup's display list. A position or limit that is not a number is noted
// as -1.
struct BoardSync : AccountOnly {
  struct Query {
    double position, limit;
    std::string tab;
  };
  std::vector<Query> queries;
  void queryLeaderboards(const Value& position, const Value& limit, const std::string& tab) override {
    queries.push_back({position.asNumber(-1), limit.asNumber(-1), tab});
  }
};

// Rows first..last of the global board, each rated above 0 unless `zeroFrom` reaches it.
Value page(long long first, long long last, long long zeroFrom = 0) {
  Value list = Value::table();
  for (long long r = first; r <= last; ++r) {
    // Wins and rating follow from the rank, so a cell's text can be worked out: rank 1 has 99 wins
    // and a rating of 2999. With zeroFrom 35, ranks 35 and up get rating 0; with the default 0
    // none does.
    list.append(Value::record({{"rank", r},
                               {"name", "Pilot " + std::to_string(r)},
                               {"wins", 100 - r},
                               {"rating", zeroFrom && r >= zeroFrom ? 0 : 3000 - r}}));
  }
  return list;
}

Value answer(const Value& list, const Value& player, const char* filter = "global") {
  Value a = Value::record({{"filter", filter}, {"list", list}});
  // A nil player leaves the field out altogether, which is an answer without an own entry.
  if (!player.isNil()) a.set("player", player);
  return a;
}

// The entry carries no name, so a name shown in the own row has to come from the player's ship.
Value own(long long rank) { return Value::record({{"rank", rank}, {"wins", 7}, {"rating", 1234}}); }

struct LeaderboardsPopupTest : SpaceMapFixture {
  void SetUp() override {
    SpaceMapFixture::SetUp();
    // A skip in the base SetUp does not end this method, so it must return by itself. TearDown
    // still runs after a skip, which is why it checks world and popup before using them.
    if (IsSkipped()) return;
    kelmora::test::useBundleFonts();
    // The sync must be in place before the popup is pushed, because its first showing already
    // sends a query.
    world->setSync(sync);
    // The ship's name is what the popup shows for the player's own entry.
    world->getPlayer()->getShip()->initialize(
        Value::record({{"shipId", "adventurer_10"}, {"level", 10}, {"name", "Nightjar"}}), 1);
    popup = LeaderboardsPopup::create();
    world->getPopupController()->push(popup);
  }
  void TearDown() override {
    if (world && popup) world->getPopupController()->remove(popup);
    popup.reset();
    if (world) world->setSync(nullptr);
    kelmora::test::dropBundleFonts();
    SpaceMapFixture::TearDown();
  }
  // Takes the path of a real answer: the popup hears the event on the bus, so only a registered
  // popup receives it.
  void deliver(const Value& a) { kelmora::Events::instance().fire(LeaderboardsPopup::EVENT, a); }
  // The display list as kinds and ranks: "r12", "me25", "missing", "spinner".
  std::vector<std::string> shape() const {
    std::vector<std::string> out;
    for (const auto& e : popup->getList()) {
      if (e.kind == LeaderboardEntry::Kind::Missing) out.push_back("missing");
      else if (e.kind == LeaderboardEntry::Kind::Spinner) out.push_back("spinner");
      else out.push_back((e.isMe() ? "me" : "r") + std::to_string(e.rank()));
    }
    return out;
  }
  std::vector<std::string> tail(std::size_t n) const {
    // A list shorter than n is returned whole, so a comparison fails with a readable list instead
    // of reading before its start.
    auto s = shape();
    return {s.end() - static_cast<long>(std::min(n, s.size())), s.end()};
  }
  // A text of the panel the adapter builds for an entry, 1-based.
  std::string cellText(int index, const char* tag) const {
    auto panel = popup->getAdapter()->getPanel(index, nullptr);
    return text(panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr, tag);
  }
  std::string ownText(const char* tag) const { return text(popup->getMyElementSkeleton(), tag); }
  // A finger down and up at a point of the screen (y up from the middle), through the popup.
  void tapAt(double x, double y) {
    struct Receiver : kelmora::TouchReceiver {
      std::shared_ptr<LeaderboardsPopup> popup;
      bool handleTouch(const kelmora::TouchPtr& touch) override { return popup->handleTouch(touch); }
    };
    auto receiver = std::make_shared<Receiver>();
    receiver->popup = popup;
    auto& touches = kelmora::TouchInputService::instance();
    touches.addTouchReceiver(receiver);
    // Touches count from the top left corner, with y down. On the 800 x 600 screen the point
    // (-390, 0) becomes (10, 300), and (0, -200) becomes (400, 500). Down and up share the id 3,
    // so they make one touch.
    touches.onTouch(kelmora::Touch::TYPE::Down, Value(3), {x + W / 2.0, H / 2.0 - y});
    touches.onTouch(kelmora::Touch::TYPE::Up, Value(3), {x + W / 2.0, H / 2.0 - y});
    touches.removeTouchReceiver(receiver);
  }
  void tapList() {
    auto [x, y] = popup->getScroll()->getPos();
    tapAt(x, y);
  }
  void scrollToEnd() {
    // A target far beyond any content, so the list stops at its end whatever its length; the
    // frames after it let the view catch up before the visible range is read.
    popup->getScroll()->scrollTo(0, 1e9);
    wait(0.1);
  }

  std::shared_ptr<BoardSync> sync = std::make_shared<BoardSync>();
  std::shared_ptr<LeaderboardsPopup> popup;
};

TEST_F(LeaderboardsPopupTest, TheFirstShowAsksForTheFirstGlobalPageUnderTheOverlay) {
  ASSERT_EQ(sync->queries.size(), 1u);
  EXPECT_EQ(sync->queries[0].position, 1);
  EXPECT_EQ(sync->queries[0].limit, 20);
  EXPECT_EQ(sync->queries[0].tab, "global");
  EXPECT_EQ(popup->getTab(), "global");
  EXPECT_TRUE(popup->isSpinnerShowing());
  EXPECT_TRUE(popup->getSpinner()->isShowing());
  EXPECT_TRUE(shape().empty()) << "no loading row while the overlay shows";
  EXPECT_EQ(popup->getFrameSkeleton()->getCurrentAnimation(2), "global");
  EXPECT_EQ(text(popup->getFrameSkeleton(), "LOSSES"), "BP");
  EXPECT_EQ(ownText("POSITION"), "") << "the own row is blank while the first page loads";

  deliver(answer(page(1, 20), own(3)));
  EXPECT_FALSE(popup->isSpinnerShowing());
  EXPECT_FALSE(popup->getSpinner()->isShowing());
  EXPECT_FALSE(popup->isFetching("global"));
  EXPECT_EQ(sync->queries.size(), 1u) << "an answer asks nothing by itself";
  // Index 2 holds rank 3. The page named that row "Pilot 3", but the own rank turns it into the
  // player's entry.
  EXPECT_EQ(shape()[2], "me3");
  EXPECT_EQ(cellText(3, "USERNAME"), "Nightjar") << "the player's row under the ship's name";
  EXPECT_EQ(cellText(3, "POSITION"), "3.");
  EXPECT_EQ(cellText(1, "WINS"), "99");
  // The LOSSES field holds the rating here, 3000 - 1 for rank 1, in line with the "BP" heading
  // above it.
  EXPECT_EQ(cellText(1, "LOSSES"), "2999");
  EXPECT_EQ(ownText("USERNAME"), "Nightjar");
  EXPECT_EQ(ownText("LOSSES"), "1234");

  // Hiding is not closing: the popup keeps its rows, so showing it again needs no second query.
  popup->hide();
  popup->show(world->getPopupController()->getLayer());
  EXPECT_EQ(sync->queries.size(), 1u) << "showing again changes nothing";
  EXPECT_EQ(shape()[2], "me3");
}

TEST_F(LeaderboardsPopupTest, PagesAndTheOwnEntryMakeTheDisplayList) {
  struct Case {
    const char* what;
    std::vector<Value> pages;
    Value player;
    std::vector<std::string> tail;  // the end of the display list
    std::size_t size;
    const char* ownPosition;
    int mine;  // own entries in the list
  };
  // Sizes add up as rows plus separator plus own entry. With 40 rows and own rank 57 that is 40 +
  // 1 + 1 = 42; own rank 41 follows directly and needs no separator, so 41. A rating of 0 ends the
  // rows: from rank 35 on they are left out, giving 34 + 2 = 36. Own rank 0 is listed only when
  // nobody is rated. Pages out of order show 20 entries ending at 40, so ranks 21 to 40 stay and
  // the later page 1 to 20 shows nothing. Overlapping pages merge: 1 to 20 and 11 to 30 make 30.
  const Case cases[] = {
      {"own rank inside the loaded rows", {page(1, 20), page(21, 40)}, own(25), {"r39", "r40"}, 40, "25.", 1},
      {"own rank next after them", {page(1, 20), page(21, 40)}, own(41), {"r40", "me41"}, 41, "41.", 1},
      {"own rank beyond them", {page(1, 20), page(21, 40)}, own(57), {"r40", "missing", "me57"}, 42, "57.", 1},
      {"own rank 0", {page(1, 20), page(21, 40)}, own(0), {"r39", "r40"}, 40, "---", 0},
      {"a rating 0 mid-page", {page(1, 20), page(21, 40, 35)}, own(57), {"r34", "missing", "me57"}, 36, "57.", 1},
      {"nobody rated", {page(1, 20, 1)}, own(0), {"me0"}, 1, "---", 1},
      {"a page of 19", {page(1, 19)}, own(30), {"r19", "missing", "me30"}, 21, "30.", 1},
      {"a page of 20", {page(1, 20)}, own(21), {"r20", "me21"}, 21, "21.", 1},
      {"pages out of order", {page(21, 40), page(1, 20)}, own(5), {"r39", "r40"}, 20, "5.", 0},
      {"a page again", {page(1, 20), page(11, 30), page(1, 20)}, Value(), {"r29", "r30"}, 30, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new popup starts without rows, so pages of one case cannot fill the list of the next.
    popup = LeaderboardsPopup::create();
    world->getPopupController()->push(popup);
    for (const auto& p : c.pages) deliver(answer(p, c.player));
    EXPECT_EQ(tail(c.tail.size()), c.tail);
    EXPECT_EQ(popup->getList().size(), c.size);
    EXPECT_EQ(ownText("POSITION"), c.ownPosition);
    int mine = 0;
    for (const auto& e : popup->getList()) mine += e.isMe();
    EXPECT_EQ(mine, c.mine);
    world->getPopupController()->remove(popup);
  }
}

TEST_F(LeaderboardsPopupTest, FurtherPagesComeWhenATouchEndsWithTheLastEntryInView) {
  deliver(answer(page(1, 20), own(57)));
  // Forty rows, the separator and the own entry make 42 display entries. The one query so far is
  // the popup's opening request, as answers ask for nothing.
  deliver(answer(page(21, 40), own(57)));
  ASSERT_EQ(sync->queries.size(), 1u);
  wait(0.1);
  tapList();
  EXPECT_EQ(sync->queries.size(), 1u) << "the list's top shows: nothing is due";

  scrollToEnd();
  const auto range = popup->getListView()->getRangeOfVisibleIndexes();
  ASSERT_EQ(range.second, 42) << "the list shows its end";
  tapList();
  ASSERT_EQ(sync->queries.size(), 2u);
  // The next page starts after the last loaded row, 40 + 1, and not after the own entry at 57,
  // although that is the last one displayed.
  EXPECT_EQ(sync->queries[1].position, 41);
  EXPECT_EQ(sync->queries[1].limit, 20);
  EXPECT_EQ(tail(3), (std::vector<std::string>{"spinner", "missing", "me57"})) << "loading before the separator";
  // The request for rank 41 is still unanswered, so a second touch at the end must not repeat it.
  tapList();
  EXPECT_EQ(sync->queries.size(), 2u) << "one request at a time";

  deliver(answer(page(41, 60), own(57)));
  // Rank 57 now lies inside the loaded rows, so the separator and the extra entry at the end are
  // gone: 60 entries, with the own one at index 56.
  EXPECT_EQ(popup->getList().size(), 60u);
  EXPECT_TRUE(popup->getList()[56].isMe());
  EXPECT_EQ(tail(1), (std::vector<std::string>{"r60"})) << "the loading row goes with the answer";

  // Fewer than ten entries ask at every touch end, from the next rank on.
  popup = LeaderboardsPopup::create();
  world->getPopupController()->push(popup);
  deliver(answer(page(1, 4), Value()));
  tapList();
  // Two queries came from the first popup, the third from opening this one, and the fourth from
  // the tap. Four rows are loaded, so it asks from rank 5.
  ASSERT_EQ(sync->queries.size(), 4u);
  EXPECT_EQ(sync->queries[3].position, 5);
  EXPECT_EQ(tail(1), (std::vector<std::string>{"spinner"}));
}

TEST_F(LeaderboardsPopupTest, RowsFromOtherPlayersAreCheckedBeforeTheyAreKept) {
  const std::string accented = std::string(63, 'a') + "\xC3\xA9";  // the last character would pass byte 64
  // The first seven items must all be dropped: ranks that are negative, broken, text, absent or
  // too large for a whole number, and two items that are not records. Rank 2 comes twice, and rank
  // 3 has no name and wins that are not a number.
  Value list = kelmora::json::decode(R"([
    {"rank": -1, "name": "negative", "rating": 5}, {"rank": 1.5, "name": "half", "rating": 5},
    {"rank": "3", "name": "text", "rating": 5}, {"name": "no rank", "rating": 5},
    {"rank": 1e300, "name": "beyond", "rating": 5}, "a text", 17,
    {"rank": 1, "name": "<c:ff0000>red</>", "wins": 9, "rating": 1500},
    {"rank": 2, "name": "early", "rating": 5}, {"rank": 2, "name": "late", "rating": 5},
    {"rank": 3, "rating": 5, "wins": "many"}])");
  list.append(Value::record({{"rank", 4}, {"name", std::string(70, 'n')}, {"rating", 5}}));
  // The name takes 65 bytes, as the accented letter needs two. A plain cut at 64 would keep only
  // its first byte, so the whole letter goes and 63 remain.
  list.append(Value::record({{"rank", 5}, {"name", accented}, {"rating", 5}}));
  // 0xFF cannot occur in UTF-8; the kept name has the replacement character U+FFFD in its place.
  list.append(Value::record({{"rank", 6}, {"name", std::string("ok\xFFok")}, {"rating", 5}}));
  // Ranks 7 and 8 are absent, so rank 9 does not continue the run and is not kept.
  list.append(Value::record({{"rank", 9}, {"name", "gap"}, {"rating", 5}}));
  // The own entry's rank is text, so it counts as having none, while its wins are still shown.
  deliver(answer(list, Value::record({{"rank", "first"}, {"wins", 1}})));
  const auto& rows = popup->getRows("global");
  std::vector<long long> ranks;
  for (const auto& [rank, row] : rows) ranks.push_back(rank);
  EXPECT_EQ(ranks, (std::vector<long long>{1, 2, 3, 4, 5, 6})) << "whole ranks in order only";
  EXPECT_EQ(rows.at(2)["name"], Value("late")) << "a rank given twice keeps the later row";
  EXPECT_EQ(rows.at(4)["name"].asString(), std::string(64, 'n'));
  EXPECT_EQ(rows.at(5)["name"].asString(), std::string(63, 'a')) << "never half a character";
  EXPECT_EQ(rows.at(6)["name"].asString(), "ok\xEF\xBF\xBDok");
  EXPECT_EQ(cellText(1, "USERNAME"), LeaderboardsPopupAdapter::plainText("<c:ff0000>red</>")) << "markup shows as typed";
  EXPECT_NE(cellText(1, "USERNAME"), "<c:ff0000>red</>");
  EXPECT_EQ(cellText(3, "USERNAME"), "Unnamed");
  EXPECT_EQ(cellText(3, "WINS"), "");
  EXPECT_EQ(ownText("POSITION"), "") << "an own entry without a rank shows none";
  EXPECT_EQ(ownText("WINS"), "1");
  EXPECT_EQ(tail(1), (std::vector<std::string>{"r6"})) << "an unranked own entry is not listed";

  // A text, nil, an unknown tab, and a known tab whose list and player have the wrong types: none
  // of them may add or remove a row.
  for (const Value& bad : {Value("garbage"), Value(), kelmora::json::decode(R"({"filter": "elsewhere", "list": []})"),
                           kelmora::json::decode(R"({"filter": "global", "list": "none", "player": 4})")}) {
    deliver(bad);
  }
  EXPECT_EQ(popup->getRows("global").size(), 6u);
  deliver(answer(page(1, 2), own(1), "friends"));
  EXPECT_EQ(popup->getRows("friends").size(), 2u) << "each tab keeps its own rows";
  EXPECT_EQ(popup->getOwnEntry("friends")["rank"], Value(1));
  EXPECT_EQ(popup->getList().size(), 7u) << "another tab's answer leaves the shown list";
}

TEST_F(LeaderboardsPopupTest, ClosingTakesThePopupOffItsStackAndLaterAnswersDoNothing) {
  struct Case {
    const char* what;
    std::function<void(LeaderboardsPopupTest&)> close;
  };
  const Case cases[] = {
      {"the close control", [](LeaderboardsPopupTest& t) {
         auto frame = t.popup->getFrameSkeleton();
         // The tap point is read from the skeleton's own click attachment, so it follows the
         // frame's position and scale.
         auto at = frame->getInternalAttachment("close_click", std::nullopt, true)->worldLocation();
         t.tapAt(at.x, at.y);
       }},
      // The test screen is 800 x 600: the frame leaves room beside it at a smaller scale.
      {"a tap outside the frame", [](LeaderboardsPopupTest& t) { t.tapAt(-390, 0); }},
  };
  // The popup from SetUp was made before the smaller scale is set, so it goes first and each case
  // builds its own afterwards.
  world->getPopupController()->remove(popup);
  // Every scale asked for by these names becomes 0.4. The tap at x = -390 is then 10 pixels from
  // the screen's left edge and clear of the frame.
  auto small = Value::function([](const kelmora::Args&) { return Value(0.4); }, "small");
  kelmora::Unpacker::instance().initFunctions(Value::record({{"default", small}, {"ui", small}, {"popups", small}}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    popup = LeaderboardsPopup::create();
    world->getPopupController()->push(popup);
    wait(0.5);
    c.close(*this);
    EXPECT_TRUE(popup->isClosed());
    EXPECT_TRUE(world->getPopupController()->getWindows().empty());
    EXPECT_FALSE(kelmora::Events::instance().isRegistered(popup.get()));
    deliver(answer(page(1, 20), own(3)));
    // The event no longer reaches the closed popup, so both handlers are also called directly: it
    // must ignore them by itself, without storing rows or touching the list view it has given up.
    popup->onListReceived(answer(page(1, 20), own(3)));
    popup->onListTouchEnded();
    EXPECT_TRUE(popup->getRows("global").empty());
    EXPECT_FALSE(popup->getListView());
  }
  popup = LeaderboardsPopup::create();
  world->getPopupController()->push(popup);
  wait(0.5);
  tapList();
  // 200 below the middle is off the list but still on the frame at this scale, unlike the tap at x
  // = -390 that closed the popup.
  tapAt(0, -200);
  EXPECT_FALSE(popup->isClosed()) << "taps on the list and the frame keep it open";
}

// --- the picture ----------------------------------------------------------------------------------

TEST_F(LeaderboardsPopupTest, ScreenshotOfThePvpLeaderboards) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("leaderboards", W, H));
  // Own rank 57 lies beyond the twenty rows, so the list drawn ends in a separator and the
  // player's entry.
  deliver(answer(page(1, 20), own(57)));
  wait(1);
  // Only the popup's layer is drawn: its blurred underlayer would have nothing to blur.
  popup->_view->find(Value("underlayer")).first->hide();
  kelmora::test::drawOnce({world->getPopupController()->getLayer()});
  EXPECT_TRUE(kelmora::test::keepScreenshot("leaderboards", "pvp_leaderboards.png"));
}

}  // namespace
}  // namespace korvane::test
