// The colony leaderboards on the bundle's placeholder skeletons, fed with answer pages as the sync
// controller passes them on: the three columns loading on their own and answered out of order,
// paging and the own entry over fixture pages, hostile pages, `shorten` at its byte edges, closing
// and an answer after it; and last a headless picture
// (build/screenshots/leaderboards/colony_leaderboards.png).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/Player.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/popup/ColonyLeaderboardsPopup.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/ui/nui/panels/ListView.h"
#include "kelmora/ui/nui/panels/Scroll.h"
#include "platform/gfx/Window.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// Rows first..last of a board, with goods falling by rank.
Value rows(long long first, long long last) {
  // The goods are 5000 minus the rank, so a cell's amount shows which row it came from: rank 3
  // carries 4997.
  Value list = Value::table();
  for (long long r = first; r <= last; ++r) {
    list.append(Value::record({{"rank", r}, {"colony_name", "Colony " + std::to_string(r)}, {"goods", 5000 - r}}));
  }
  return list;
}

// The own entry and the location type are left out altogether when nil, which differs from sending
// them empty: Value("") is not nil, so it does go into the page as an empty location_type.
Value board(const char* period, const Value& lb, const Value& own = {}, const Value& type = {}) {
  Value a = Value::record({{"period", period}, {"lb", lb}});
  if (!own.isNil()) a.set("user_position", own);
  if (!type.isNil()) a.set("location_type", type);
  return a;
}

// The entry carries no name, so a name shown beside this rank has to come from the player's ship.
Value own(long long rank) { return Value::record({{"rank", rank}, {"goods", 321}}); }

struct ColonyLeaderboardsPopupTest : ShellTest {
  // The ship gets its name before the popup opens, since the tests look for "Nightjar" in the
  // player's own rows. The skip check comes first because a skipped base setup may leave nothing
  // to build on.
  void SetUp() override {
    ShellTest::SetUp();
    if (IsSkipped()) return;
    player()->getShip()->initialize(Value::record({{"shipId", "scout"}, {"level", 1}, {"name", "Nightjar"}}), 1);
    open();
  }
  // The popup is null after a skipped setup and already closed in the closing test, so it is
  // removed only while it is still open. It is let go before the base fixture is torn down.
  void TearDown() override {
    if (popup && !popup->isClosed()) game().getPopupController()->remove(popup);
    popup.reset();
    ShellTest::TearDown();
  }
  // The calls are cleared before the popup is made, so that queries() afterwards lists what this
  // popup asks for on opening.
  void open() {
    game().sync->clearCalls();
    popup = std::make_shared<ColonyLeaderboardsPopup>();
    game().getPopupController()->push(popup);
  }
  // Goes through the event, so it reaches a popup only while that is registered; the closing test
  // also calls onListReceived directly.
  void deliver(const Value& a) { kelmora::Events::instance().fire(ColonyLeaderboardsPopup::EVENT, a); }
  // The positions and periods asked for, in order: "total@1".
  std::vector<std::string> queries() const {
    // Argument 0 is the first rank wanted, 1 the page size, 2 the period, and 3 and 4 the place.
    // The argument checks sit in here, so each test that reads the queries also checks their form.
    std::vector<std::string> out;
    for (const auto& c : game().sync->calls()) {
      if (c.operation != "queryColonyLeaderboards") continue;
      EXPECT_EQ(c.args[1], Value(20));
      EXPECT_TRUE(c.args[3].isNil() && c.args[4].isNil()) << "the worldwide board names no place";
      out.push_back(c.args[2].toString() + "@" + c.args[0].toString());
    }
    return out;
  }
  // Turns a column into short words that compare easily: rows 1 to 3 with the own rank 2 read
  // "r1", "me2", "r3". Spinner and missing entries are sorted out first, so that a rank is read
  // only from real rows.
  std::vector<std::string> shape(const char* period) const {
    std::vector<std::string> out;
    for (const auto& e : popup->getList(period)) {
      if (e.kind == LeaderboardEntry::Kind::Spinner) out.push_back("spinner");
      else if (e.kind == LeaderboardEntry::Kind::Missing) out.push_back("missing");
      else out.push_back((e.isMe() ? "me" : "r") + std::to_string(e.rank()));
    }
    return out;
  }
  // The index counts from 1, unlike the positions in shape(): index 2 is the second row.
  std::string cellText(const char* period, int index, const char* tag) const {
    auto panel = popup->getAdapter(period)->getPanel(index, nullptr);
    return text(skeletonOf(panel), tag);
  }
  std::string ownText(const char* period, const char* tag) const { return text(skeletonOf(popup->getMyStats(period)), tag); }
  void scrollToEnd(const char* period) {
    // The offset is far beyond the length of the columns used here, so it reaches the end whatever
    // the number of rows. The steps after it let the scroll settle before a touch is reported.
    std::dynamic_pointer_cast<kelmora::nui::Scroll>(popup->getScroll(period))->scrollTo(0, 1e9);
    step(6);
  }

  // Replaced by each open(), so a test that opens again speaks to the newest popup from then on.
  std::shared_ptr<ColonyLeaderboardsPopup> popup;
};

TEST_F(ColonyLeaderboardsPopupTest, TheThreeColumnsLoadOnTheirOwnInAnyOrder) {
  EXPECT_EQ(queries(), (std::vector<std::string>{"total@1", "month@1", "week@1"})) << "all three at once";
  for (const char* period : ColonyLeaderboardsPopup::PERIODS) {
    SCOPED_TRACE(period);
    EXPECT_TRUE(popup->isSpinnerShowing(period));
    EXPECT_TRUE(popup->getSpinner(period)->isShowing());
    EXPECT_FALSE(popup->getContent(period)->isShowing()) << "the column's content waits under its spinner";
  }
  EXPECT_EQ(popup->getFrameSkeleton()->getCurrentAnimation(2), "global");
  EXPECT_EQ(text(popup->getFrameSkeleton(), "SUBTITLE"), "Goods produced");

  // The week was asked for last and is answered first. Its own rank 2 lies inside the page, so it
  // marks that row and adds none.
  deliver(board("week", rows(1, 3), own(2)));
  EXPECT_FALSE(popup->isSpinnerShowing("week"));
  EXPECT_TRUE(popup->getContent("week")->isShowing());
  EXPECT_TRUE(popup->isSpinnerShowing("total")) << "the other columns still load";
  EXPECT_TRUE(popup->isSpinnerShowing("month"));
  // Rank 21 follows directly on the 20 rows, so the own entry joins the list as its last row.
  deliver(board("total", rows(1, 20), own(21)));
  deliver(board("month", rows(1, 5), Value(), Value("")));
  for (const char* period : ColonyLeaderboardsPopup::PERIODS) EXPECT_FALSE(popup->isSpinnerShowing(period)) << period;
  EXPECT_EQ(shape("week"), (std::vector<std::string>{"r1", "me2", "r3"}));
  EXPECT_EQ(shape("total").back(), "me21");
  EXPECT_EQ(shape("month").size(), 5u) << "an empty location type is the worldwide board";
  EXPECT_TRUE(popup->getOwnEntry("global", "month").isNil()) << "no own entry without user_position";
  // The page itself calls this row "Colony 2"; the ship's name has to win over it.
  EXPECT_EQ(cellText("week", 2, "USERNAME"), "2. Nightjar") << "the player's row under the ship's name";
  EXPECT_EQ(cellText("week", 3, "AMOUNT"), "4997");
  EXPECT_EQ(ownText("total", "USERNAME"), "21. Nightjar");
  EXPECT_EQ(ownText("total", "AMOUNT"), "321");
  EXPECT_EQ(queries().size(), 3u) << "answers ask nothing by themselves";

  // This page has two rows and the own rank 1, so if it replaced the worldwide week, the column
  // would drop from three entries to two.
  deliver(board("week", rows(1, 2), own(1), Value("city")));
  EXPECT_EQ(popup->getRows("city", "week").size(), 2u) << "a location board is kept apart";
  EXPECT_EQ(shape("week").size(), 3u) << "and leaves the worldwide columns";
  // Four ways to be unusable: text instead of a record, nil, an unknown period, and a known period
  // with an unknown location type.
  for (const Value& bad : {Value("garbage"), Value(), board("yesterday", rows(1, 2)),
                           board("week", rows(1, 2), own(1), Value("planet"))}) {
    deliver(bad);
  }
  EXPECT_EQ(shape("week").size(), 3u);
}

TEST_F(ColonyLeaderboardsPopupTest, PagesAndTheOwnEntryPageEachColumn) {
  // The tail holds the last entries expected in the column, and "<keep>" means that the own row's
  // text is not checked.
  struct Case {
    const char* what;
    Value lb;
    Value player;
    std::vector<std::string> tail;
    const char* ownRow;
    bool asksAtItsEnd;  // a touch with the last entry in view asks for the next page
  };
  // A full page of 20 means that more may follow, while 19 rows end the board. An own rank joins
  // the list only where it continues it: 21 after 20 rows does, 35 does not. Unordered rows are
  // sorted, and the list stops at the gap, so ranks 1, 2, 3 and 5 show only up to 3.
  const Case cases[] = {
      {"a page of 20", rows(1, 20), Value(), {"r19", "r20"}, "<keep>", true},
      {"a page of 19", rows(1, 19), own(35), {"r18", "r19"}, "35. Nightjar", false},
      {"own rank inside", rows(1, 20), own(7), {"r19", "r20"}, "7. Nightjar", true},
      {"own rank next", rows(1, 20), own(21), {"r20", "me21"}, "21. Nightjar", true},
      {"own rank beyond", rows(1, 20), own(35), {"r19", "r20"}, "35. Nightjar", true},
      {"nobody logged goods", Value::table(), own(0), {"me0"}, "0. Nightjar", false},
      {"rows out of order", kelmora::json::decode(R"([{"rank": 3, "goods": 1}, {"rank": 1, "goods": 9},
                             {"rank": 2, "goods": 5}, {"rank": 5, "goods": 0}])"), Value(), {"r2", "r3"}, "<keep>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new popup for each case, so that rows and requests of the case before don't count.
    open();
    deliver(board("week", c.lb, c.player));
    const auto s = shape("week");
    // Must hold before the next line, which steps back from the end by the tail's length and would
    // otherwise start before the first entry.
    ASSERT_GE(s.size(), c.tail.size());
    EXPECT_EQ(std::vector<std::string>(s.end() - static_cast<long>(c.tail.size()), s.end()), c.tail);
    if (std::string(c.ownRow) != "<keep>") EXPECT_EQ(ownText("week", "USERNAME"), c.ownRow);
    // Drops the three queries made on opening; what remains is what the touch asks for.
    game().sync->clearCalls();
    scrollToEnd("week");
    popup->onColumnTouchEnded("week");
    // The next page starts one past the stored rows: 20 rows give "week@21".
    const std::string next = "week@" + std::to_string(popup->getRows("global", "week").size() + 1);
    EXPECT_EQ(queries(), c.asksAtItsEnd ? std::vector<std::string>{next} : std::vector<std::string>{});
    if (c.asksAtItsEnd) EXPECT_EQ(shape("week").back(), "spinner");
    // The first request is still unanswered here, so a second touch must not send another.
    popup->onColumnTouchEnded("week");
    EXPECT_EQ(queries().size(), c.asksAtItsEnd ? 1u : 0u) << "one request at a time";
    game().getPopupController()->remove(popup);
  }
  // Rows of the listed page show after the own row as sent.
  open();
  deliver(board("total", rows(1, 20), own(7)));
  // Position 6 counts from 0 and is therefore rank 7.
  EXPECT_EQ(shape("total")[6], "me7");
  game().sync->clearCalls();
  popup->onColumnTouchEnded("total");
  EXPECT_TRUE(queries().empty()) << "the column's top shows: nothing is due";
}

TEST_F(ColonyLeaderboardsPopupTest, RowsFromOtherPlayersAreCheckedBeforeTheyAreKept) {
  // The first five entries have no usable rank (negative, fractional, text, or no record at all)
  // and are dropped. The last three have good ranks but odd fields, so they stay and only the
  // fields are replaced.
  Value lb = kelmora::json::decode(R"([
    {"rank": -1, "colony_name": "negative"}, {"rank": 0.5, "colony_name": "half"}, {"rank": "2"}, "text", 3,
    {"rank": 1, "colony_name": "<c:ff0000>Red</>", "goods": "lots"},
    {"rank": 2, "name": "Fallback"}, {"rank": 3, "colony_name": 42, "goods": null}])");
  // 80 bytes of name, of which 64 are kept.
  lb.append(Value::record({{"rank", 4}, {"colony_name", std::string(80, 'x')}}));
  deliver(board("total", lb, Value::record({{"rank", -3}, {"goods", 2}})));
  const auto& stored = popup->getRows("global", "total");
  std::vector<long long> ranks;
  for (const auto& [rank, row] : stored) ranks.push_back(rank);
  EXPECT_EQ(ranks, (std::vector<long long>{1, 2, 3, 4}));
  EXPECT_EQ(stored.at(2)["colony_name"], Value("Fallback")) << "the player's name stands in";
  EXPECT_EQ(stored.at(3)["colony_name"], Value(""));
  EXPECT_EQ(stored.at(4)["colony_name"].asString().size(), 64u);
  // The full text is "1. <c:ff0000>Red</>", whose first 11 bytes are "1. <c:ff000". The expected
  // text goes through plainText as well, because the cell must not read the tag as a colour.
  EXPECT_EQ(cellText("total", 1, "USERNAME"), LeaderboardsPopupAdapter::plainText("1. <c:ff000..."))
      << "shortened, and markup shows as typed";
  // Goods that are not a number leave the amount blank.
  EXPECT_EQ(cellText("total", 1, "AMOUNT"), "");
  EXPECT_EQ(ownText("total", "USERNAME"), "0. Nightjar") << "a bad own rank is none";
}

TEST(ColonyLeaderboardsShorten, CutsAtElevenBytesWithoutSplittingACharacter) {
  const std::string e = "\xC3\xA9";  // two bytes
  struct Case {
    std::string in, out;
  };
  // Up to 14 bytes stay whole, as 11 bytes and three dots would be just as long. A cut inside a
  // character moves back to its start: after ten digits the two-byte letter would be split, so 10
  // bytes remain, while after nine it ends exactly at 11 and stays. Five three-byte signs make 15
  // bytes, and 11 falls in the fourth, so three remain.
  const Case cases[] = {
      {"", ""},
      {"12345678901234", "12345678901234"},
      {"123456789012345", "12345678901..."},
      {"12. Starlight Colony", "12. Starlig..."},
      {"1234567890" + e + "xxxx", "1234567890..."},
      {"123456789" + e + "xxxxx", "123456789" + e + "..."},
      {"12345678" + e + e + "xx", "12345678" + e + e + "xx"},
      {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC..."},
  };
  for (const auto& c : cases) EXPECT_EQ(ColonyLeaderboardsPopup::shorten(c.in), c.out) << c.in;
}

TEST_F(ColonyLeaderboardsPopupTest, ClosingTakesThePopupOffItsStackAndLaterAnswersDoNothing) {
  step(30);
  // A popup without a view passes nullptr on to the tap instead of being dereferenced here.
  tap(popup->_view ? popup->_view->find(Value("leaderboards_popup")).first : nullptr, "close_click");
  EXPECT_TRUE(popup->isClosed());
  EXPECT_TRUE(game().getPopupController()->getWindows().empty());
  EXPECT_FALSE(kelmora::Events::instance().isRegistered(popup.get()));
  game().sync->clearCalls();
  deliver(board("total", rows(1, 20), own(3)));
  // Called past the event, so here the closed popup itself has to turn the answer away; being
  // unregistered is not enough.
  popup->onListReceived(board("total", rows(1, 20), own(3)));
  popup->onColumnTouchEnded("total");
  EXPECT_TRUE(popup->getRows("global", "total").empty());
  EXPECT_TRUE(queries().empty());

  open();
  step(30);
  tapAt(0, 280);  // below the frame on the 800 x 600 test screen
  EXPECT_TRUE(popup->isClosed()) << "a tap outside the frame closes it too";
}

// --- the picture ----------------------------------------------------------------------------------

TEST_F(ColonyLeaderboardsPopupTest, ScreenshotOfTheColonyLeaderboards) {
  // The window has to be open before anything is drawn, so a failure ends the test here.
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("leaderboards", W, H));
  // The three columns show three states at once: an own rank beyond the listed rows, one among
  // them, and an empty board.
  deliver(board("total", kelmora::json::decode(R"([{"rank": 1, "colony_name": "New Aurora", "goods": 98210},
    {"rank": 2, "colony_name": "Starlight Colony", "goods": 90112}, {"rank": 3, "colony_name": "Kepler Reach", "goods": 77001}])"),
                own(12)));
  deliver(board("month", rows(1, 8), own(3)));
  deliver(board("week", Value::table(), own(0)));
  step(60);
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("leaderboards", "colony_leaderboards.png"));
}

}  // namespace
}  // namespace korvane::test
