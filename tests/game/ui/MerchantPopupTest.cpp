// The merchant's window over the merchant of the bundle's configuration on seeded prices: the two
// rows, buying (free, discounted, regular, short of credits), paid and video refreshes, the
// piggy bank and its claim, the count-down, and the shop that the not-enough dialog opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/Deliveries.h"
#include "fakes/FakeAdServices.h"
#include "fakes/FakeBuildings.h"
#include "game/core/EconomyData.h"
#include "game/core/Merchant.h"
#include "game/core/config/ConfigFiles.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/BuildMenuController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/MainBottomHud.h"
#include "game/ui/hud/shop/ShopController.h"
#include "game/ui/popups/MerchantPopup.h"
#include "game/ui/popups/NotEnoughPopup.h"
#include "game/workers/units/UnitTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Random.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

// Drives one merchant window by direct calls and by taps, then checks the player's credits, the
// economy's stock and the merchant's own count of spent credits. SetUp writes the configuration,
// seeds the random numbers, generates the offers and pushes the window, so each test starts from a
// shown, filled popup. The helpers turn rows, offer lists and new dialogs into plain values that a
// test can snapshot, act on and compare. Rebuilt rows are recognised by cell identity, since a new
// cell can carry the same offer id. Offer lists count from 1, cells and windows from 0.
struct MerchantPopupTest : ShellTest {
  std::shared_ptr<fakes::FakeMainWarehouse> main;
  std::shared_ptr<MerchantPopup> popup;

  void SetUp() override {
    ShellTest::SetUp();
    // The base SetUp may skip the test, and returning here keeps the code below from using a game
    // that was not set up.
    if (IsSkipped()) return;
    kelmora::config().set("items", configfiles::registerTexts(bundleConfig("items")));
    kelmora::config().set("merchant", bundleConfig("merchant"));
    // The placement's text is the name the ad tests use later, both as a ready status and as the
    // expected request.
    kelmora::config().set("tapjoy", Value::record({{"placements", Value::record({{"merchant_refresh", "Merchant refresh"}})}}));
    // Every restock has one free offer.
    kelmora::config()["merchant"].set("free_item_probability", 1);
    // Seeding must come before generateTierItems, or the offers would differ from run to run.
    kelmora::Random::seed(11);
    player();
    main = place<fakes::FakeMainWarehouse>("main_warehouse", {2, 2});
    // Offers have to exist before the window is pushed, because the tests read its rows without
    // another refill.
    merchant().generateTierItems();
    popup = std::make_shared<MerchantPopup>();
    game().getPopupController()->push(popup);
    step(2);
  }
  Merchant& merchant() { return *game().getMerchant(); }
  // Empties the purse before adding, so the balance ends at exactly n whatever earlier steps left
  // behind.
  void credits(double n) {
    player()->deductCredits(player()->getCredits());
    player()->addCredits(n, true);
  }
  // Recalculates first, so the count includes goods that a purchase or claim has just delivered.
  double stock(const std::string& item) {
    game().getEconomy()->recalculateItems();
    return game().getEconomy()->getItemCount(item);
  }
  // Joins the ids with single spaces in list order, so two lists compare equal only if the same
  // offers stand in the same places. Ids "a" and "b" give "a b"; an empty list gives an empty
  // string.
  std::string offerIds(const Value& list) {
    std::string out;
    for (std::size_t i = 1; i <= list.len(); ++i) out += (out.empty() ? "" : " ") + list[int(i)].toString();
    return out;
  }
  // Each cell of a row as "id state COST/COST_OLD/QUANTITY".
  std::vector<std::string> row(const kelmora::nui::PanelPtr& list) {
    std::vector<std::string> out;
    for (const auto& cell : list->getChildren()) {
      auto s = skeletonOf(cell);
      out.push_back(cell->getId().toString() + " " + s->getCurrentAnimation(2) + " " + text(s, "COST") + "/" +
                    text(s, "COST_OLD") + "/" + text(s, "QUANTITY"));
    }
    return out;
  }
  // The not-enough dialogs opened by the action.
  std::vector<std::shared_ptr<NotEnoughPopup>> notEnough(const std::function<void()>& action) {
    const auto before = Popup::shown();
    action();
    std::vector<std::shared_ptr<NotEnoughPopup>> out;
    for (const auto& p : Popup::shown()) {
      if (std::find(before.begin(), before.end(), p) != before.end()) continue;
      if (auto n = std::dynamic_pointer_cast<NotEnoughPopup>(p)) out.push_back(n);
    }
    return out;
  }
};

TEST_F(MerchantPopupTest, TheRowsShowTheOffersByKindAndBuyingChargesStoresAndFillsTheBank) {
  const Value top = merchant().getDiscountedItems();
  ASSERT_EQ(top.len(), 4u);
  const std::string free = top[1].asString();
  ASSERT_TRUE(merchant().isItemFree(free));
  auto cells = row(popup->getTopList());
  ASSERT_EQ(cells.size(), 4u);
  auto units = [&](const std::string& id) { return merchant().getAmountForItem(id).toString(); };
  // The free cell still shows the base price of 2 as its old cost.
  EXPECT_EQ(cells[0], free + " state_free FREE/2/" + units(free));
  for (std::size_t i = 1; i < cells.size(); ++i) {
    // The cell index counts from 0 and the offer list from 1: cell 1 is checked against top[2],
    // cell 3 against top[4].
    const std::string id = top[int(i + 1)].asString();
    EXPECT_EQ(cells[i], id + " state_discount 1/2/" + units(id)) << "a base price of 2 discounts to 1";
  }
  const Value bottom = merchant().getOverpricedItems();
  auto regular = row(popup->getBottomList());
  ASSERT_EQ(regular.size(), bottom.len());
  for (std::size_t i = 0; i < regular.size(); ++i) {
    const std::string id = bottom[int(i + 1)].asString();
    const int price = merchant().getPriceForItem(id).asInt();
    EXPECT_TRUE(price == 2 || price == 3);
    EXPECT_EQ(regular[i], id + " state_regular " + std::to_string(price) + "//" + units(id));
  }

  // The free offer: nothing charged, the goods stored, then a discounted offer of its own price;
  // the top row is built anew.
  credits(0);
  // Taken before the purchase because the offer keeps its id and its place; only a different cell
  // object shows that the row was rebuilt.
  auto oldFirst = popup->getTopList()->getChildren()[0];
  popup->buy(free);
  // Comparing with the bare amount relies on the store holding none of this item beforehand.
  EXPECT_EQ(stock(free), merchant().getAmountForItem(free).asNumber());
  EXPECT_FALSE(merchant().isItemFree(free));
  EXPECT_EQ(merchant().getPriceForItem(free), Value(1));
  EXPECT_EQ(row(popup->getTopList())[0], free + " state_discount 1/2/" + units(free));
  EXPECT_NE(popup->getTopList()->getChildren()[0], oldFirst);
  EXPECT_EQ(merchant().getSpentCredits(), 0);

  struct Case {
    const char* what;
    double credits;
    bool bought;
  };
  const std::string regularItem = bottom[1].asString();
  const double price = merchant().getPriceForItem(regularItem).asNumber();
  // The two cases sit on either side of the limit. At a price of 2, a purse of 2 buys and drops to
  // 0, while a purse of 1 stays at 1 and opens one dialog. The second case runs on what the first
  // left behind, so spent credits and stock are read afresh in each pass.
  for (const Case& c : {Case{"exactly the price", price, true}, Case{"one credit short", price - 1, false}}) {
    SCOPED_TRACE(c.what);
    credits(c.credits);
    const double spent = merchant().getSpentCredits();
    const double before = stock(regularItem);
    const auto dialogs = notEnough([&] { popup->buy(regularItem); });
    EXPECT_EQ(player()->getCredits(), c.bought ? 0 : c.credits);
    EXPECT_EQ(stock(regularItem), before + (c.bought ? merchant().getAmountForItem(regularItem).asNumber() : 0));
    EXPECT_EQ(merchant().getSpentCredits(), spent + (c.bought ? price : 0));
    ASSERT_EQ(dialogs.size(), c.bought ? 0u : 1u);
    if (!c.bought) {
      EXPECT_EQ(text(skeletonOf(dialogs[0]->getBody()), "POPUP_NOT_ENOUGH_TITLE"),
                "Not enough Credits for buying items form merchant");
      dialogs[0]->hide();
    }
  }
  // An offer is never used up.
  credits(2 * price);
  popup->buy(regularItem);
  popup->buy(regularItem);
  EXPECT_EQ(player()->getCredits(), 0);
  // Nothing on offer at that name: nothing happens.
  credits(10);
  popup->buy("not_offered");
  EXPECT_EQ(player()->getCredits(), 10);
}

// The steps build on each other through the spent credits, which must reach 15 for a claim. The
// first paid refresh brings them to 2, the video refresh adds nothing, the paid one after the
// failed video makes 4, and the six at the end add 12 for a total of 16.
TEST_F(MerchantPopupTest, PaidAndVideoRefreshesAndTheBankFillsAndPays) {
  auto s = popup->skeleton();
  ASSERT_TRUE(s);
  EXPECT_FALSE(popup->isVideoOn());
  EXPECT_EQ(s->getCurrentAnimation(3), "video_off");

  // Paid: new offers, 2 credits into the bank.
  credits(2);
  // Both rows go into one string, so a change in either counts as new offers. The fixed seed makes
  // this inequality repeatable, as a free draw could repeat the old offers.
  const std::string before = offerIds(merchant().getOverpricedItems()) + offerIds(merchant().getDiscountedItems());
  auto oldCell = popup->getBottomList()->getChildren()[0];
  popup->pressRefresh();
  EXPECT_EQ(player()->getCredits(), 0);
  EXPECT_EQ(merchant().getSpentCredits(), 2);
  EXPECT_NE(popup->getBottomList()->getChildren()[0], oldCell) << "the rows are rebuilt";
  EXPECT_NE(offerIds(merchant().getOverpricedItems()) + offerIds(merchant().getDiscountedItems()), before);
  // Short of credits: the dialog, the same offers.
  const std::string now = offerIds(merchant().getDiscountedItems());
  EXPECT_EQ(notEnough([&] { popup->pressRefresh(); }).size(), 1u);
  EXPECT_EQ(offerIds(merchant().getDiscountedItems()), now);
  EXPECT_EQ(merchant().getSpentCredits(), 2);

  // A video ready at the next bank refresh: the refresh is free and fills nothing.
  auto ads = fakes::readyOfferWall();
  ads->statuses = {"Merchant refresh"};
  // The window looks for a video when it is shown, so the ad service set up just above is noticed
  // only after taking the window off and pushing it again.
  game().getPopupController()->remove(popup);
  game().getPopupController()->push(popup);
  ASSERT_TRUE(popup->isVideoOn());
  EXPECT_EQ(s->getCurrentAnimation(3), "video_on");
  credits(5);
  popup->pressRefresh();
  ASSERT_EQ(ads->placements(), std::vector<std::string>{"Merchant refresh"});
  // The new offers are checked after the video has been both answered and closed; the failed one
  // below needs just its answer.
  ads->answerRequest(true);
  ads->closeRequest();
  EXPECT_NE(offerIds(merchant().getDiscountedItems()), now);
  EXPECT_EQ(player()->getCredits(), 5);
  EXPECT_EQ(merchant().getSpentCredits(), 2);
  // The video fails: back to the paid refresh.
  popup->pressRefresh();
  ads->answerRequest(false);
  EXPECT_FALSE(popup->isVideoOn());
  EXPECT_EQ(s->getCurrentAnimation(3), "video_off");
  // With the video off, this press costs 2 credits, taking the purse from 5 to 3.
  popup->pressRefresh();
  EXPECT_EQ(player()->getCredits(), 3);
  EXPECT_TRUE(popup->isVideoOn()) << "each bank refresh asks again, and a video is ready";
  // From here on none is: the next showing finds out.
  ads->statuses.clear();
  game().getPopupController()->remove(popup);
  game().getPopupController()->push(popup);
  EXPECT_FALSE(popup->isVideoOn());

  // The bank: 15 credits spent make a claim, which pays the reward into the colony.
  EXPECT_EQ(s->getCurrentAnimation(2), "progress");
  popup->pressClaim();
  EXPECT_EQ(merchant().getClaimCount(), 0) << "nothing to claim yet";
  // Thirteen credits cover the six refreshes below at 2 each and leave 1. Five would bring the
  // spent credits only to 14, one short of a claim.
  credits(13);
  const Value reward = merchant().getPiggybankReward();
  std::string rewardItem;
  double rewardCount = 0;
  // The reward is a record of item name to count. The loop keeps the last pair it visits, so it
  // suits a reward with a single entry.
  reward.tablePtr()->forEach([&](const Value& k, const Value& v) {
    rewardItem = k.asString();
    rewardCount = v.asNumber();
  });
  for (int i = 0; i < 6; ++i) popup->pressRefresh();
  EXPECT_GE(merchant().getSpentCredits(), 15);
  EXPECT_EQ(s->getCurrentAnimation(2), "claim");
  EXPECT_EQ(text(s, "COLLECTIBLE_NUMBER"), kelmora::formatNumber(rewardCount));
  const double had = stock(rewardItem);
  popup->pressClaim();
  EXPECT_EQ(stock(rewardItem), had + rewardCount);
  EXPECT_EQ(s->getCurrentAnimation(2), "progress");
}

TEST_F(MerchantPopupTest, TheCountDownReadsFromTheRestockAndNeverGoesNegative) {
  auto s = popup->skeleton();
  popup->update(1);
  EXPECT_EQ(text(s, "TIMER"), "04:00:00");
  // Four hours are 14400 seconds; less 3661.4 leaves 10738.6, which is 2 hours, 58 minutes and
  // 58.6 seconds. The expected 59 shows that the fraction is not cut off.
  wall->advance(3600 + 61.4);
  popup->update(1);
  EXPECT_EQ(text(s, "TIMER"), "02:58:59");
  // Past the restock time, before the merchant's own tick: the rows refill, the text stays.
  wall->advance(4 * 3600);
  auto oldCell = popup->getTopList()->getChildren()[0];
  popup->update(1);
  EXPECT_EQ(text(s, "TIMER"), "02:58:59");
  EXPECT_NE(popup->getTopList()->getChildren()[0], oldCell);
  // The restock's event refills the shown window.
  oldCell = popup->getTopList()->getChildren()[0];
  merchant().update();
  EXPECT_NE(popup->getTopList()->getChildren()[0], oldCell);
  popup->update(1);
  EXPECT_EQ(text(s, "TIMER"), "04:00:00");
}

TEST_F(MerchantPopupTest, GetMoreOpensTheCreditsShopAndClosingItBringsTheWindowBack) {
  credits(0);
  const Value offers = merchant().getOverpricedItems();
  // With an empty purse any regular offer opens the dialog, whatever its price.
  auto dialogs = notEnough([&] { popup->buy(offers[1].asString()); });
  ASSERT_EQ(dialogs.size(), 1u);
  auto shop = game().getHudController()->getMainBottomHud()->getBuildMenuController()->getShopController();
  ASSERT_TRUE(shop);
  dialogs[0]->pressBuy();
  EXPECT_TRUE(game().getPopupController()->getWindows().empty()) << "the window leaves for the shop";
  EXPECT_EQ(shop->getLastSavedTab(), std::optional<int>(ShopController::TABS::Inapps));
  EXPECT_TRUE(dialogs[0]->isDone());
  shop->hide();
  ASSERT_EQ(game().getPopupController()->getWindows().size(), 1u);
  EXPECT_EQ(game().getPopupController()->getWindows()[0], std::static_pointer_cast<kelmora::Object>(popup));
  EXPECT_EQ(offerIds(merchant().getOverpricedItems()), offerIds(offers)) << "the same offers";
  // The close action was used once.
  game().getPopupController()->remove(popup);
  shop->hide();
  EXPECT_TRUE(game().getPopupController()->getWindows().empty());
}

TEST_F(MerchantPopupTest, FingersOnTheCellsAndRegionsReachTheirActions) {
  step(60);
  const Value bottom = merchant().getOverpricedItems();
  const std::string item = bottom[1].asString();
  const double price = merchant().getPriceForItem(item).asNumber();
  // Pays for exactly one purchase and one refresh: at a price of 3 the purse goes from 5 to 2 to
  // 0. The purchase comes first because a refresh may replace the offer being tapped.
  credits(price + 2);
  tap(popup->getBottomList()->getChildren()[0], "resource_click");
  EXPECT_EQ(player()->getCredits(), 2);
  EXPECT_EQ(stock(item), merchant().getAmountForItem(item).asNumber());
  tap(popup->getBody(), "refresh_click");
  EXPECT_EQ(player()->getCredits(), 0);
  tap(popup->getBody(), "close_click");
  EXPECT_TRUE(game().getPopupController()->getWindows().empty());
}

TEST_F(MerchantPopupTest, Screenshot) {
  credits(20);
  // The update writes the count-down text before the frame is drawn. Apart from the result of
  // keeping the picture, nothing is checked here.
  popup->update(1);
  step(60);
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("popups", "merchant.png"));
}

}  // namespace
}  // namespace korvane::test
