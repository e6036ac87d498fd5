// The shared UI building blocks on the bundle's placeholder skeletons: the item card of each kind
// of item and its placement on the screen, the slide switch under taps and drags, statistic rows,
// the blur underlayer and the text helpers.
#include <gtest/gtest.h>

#include "game/core/EconomyData.h"
#include "game/core/items/Item.h"
#include "kelmora/render/system/DeckService.h"
#include "game/core/config/ConfigFiles.h"
#include "game/workers/units/UnitTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/render/shaders/BlurShader.h"
#include "kelmora/foundation/system/System.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/UIHelper.h"

namespace korvane::test {
namespace {

using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;

// The fixture registers the item catalogue before the player is fetched and gives the tests the
// helper and the HUD's layer. The tests build single parts through UIHelper and check them by
// their slots' texts, the textures in those slots and the animations on their tracks.
struct UIHelperTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    if (IsSkipped()) return;
    kelmora::config().set("items", configfiles::registerTexts(bundleConfig("items")));
    player();
  }
  UIHelper& helper() { return UIHelper::instance(); }
  const kelmora::platform::gfx::LayerPtr& layer() { return root->getHudController()->getLayer(); }
  // Whether the slot shows the picture of that file.
  static bool shows(const std::shared_ptr<kelmora::spine::SpineObject>& s, const std::string& slot, const std::string& file) {
    // The textures are compared, not the decks, so a different deck object over the same image
    // still counts. Anything missing on the way (skeleton, slot, deck or source) gives false,
    // which means a negative check also passes for a slot that is not there.
    auto prop = s ? s->getAttachmentProp(slot) : nullptr;
    auto source = kelmora::DeckService::instance().skeletons().source();
    auto expected = source ? source->deckForImage(file) : nullptr;
    return prop && prop->getDeck() && expected && prop->getDeck()->texture() &&
           prop->getDeck()->texture() == expected->texture();
  }
  static std::string texture(const char* item) { return Item::record(item)["texture"].asString(""); }
};

TEST_F(UIHelperTest, TheItemCardShowsWhatItsKindOfItemHas) {
  auto& economy = *game().getEconomy();
  for (int i = 0; i < 1500; ++i) economy.producedItem("wheat");
  for (int i = 0; i < 999; ++i) economy.producedItem("veggie");
  economy.update(301);  // the day rolls over: today's production becomes the last day's
  struct Case {
    const char* item;
    const char* type;
    const char* production, *perDay, *produced, *producedNumber, *stock, *stockNumber;
    bool origin;
  };
  // The daily figure is written in full while the total is shortened from a thousand on, and cut
  // rather than rounded: 1500 becomes "1K" and 999 stays as it is. An item that can be produced
  // but was not shows zeros, as titanium does, whereas kinds without production leave those slots
  // empty.
  const Case cases[] = {
      {"wheat", "Raw", "Production", "1500/day", "Produced", "1K", "In Stock", "0", false},
      {"veggie", "Raw", "Production", "999/day", "Produced", "999", "In Stock", "0", false},
      {"titanium", "Raw", "Production", "0/day", "Produced", "0", "In Stock", "0", false},
      {"sun", "Global", "", "", "", "", "", "", false},
      {"graphene", "collectible item", "", "", "", "", "In Stock", "0", true},
      {"scraps", "Special", "", "", "", "", "In Stock", "0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    auto card = helper().createItemCard(c.item, {0, 0});
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->isShowing()) << "the caller shows it";
    auto s = skeletonOf(card);
    EXPECT_EQ(card->getId().asString(""), "identity_card");
    EXPECT_EQ(text(s, "IDENTITY_OR_RESOURCE_TYPE"), c.type);
    EXPECT_EQ(text(s, "PRODUCTION"), c.production);
    EXPECT_EQ(text(s, "PRODUCTION_PER_DAY_NUMBER"), c.perDay);
    EXPECT_EQ(text(s, "CONSUMPTION"), std::string(c.production).empty() ? "" : "Consumption");
    EXPECT_EQ(text(s, "STATUS_OR_PRODUCED"), c.produced);
    EXPECT_EQ(text(s, "STATUS_TXT_OR_PRODUCED_NUMBER"), c.producedNumber);
    EXPECT_EQ(text(s, "MOOD_OR_IN_STOCK"), c.stock);
    EXPECT_EQ(text(s, "MOOD_TXT_OR_IN_STOCK_NUMBER"), c.stockNumber);
    // Exactly one of the two must hold: the origin text is filled for the kinds marked with an
    // origin and empty for the others.
    EXPECT_EQ(text(s, "ORIGIN").empty(), !c.origin);
    EXPECT_TRUE(shows(s, "peep_thumbnail", texture(c.item)));
    // The card was never shown, so no panel above it will take it down; the test does it.
    card->destroy();
  }
}

TEST_F(UIHelperTest, TheCardListsAtMostFiveRelatedItemsAList) {
  // Seven items go in, and the first five are expected in the order given; space_food and soup
  // fall off the end.
  const Value connections = Value::record(
      {{"produced_from", Value::table()},
       {"used_for", Value::list({"bread", "beer", "juice", "pizza", "coffee", "space_food", "soup"})}});
  auto card = helper().createItemCard("water", {0, 0}, connections);
  auto s = skeletonOf(card);
  EXPECT_EQ(text(s, "USED_FOR"), "Used for");
  EXPECT_EQ(text(s, "PRODUCED_FROM"), "") << "an empty list keeps its heading empty";
  const char* shown[] = {"bread", "beer", "juice", "pizza", "coffee"};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_TRUE(shows(s, "used_for_" + std::to_string(i) + "_icon", texture(shown[i - 1]))) << i;
    // The other list is empty, so its slots must not pick up the pictures of this one.
    EXPECT_FALSE(shows(s, "produced_from_" + std::to_string(i) + "_icon", texture(shown[i - 1]))) << i;
  }
}

TEST_F(UIHelperTest, ACardNearTheScreensEdgeOpensToTheOtherSideOfTheFinger) {
  // The shell test's "ui" multiplier is 0.5: the card is 284 by 158.5 pixels.
  const auto& screen = kelmora::System::instance().getScreenSize();
  const double sw = screen.width, sh = screen.height;
  struct Case {
    const char* name;
    std::optional<kelmora::TouchPoint> at;
    std::array<double, 2> position;
  };
  // Positions are in UI units, pixels divided by 0.5. Near the right edge the card moves left by
  // its whole width, 284 / 0.5 = 568. Near the far edge it would stick out by 158.5 - 40 = 118.5
  // pixels; with a margin of 50 that makes 168.5 pixels or 337 units, whatever the height of the
  // screen.
  const Case cases[] = {
      {"no touch: the offset", std::nullopt, {-400, -100}},
      {"room on both sides: the offset", kelmora::TouchPoint{300, 100}, {-400, -100}},
      {"near the right edge: to the left", kelmora::TouchPoint{sw - 200, 100}, {-568, -100}},
      {"near the far edge: pulled back in", kelmora::TouchPoint{300, sh - 40}, {-400, (sh - 40 + 158.5 - sh + 50) / 0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto at = UIHelper::cardPosition({-400, -100}, c.at);
    EXPECT_DOUBLE_EQ(at[0], c.position[0]);
    EXPECT_DOUBLE_EQ(at[1], c.position[1]);
  }
}

TEST_F(UIHelperTest, TheSwitchFlipsOncePerTapAndReportsTheNewStateTwice) {
  auto holder = NUI::create(Value::record({{"size", NUI::ScreenSize()}}));
  std::vector<std::string> heard;
  // The first callback reports the new state as soon as the flip starts, the second when its
  // animation has ended.
  auto knob = helper().createSwitch(
      holder, false, {0, 0}, [&heard](bool on) { heard.push_back(on ? "pressed on" : "pressed off"); },
      [&heard](bool on) { heard.push_back(on ? "finished on" : "finished off"); });
  holder->show(layer());
  // The holder is put on the layer by hand, so it has to be registered for touches by hand too;
  // otherwise the taps would not reach the switch.
  kelmora::TouchInputService::instance().addTouchReceiver(holder);
  step(2);
  auto toggle = holder->find(Value("switch")).first;
  ASSERT_TRUE(toggle);
  // A finger on the part of the switch that the knob leaves free.
  auto tapFree = [&] {
    const auto at = toggle->getProp()->worldLoc();
    // The knob hangs under one of two placeholders, and its parent is what tells the side. The tap
    // goes 35 pixels to the other side of the switch's middle, so the same helper works in both
    // states.
    const bool knobRight = knob->getParent()->getId().asString("") == "rightPlaceholder";
    tapAt(at.x + (knobRight ? -35 : 35), at.y);
  };
  EXPECT_EQ(knob->getId().asString(""), "switchButton");
  EXPECT_EQ(knob->getParent()->getId().asString(""), "leftPlaceholder") << "off starts on the left";
  EXPECT_EQ(skeletonOf(toggle)->getCurrentAnimation(1), "appear");
  EXPECT_EQ(skeletonOf(knob)->getCurrentAnimation(2), "idle");

  tapFree();
  EXPECT_EQ(heard, (std::vector<std::string>{"pressed on"})) << "the new state at once";
  EXPECT_EQ(knob->getParent()->getId().asString(""), "rightPlaceholder");
  // While the flip runs, "switching" is set and "enabled" still holds the old state, although the
  // callback has already reported the new one. Code that reads the field during the animation sees
  // the state before the tap.
  EXPECT_TRUE(toggle->fields()["switching"].truthy());
  EXPECT_FALSE(toggle->fields()["enabled"].truthy()) << "until the animation ends";
  EXPECT_EQ(skeletonOf(toggle)->getCurrentAnimation(1), "switched_on");
  tapFree();
  EXPECT_EQ(heard.size(), 1u) << "a second tap during the flip is ignored";

  // Ends the animation on the spot, which triggers the second half of the flip without stepping
  // through its frames.
  skeletonOf(toggle)->finishAnimation(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"pressed on", "finished on"}));
  EXPECT_TRUE(toggle->fields()["enabled"].truthy());
  EXPECT_FALSE(toggle->fields()["switching"].truthy());

  tapFree();
  EXPECT_EQ(skeletonOf(toggle)->getCurrentAnimation(1), "switched_off");
  skeletonOf(toggle)->finishAnimation(1);
  EXPECT_EQ(heard.back(), "finished off");
  EXPECT_EQ(knob->getParent()->getId().asString(""), "leftPlaceholder");
}

TEST_F(UIHelperTest, DraggingTheKnobAcrossSwitchesIt) {
  auto holder = NUI::create(Value::record({{"size", NUI::ScreenSize()}}));
  std::vector<bool> pressed, finished;
  // The last argument replaces the default id "switch", and the switch is then found under it.
  auto knob = helper().createSwitch(
      holder, false, {0, 0}, [&pressed](bool on) { pressed.push_back(on); }, [&finished](bool on) { finished.push_back(on); },
      "music");
  holder->show(layer());
  kelmora::TouchInputService::instance().addTouchReceiver(holder);
  step(2);
  auto toggle = holder->find(Value("music")).first;
  ASSERT_TRUE(toggle);
  auto right = toggle->find(Value("rightPlaceholder")).first;
  const auto from = knob->getProp()->worldLoc();
  const auto to = right->getProp()->worldLoc();
  auto& touches = kelmora::TouchInputService::instance();
  // Turns world coordinates, centred with y upwards, into touch coordinates counted from the top
  // left.
  auto screen = [](kelmora::platform::gfx::Vec2 p) { return kelmora::TouchPoint{p.x + W / 2.0, H / 2.0 - p.y}; };
  touches.onTouch(kelmora::Touch::TYPE::Down, Value(3), screen(from));
  // The finger travels in ten equal parts with a frame after each, halfway at i = 5, so the switch
  // sees a drag and not a jump. The height stays that of the knob throughout.
  for (int i = 1; i <= 10; ++i) {
    touches.onTouch(kelmora::Touch::TYPE::Move, Value(3),
                    screen({from.x + (to.x - from.x) * i / 10.0, from.y}));
    step(1);
  }
  EXPECT_TRUE(toggle->fields()["switching"].truthy()) << "picked up";
  touches.onTouch(kelmora::Touch::TYPE::Up, Value(3), screen(to));
  step(2);
  EXPECT_EQ(knob->getParent(), right);
  // Unlike a tap, which leaves "enabled" alone until the animation ends, the drop sets it at once.
  // The animation still plays and the second callback still waits for its end.
  EXPECT_TRUE(toggle->fields()["enabled"].truthy()) << "a slide sets the state at once";
  EXPECT_FALSE(toggle->fields()["moved"].truthy()) << "cleared after every drop";
  EXPECT_EQ(pressed, (std::vector<bool>{true}));
  EXPECT_EQ(skeletonOf(toggle)->getCurrentAnimation(1), "switched_on");
  skeletonOf(toggle)->finishAnimation(1);
  EXPECT_EQ(finished, (std::vector<bool>{true}));
  EXPECT_FALSE(toggle->fields()["switching"].truthy());
}

TEST_F(UIHelperTest, StatisticRowsAlternateTheirSkinsAndAreRecordedByKey) {
  auto list = NUI::create(Value::record({{"type", "List"}, {"flow", NUI::Flow::Down}}));
  Value stats = Value::table();
  const char* keys[] = {"health", "damage", "speed"};
  // Each call appends a row to the list and stores it in stats under its key. The skin depends on
  // the row's place: the first and third get "odd", the second "even_left".
  for (const char* key : keys) helper().addStat(key, Value(std::string("Ship ") + key), list, stats);
  ASSERT_EQ(list->getChildren().size(), 3u);
  struct Case {
    const char* key;
    const char* skin;
  };
  for (const Case& c : {Case{"health", "odd"}, Case{"damage", "even_left"}, Case{"speed", "odd"}}) {
    auto row = stats[c.key].as<kelmora::nui::Panel>();
    ASSERT_TRUE(row) << c.key;
    EXPECT_EQ(row->getId().asString(""), "stat_item");
    EXPECT_EQ(skeletonOf(row)->getSkin(), c.skin) << c.key;
    EXPECT_EQ(text(skeletonOf(row), "POPUP_SHIP_STAT"), std::string("Ship ") + c.key);
  }
}

TEST_F(UIHelperTest, EveryShownUnderlayerKeepsTheWorldBlurred) {
  auto& blur = kelmora::BlurShader::instance();
  // The shader is a single shared object, so the test measures from the count it finds instead of
  // assuming 0.
  const int before = blur.getBlurCount();
  auto a = NUI::create(UIHelper::underlayer());
  auto b = NUI::create(UIHelper::underlayer());
  EXPECT_EQ(a->getId().asString(""), "underlayer");
  a->show(layer());
  b->show(layer());
  EXPECT_EQ(blur.getBlurCount(), before + 2);
  // The blur is counted, not switched: hiding one underlayer takes back only its own share.
  a->hide();
  EXPECT_EQ(blur.getBlurCount(), before + 1) << "still blurred while one shows";
  b->hide();
  EXPECT_EQ(blur.getBlurCount(), before);
}

TEST_F(UIHelperTest, TheTextHelpersWriteNumbersInABaseAndColoursAsTags) {
  struct Case {
    double n;
    std::optional<int> base;
    const char* text;
  };
  // Fractions are rounded down, not towards zero: 7.9 gives "7" but -2.5 gives "-3". The sign is
  // written in front of the digits of the absolute value, so -10 in base 2 is "-1010". Without a
  // base the number is written as it is.
  const Case cases[] = {{255, 16, "FF"}, {5, 16, "5"},     {-10, 2, "-1010"}, {35, 36, "Z"},
                        {7.9, 10, "7"},  {42, std::nullopt, "42"}, {0, 16, "0"}, {-2.5, 10, "-3"}};
  for (const Case& c : cases) EXPECT_EQ(UIHelper::basen(c.n, c.base), c.text) << c.n;
  // Each byte is written in base 16 and joined: 149 is 95, 66 is 42 and 25 is 19.
  EXPECT_EQ(UIHelper::byteColorToHexTag(Value::list({149, 66, 25})), "<c:954219>");
  EXPECT_EQ(UIHelper::byteColorToHexTag(Value::list({5, 0, 255})), "<c:50FF>") << "no leading zeros";
}

}  // namespace
}  // namespace korvane::test
