// The not-enough popup on the popup stack over a small colony, on manual clocks: its price, the
// once-a-second recount that follows the stock, the buy, cancel and shop controls.
#include <gtest/gtest.h>

#include "fakes/Deliveries.h"
#include "fakes/FakeBuildings.h"
#include "game/core/EconomyData.h"
#include "game/core/config/ConfigFiles.h"
#include "game/workers/units/UnitTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/BuildMenuController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/MainBottomHud.h"
#include "game/ui/popups/NotEnoughPopup.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

using kelmora::_T;

struct NotEnoughPopupTest : ShellTest {
  std::shared_ptr<fakes::FakeMainWarehouse> main;
  int buys = 0;
  bool buyAnswer = false;

  void SetUp() override {
    ShellTest::SetUp();
    if (IsSkipped()) return;
    kelmora::config().set("items", configfiles::registerTexts(bundleConfig("items")));
    player();
    main = place<fakes::FakeMainWarehouse>("main_warehouse", {2, 2});
  }
  void store(const std::string& type, int n) { fakes::deliverItems(*main, type, n); }
  void take(const std::string& type, int n) {
    game().getEconomy()->removeMaterials(Value::record({{type, n}}));
  }
  std::shared_ptr<NotEnoughPopup> popup(double base = 0, double scrap = 0, bool flat = false,
                                        NotEnoughPopup::CancelCallback cancel = {}, bool removeCancel = false) {
    auto p = std::make_shared<NotEnoughPopup>();
    p->initialize(_T("NOT_ENOUGH_MATERIALS", "Not enough materials"), scrap, base, _T("BUY", "Buy"), removeCancel,
                  [this](const std::shared_ptr<NotEnoughPopup>&) {
                    ++buys;
                    return buyAnswer;
                  },
                  std::move(cancel), {}, "state_not_enough_resources", flat);
    return p;
  }
  // A popup for materials: one element per missing entry, the whole list as the required one.
  std::shared_ptr<NotEnoughPopup> forMaterials(const Value& required, double base = 0) {
    auto p = popup(base);
    p->createHorizontalScroller();
    auto [missing, any] = game().getEconomy()->getMissingMaterials(required);
    const Value copy = Value::table();
    missing.tablePtr()->forEach([&](const Value& k, const Value& v) { copy.set(k, v); });
    bool first = true;
    copy.tablePtr()->forEach([&](const Value& k, const Value& v) {
      if (v.asNumber(0) <= 0) return;
      p->createMissingMaterialElement(k.asString(), v.asNumber(0), first ? required : Value());
      first = false;
    });
    return p;
  }
  static std::vector<std::string> elements(const NotEnoughPopup& p) {
    std::vector<std::string> out;
    for (const auto& [material, element] : p.getMaterialElements()) out.push_back(material);
    return out;
  }
  bool onStack(const std::shared_ptr<NotEnoughPopup>& p) {
    for (const auto& w : game().getPopupController()->getWindows()) {
      if (w == p->getView()) return true;
    }
    return false;
  }
  // One second of frames: the recount timer fires once.
  static void second() { step(61); }
};

TEST_F(NotEnoughPopupTest, ThePriceAddsTheBaseTheMissingMaterialsAndTheMissingScrap) {
  struct Case {
    const char* name;
    double base;
    bool flat;
    Value required;
    double scrap;
    double price;
  };
  const Case cases[] = {
      {"the base price alone", 5, false, Value(), 0, 5},
      {"7 missing at 5 an item cost 2", 0, false, Value::record({{"blaster", 7}}), 0, 2},
      {"what the stock holds is not charged: 12 titanium, 5 held", 0, false, Value::record({{"titanium", 12}}), 0, 1},
      {"1 scrap costs 1", 0, false, Value(), 1, 1},
      {"10 scrap cost 1", 0, false, Value(), 10, 1},
      {"11 scrap cost 2", 0, false, Value(), 11, 2},
      {"all three add up", 3, false, Value::record({{"titanium", 30}, {"dust", 31}}), 11, 3 + 3 + 2 + 2},
      {"a flat cost is the base price whatever is missing", 8, true, Value::record({{"titanium", 30}}), 11, 8},
  };
  store("titanium", 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = popup(c.base, c.scrap, c.flat);
    if (c.required.isTable()) {
      p->createHorizontalScroller();
      p->createMissingMaterialElement("titanium", 1, c.required);
    }
    EXPECT_EQ(p->getCreditsToSpend(), c.price);
    p->destroy();
  }
}

TEST_F(NotEnoughPopupTest, TheRecountFollowsTheStockEverySecondWhileThePopupShows) {
  store("titanium", 2);
  store("dust", 40);
  const Value required = Value::record({{"titanium", 12}, {"dust", 30}});
  auto p = forMaterials(required, 0);
  EXPECT_EQ(elements(*p), (std::vector<std::string>{"titanium"})) << "dust is in stock";
  p->show();
  step(2);
  ASSERT_TRUE(onStack(p));
  auto body = skeletonOf(p->getBody());
  EXPECT_EQ(text(body, "UPDATE_VALUE"), "1") << "10 titanium at 10 an item";

  // Dust is used up meanwhile: it gets an element and its price at the next recount.
  take("dust", 25);
  step(10);
  EXPECT_EQ(elements(*p), (std::vector<std::string>{"titanium"})) << "not before the second is up";
  second();
  EXPECT_EQ(elements(*p), (std::vector<std::string>{"dust", "titanium"}));
  EXPECT_EQ(text(skeletonOf(p->getMaterialElements().at("dust")), "RESOURCE_PRICE"), "15");
  EXPECT_EQ(text(body, "UPDATE_VALUE"), "2") << "10 titanium and 15 dust at 30 an item";

  // Titanium arrives: its element goes and it is no longer priced.
  auto titanium = p->getMaterialElements().at("titanium");
  store("titanium", 10);
  second();
  EXPECT_EQ(elements(*p), (std::vector<std::string>{"dust"}));
  EXPECT_TRUE(titanium->isDestroyedPanel());
  EXPECT_EQ(text(body, "UPDATE_VALUE"), "1");

  // Hidden, it does not count; shown again it recounts at once.
  p->hide();
  EXPECT_FALSE(p->isRecountRunning());
  take("titanium", 12);
  second();
  EXPECT_EQ(elements(*p), (std::vector<std::string>{"dust"}));
  p->show();
  EXPECT_TRUE(p->isRecountRunning());
  EXPECT_EQ(elements(*p), (std::vector<std::string>{"dust", "titanium"}));

  // Everything arrives: with no base price it closes itself for good and no callback runs.
  store("titanium", 12);
  store("dust", 15);
  second();
  EXPECT_TRUE(p->isDone());
  EXPECT_FALSE(onStack(p));
  EXPECT_TRUE(p->getMaterialElements().empty());
  p->pressBuy();
  EXPECT_EQ(buys, 0) << "buy taps are ignored after it closed itself";
}

TEST_F(NotEnoughPopupTest, AFlatCostAsksTheBasePriceHoweverTheStockChanges) {
  auto p = popup(4, 0, true);
  p->createHorizontalScroller();
  p->createMissingMaterialElement("titanium", 3, Value::record({{"titanium", 3}}));
  p->show();
  store("titanium", 3);
  second();
  EXPECT_FALSE(p->isDone());
  EXPECT_EQ(text(skeletonOf(p->getBody()), "UPDATE_VALUE"), "4");
  p->hide();
}

TEST_F(NotEnoughPopupTest, TheBuyButtonLooksEnabledOnlyWhileTheCreditsCoverThePrice) {
  auto p = popup(20);
  p->show();
  auto body = skeletonOf(p->getBody());
  EXPECT_EQ(body->getCurrentAnimation(2), "upgrade_disabled");
  EXPECT_EQ(body->getCurrentAnimation(3), "state_not_enough_resources");
  EXPECT_EQ(text(body, "YOU_HAVE_VALUE"), "0");
  player()->addCredits(20);
  game().updateUI();
  EXPECT_EQ(body->getCurrentAnimation(2), "upgrade_enabled");

  // The action decides, whatever the look: false leaves the popup open and unchanged.
  player()->deductCredits(20, "test");
  game().updateUI();
  ASSERT_EQ(body->getCurrentAnimation(2), "upgrade_disabled");
  buyAnswer = false;
  tap(p->getBody(), "upgrade_button");
  EXPECT_EQ(buys, 1) << "a finger on the buy button";
  EXPECT_TRUE(onStack(p));
  EXPECT_FALSE(p->isDone());
  buyAnswer = true;
  p->pressBuy();
  EXPECT_EQ(buys, 2);
  EXPECT_FALSE(onStack(p));
  EXPECT_TRUE(p->isDestroyed());
}

TEST_F(NotEnoughPopupTest, CancelClosesForGoodThenTellsTheCaller) {
  struct Case {
    const char* name;
    bool removeCancel;
    bool closes;
  };
  for (const Case& c : {Case{"the cancel control", false, true}, Case{"no cancel control", true, false}}) {
    SCOPED_TRACE(c.name);
    std::vector<bool> doneWhenTold;
    auto p = popup(5, 0, false,
                   [&doneWhenTold](const std::shared_ptr<NotEnoughPopup>& self) { doneWhenTold.push_back(self->isDone()); },
                   c.removeCancel);
    p->createMissingScrapsElement(3);
    p->show();
    step(2);
    tap(p->getBody(), "cancel");
    EXPECT_EQ(onStack(p), !c.closes);
    EXPECT_EQ(doneWhenTold, c.closes ? std::vector<bool>{true} : std::vector<bool>{});
    EXPECT_EQ(buys, 0);
    if (c.closes) {
      EXPECT_FALSE(p->getScrapElement()) << "its elements are gone";
    }
    p->hide();
  }
}

TEST_F(NotEnoughPopupTest, TheShopButtonHidesThePopupAndRollsTheShopOut) {
  auto p = popup(5);
  p->createMissingScrapsElement(3);
  p->show();
  step(2);
  tap(p->getBody(), "iap_icon");
  EXPECT_FALSE(onStack(p));
  EXPECT_FALSE(p->isRecountRunning());
  EXPECT_FALSE(p->isDone()) << "it waits for the shop";
  auto menu = root->getHudController()->getMainBottomHud()->getBuildMenuController();
  EXPECT_TRUE(menu->isRolledOut()) << "through the build menu";

  // Back after the shop: a fresh recount and the current credits.
  player()->addCredits(9);
  p->show();
  EXPECT_TRUE(onStack(p));
  EXPECT_TRUE(p->isRecountRunning());
  EXPECT_EQ(text(skeletonOf(p->getBody()), "YOU_HAVE_VALUE"), "9");
  EXPECT_EQ(text(skeletonOf(p->getBody()), "UPDATE_VALUE"), "5");
  p->hide();
}

TEST_F(NotEnoughPopupTest, TheShortFormForCreditsClosesAfterItsActionUnlessTheActionAnswersTrue) {
  struct Case {
    const char* name;
    bool hasAction;
    bool answer;
    bool open;
  };
  for (const Case& c : {Case{"no action", false, false, false}, Case{"an action answering false", true, false, false},
                        Case{"an action answering true", true, true, true}}) {
    SCOPED_TRACE(c.name);
    int runs = 0;
    std::function<bool()> action;
    if (c.hasAction) action = [&runs, &c] {
      ++runs;
      return c.answer;
    };
    auto p = std::make_shared<NotEnoughPopup>(_T("NOT_ENOUGH_CREDITS", "Not enough credits"), action);
    p->show();
    step(2);
    tap(p->getBody(), "upgrade_button");
    EXPECT_EQ(runs, c.hasAction ? 1 : 0);
    EXPECT_EQ(onStack(p), c.open);
    EXPECT_EQ(skeletonOf(p->getBody())->getCurrentAnimation(3), "state_not_enough_credits");
    p->hide();
  }
}

TEST_F(NotEnoughPopupTest, ItCarriesTheMessagePopupsClassString) {
  auto p = popup();
  EXPECT_STREQ(p->className(), "korvane.ui.popups.Popup");
  EXPECT_TRUE(p->isInstanceOf(Popup::staticClass()));
  EXPECT_EQ(text(skeletonOf(p->getBody()), "POPUP_NOT_ENOUGH_TITLE"), "Not enough materials");
  EXPECT_EQ(text(skeletonOf(p->getBody()), "CAN_BUY"), "You can buy the missing");
  p->setTopText(Value("You can buy the missing parts"), Value("now."));
  EXPECT_EQ(text(skeletonOf(p->getBody()), "CAN_BUY_PART_2"), "now.");
}

// A person looks at build/screenshots/hud/not_enough.png: the popup over the HUD with two missing
// materials and missing scrap, its price and the player's credits.
TEST_F(NotEnoughPopupTest, ThePopupListsWhatIsMissingOverTheHud) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("hud", W, H));
  player()->addCredits(3);
  store("titanium", 2);
  auto p = forMaterials(Value::record({{"titanium", 12}, {"dust", 30}}), 2);
  p->createMissingScrapsElement(15);
  p->setMissingResourcesText(Value("Missing for the upgrade"));
  p->show();
  step(60);
  EXPECT_EQ(text(skeletonOf(p->getBody()), "UPDATE_VALUE"), "4") << "2, 10 titanium and 30 dust";
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("hud", "not_enough.png"));
  p->hide();
}

}  // namespace
}  // namespace korvane::test
