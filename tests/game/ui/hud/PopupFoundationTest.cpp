// The construction site's popup: the materials' delivery, what is missing (places on their way
// count as delivered; specials and collectables are never offered), the merchant's price and the
// video offer, the merchant fill (all or nothing), and the way to the shop and back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fakes/Deliveries.h"
#include "game/core/Merchant.h"
#include "game/core/Player.h"
#include "game/ui/hud/BuildMenuController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/InfoPopupFixture.h"
#include "game/ui/hud/MainBottomHud.h"
#include "game/ui/hud/buildings/PopupFoundation.h"
#include "game/ui/hud/shop/ShopController.h"
#include "game/ui/popups/NotEnoughPopup.h"

namespace korvane::test {
namespace {

using Amounts = PopupFoundation::Amounts;

// Puts up a coffee farm's construction site for each test and looks at it from both ends: the
// popup's amounts, prices and buttons, and the site's own slots through held and occupied.
// Deliveries and reservations change the site directly, and the popup's buttons follow on its next
// update.
struct PopupFoundationTest : InfoPopupFixture {
  void SetUp() override {
    InfoPopupFixture::SetUp();
    if (IsSkipped()) return;
    // coffee_farm: 40 building_block, 20 tool and one lighting, a collectable.
    foundation = site("coffee_farm");
  }
  // The merchant's button depends on this trigger, so tests that work with it set the trigger
  // before opening the popup.
  void unlockOffers() { player()->setPermanentTrigger("merchant_was_presented"); }
  std::shared_ptr<PopupFoundation> opened() {
    auto popup = open<PopupFoundation>(foundation);
    step(60);
    if (popup) popup->update(1);
    return popup;
  }
  // Counts only the items lying in the slot. A type without a slot counts as zero.
  int held(const std::string& type) {
    auto it = foundation->getSlots().find(type);
    return it == foundation->getSlots().end() || !it->second ? 0 : it->second->getNumExistingContent();
  }
  // Counts places taken, reserved ones included: with 20 tools on their way and none delivered
  // this gives 20 while held gives 0.
  int occupied(const std::string& type) {
    auto it = foundation->getSlots().find(type);
    return it == foundation->getSlots().end() || !it->second ? 0 : it->second->getNumOccupiedSlots();
  }
  // Reserves places and delivers nothing, so they stay pending for the rest of the test. Fails at
  // the first place the site refuses.
  void onTheWay(const std::string& type, int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(foundation->reserveInputSlot(type));
  }
  // The merchant's current offers: these prices, nothing else, for hours yet.
  void offers(const Value& prices) {
    // Overwrites the merchant's state as a load would. The tier starts now and expires far ahead,
    // so no new prices are drawn during a test. An item left out of the prices is sold at its
    // catalogue price.
    game().getMerchant()->deserialize(Value::record(
        {{"prices", prices}, {"tierGenerationTime", game().getTime()}, {"tierExpirationTime", game().getTime() + 1e6}}));
  }
  std::shared_ptr<colony::Foundation> foundation;
};

// The rows add up on one site, so each expects the need less all that was delivered or reserved so
// far.
TEST_F(PopupFoundationTest, MissingAmountsCountPlacesOnTheirWayAndSkipSpecialsAndCollectables) {
  ASSERT_TRUE(foundation);
  auto popup = opened();
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->getItems().size(), 3u) << "the collectable shows in the grid";
  struct Case {
    const char* name;
    // What arrives and what sets off, on top of the rows before.
    int blocks, blocksOnTheWay, tools, toolsOnTheWay;
    Amounts missing;
  };
  // Traced for blocks: 40 needed, 10 delivered and 5 reserved leave 25; for tools 20 less 12
  // reserved leave 8. The last row delivers just those 25 and 8.
  const Case cases[] = {
      {"nothing yet", 0, 0, 0, 0, {{"building_block", 40}, {"tool", 20}}},
      {"some delivered", 10, 0, 0, 0, {{"building_block", 30}, {"tool", 20}}},
      {"some on their way", 0, 5, 0, 12, {{"building_block", 25}, {"tool", 8}}},
      {"all delivered or on their way", 25, 0, 8, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::deliverItems(*foundation, "building_block", c.blocks);
    onTheWay("building_block", c.blocksOnTheWay);
    fakes::deliverItems(*foundation, "tool", c.tools);
    onTheWay("tool", c.toolsOnTheWay);
    popup->update(1);
    // A type with nothing left to bring drops out of the map instead of staying in it with zero,
    // so the last row expects an empty map.
    EXPECT_EQ(popup->getMissingAmounts(), c.missing);
    EXPECT_EQ(popup->getMissingAmounts().count("lighting"), 0u);
  }
  EXPECT_FALSE(popup->isShowingMerchantButton()) << "nothing missing";
  EXPECT_FALSE(popup->isVideoPanelShowing());
}

// The merchant sells in batches of 20 and a started batch costs in full. At 2 credits a batch, 50
// veggies are three batches and cost 6.
TEST_F(PopupFoundationTest, TheMerchantPricesBatchesAndTheVideoHalvesUntilItIsCheap) {
  const auto& merchant = game().getMerchant();
  ASSERT_TRUE(merchant);
  struct Case {
    const char* name;
    Value prices;  // the merchant's current offers
    int missing;
    double price;
    int video;
  };
  // The video offer halves the amount, rounding down, until its price is within the limit of 2: 50
  // costs 6, 25 costs 4 and 12 costs 2, so 12 are offered. At 3 a batch even one item is over the
  // limit and the offer ends at 0. At no cost the whole 50 fit.
  const Case cases[] = {
      {"catalogue price", Value::table(), 50, 6, 12},
      {"a batch dearer than the limit", Value::record({{"veggie", 3}}), 50, 9, 0},
      {"given away", Value::record({{"veggie", 0}}), 50, 0, 50},
      {"one batch", Value::table(), 20, 2, 20},
      {"nothing missing", Value::table(), 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both price functions are static and go by the merchant's current offers, so these have to be
    // set before either call.
    offers(c.prices);
    EXPECT_DOUBLE_EQ(PopupFoundation::merchantPrice({{"veggie", c.missing}}), c.price);
    double videoPrice = -1;
    // The third argument is the highest price the video may stand for; the price of the amount
    // offered comes back through the pointer.
    EXPECT_EQ(PopupFoundation::videoAmount("veggie", c.missing, 2, &videoPrice), c.video);
    EXPECT_LE(videoPrice, std::max(2.0, 0.0));
  }
  // 21 veggies start a second batch, 2 x 2 = 4, and the three lighting add nothing.
  EXPECT_DOUBLE_EQ(PopupFoundation::merchantPrice({{"lighting", 3}, {"veggie", 21}}), 4) << "collectables are not sold";
}

TEST_F(PopupFoundationTest, TheMerchantFillPlacesEveryMissingItemAndCharges) {
  ASSERT_TRUE(foundation);
  unlockOffers();
  offers(Value::table());
  // With five tools already in place the fill has to bring 15 and not the full 20.
  fakes::deliverItems(*foundation, "tool", 5);
  player()->addCredits(100);
  auto popup = opened();
  ASSERT_TRUE(popup);
  ASSERT_TRUE(popup->isShowingMerchantButton());
  // A missing price becomes -1, which no real price equals, so the comparison below fails instead
  // of reading an empty optional.
  const double price = popup->getFinalMerchantPrice().value_or(-1);
  EXPECT_DOUBLE_EQ(price, PopupFoundation::merchantPrice({{"building_block", 40}, {"tool", 15}}));
  EXPECT_EQ(text(skeletonOf(popup->getMerchantButton()), "COST"), IconUtil::countText(price));
  // Both balances are noted before the purchase and compared by difference, so what they start
  // from does not matter.
  const double credits = player()->getCredits();
  const double spent = game().getMerchant()->getSpentCredits();
  tap(popup->getMerchantButton(), "buy_click");
  EXPECT_EQ(held("building_block"), 40);
  EXPECT_EQ(held("tool"), 20);
  EXPECT_EQ(held("lighting"), 0) << "collectables are never bought";
  EXPECT_DOUBLE_EQ(player()->getCredits(), credits - price);
  EXPECT_DOUBLE_EQ(game().getMerchant()->getSpentCredits(), spent + price);
  EXPECT_TRUE(popup->getMissingAmounts().empty());
  // The missing amounts are empty right after the purchase, but the button goes only with an
  // update.
  popup->update(1);
  EXPECT_FALSE(popup->isShowingMerchantButton());
}

TEST_F(PopupFoundationTest, AWatchedVideosMaterialsArePlacedIntoTheSiteOnItsCell) {
  ASSERT_TRUE(foundation);
  // The reward names its site by cell coordinates and not by object, so the cell has to be the
  // site's own.
  const auto at = foundation->getCellPos();
  struct Case {
    const char* resource;
    double amount;
    // The total in the slot after the row, not what the row adds. The second tool row asks for 100
    // but finds 14 places free after the first six, so the slot ends at 20.
    int held;
  };
  // Beyond the site's need the slot takes no more (the reserve refuses, nothing is made).
  for (const Case& c : {Case{"tool", 6, 6}, Case{"tool", 100, 20}, Case{"building_block", -3, 0}}) {
    SCOPED_TRACE(std::string(c.resource) + " x" + std::to_string(c.amount));
    // The action says what the reward is for and the reward says what and where; both have to be
    // set before the handling.
    player()->setTapjoyAction(Value("missing_resources"));
    player()->setTapjoyReward(Value::record(
        {{"resource", c.resource}, {"amount", c.amount}, {"buildingPos", Value::record({{"x", at.x}, {"y", at.y}})}}));
    player()->handleTapjoy();
    EXPECT_EQ(held(c.resource), c.held);
    // Handling clears the action even if little or nothing was placed, so the same reward is not
    // given out again.
    EXPECT_TRUE(player()->getTapjoyAction().isNil());
  }
}

TEST_F(PopupFoundationTest, AFillThatASiteRefusesMakesPlacesAndChargesNothing) {
  ASSERT_TRUE(foundation);
  unlockOffers();
  // Enough credits are at hand, so the refusal below comes from the places and not from the price.
  player()->addCredits(100);
  auto popup = opened();
  ASSERT_TRUE(popup);
  ASSERT_EQ(popup->getMissingAmounts(), (Amounts{{"building_block", 40}, {"tool", 20}}));
  // Workers take the tools' places after the amounts were counted: the fill finds none left.
  onTheWay("tool", 20);
  const double credits = player()->getCredits();
  // Called directly, with no update after the reservations, so the view does not recount the
  // amounts first.
  popup->_fillSlotsForCredits();
  EXPECT_EQ(held("building_block"), 0) << "no item is made that no place holds";
  EXPECT_EQ(occupied("building_block"), 0) << "the places it took are given back";
  EXPECT_EQ(held("tool"), 0);
  // Giving places back must release only those the fill took itself; freeing by type would also
  // drop the workers' 20.
  EXPECT_EQ(occupied("tool"), 20) << "the workers keep theirs";
  EXPECT_DOUBLE_EQ(player()->getCredits(), credits);
}

TEST_F(PopupFoundationTest, WithoutCreditsGetMoreGoesToTheShopAndClosingItBringsThePopupBack) {
  ASSERT_TRUE(foundation);
  unlockOffers();
  offers(Value::table());
  // Takes the whole balance, so any price above zero is out of reach and the tap opens the dialog
  // instead of filling.
  player()->deductCredits(player()->getCredits());
  auto popup = opened();
  ASSERT_TRUE(popup);
  tap(popup->getMerchantButton(), "buy_click");
  auto dialog = popup->getNotEnoughPopup();
  ASSERT_TRUE(dialog) << "the not-enough dialog";
  EXPECT_EQ(held("building_block"), 0);
  dialog->pressBuy();
  EXPECT_NE(topWindow(), popup) << "the construction popup leaves the stack";
  auto shop = game().getHudController()->getMainBottomHud()->getBuildMenuController()->getShopController();
  ASSERT_TRUE(shop);
  const auto credits = ShopController::_stringToTabId(Value("inapps"));
  EXPECT_TRUE(shop->getCurrentTab() == credits || shop->getLastSavedTab() == credits) << "on the credits tab";
  // Hiding the shop runs the close action that the popup left with it, which puts the popup back
  // on the stack.
  shop->hide();
  EXPECT_EQ(topWindow(), popup) << "back when the shop closes";
  step(60);
  // Shown again, its offers carry one action each.
  player()->addCredits(1000);
  const double before = player()->getCredits();
  tap(popup->getMerchantButton(), "buy_click");
  // The price is read after the tap, before any update, so it still has to be the one charged. A
  // buy action attached twice could charge again.
  EXPECT_DOUBLE_EQ(player()->getCredits(), before - popup->getFinalMerchantPrice().value_or(0));
  EXPECT_EQ(held("building_block"), 40);
  // The popup is on the stack already. A close action still in place would show it a second time,
  // and the count below would be 2.
  shop->hide();
  EXPECT_EQ(std::count(game().getWindowController()->getWindows().begin(), game().getWindowController()->getWindows().end(),
                       popup),
            1) << "the shop's close action was cleared";
}

TEST_F(PopupFoundationTest, AConstructingSiteShowsItsProgressOnly) {
  ASSERT_TRUE(foundation);
  // Offers are unlocked, so the missing button at the end is due to the construction and not to a
  // merchant the player has not met.
  unlockOffers();
  auto popup = opened();
  ASSERT_TRUE(popup);
  EXPECT_NE(shown(*popup, "PRODUCTION_DESCRIPTION").find("waiting for materials"), std::string::npos);
  // Every slot is filled, the collectable included, because construction starts only when all
  // materials are in. Subtracting what is held brings each type exactly to its maximum.
  for (const auto& [type, slot] : foundation->getSlots())
    fakes::deliverItems(*foundation, type, foundation->getMaxItemsPerType(type) - held(type));
  ASSERT_TRUE(foundation->isConstructing());
  popup->update(1);
  EXPECT_EQ(shown(*popup, "PRODUCTION_DESCRIPTION"),
            "This is a construction site for " + foundation->getName() + ", construction is in progress:  0%");
  EXPECT_TRUE(popup->getItems().empty());
  EXPECT_EQ(shown(*popup, "CURRENT_STOCKS"), "");
  EXPECT_FALSE(popup->isShowingMerchantButton());
}

}  // namespace
}  // namespace korvane::test
