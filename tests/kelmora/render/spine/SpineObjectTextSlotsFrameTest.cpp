// Text slots on a headless screen: the text and its shadow are drawn in the slot's place and draw
// order, and follow the slot's bone and colour.
#include <gtest/gtest.h>

#include <cstdlib>

#include "SpineObjectTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/system/SourceBundle.h"
#include "kelmora/render/spine/SpineObject.h"
#include "platform/core/Engine.h"
#include "platform/gfx/GfxTestSupport.h"

using namespace kelmora;

namespace {

class SpineTextFrame : public platform::gfx::test::RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    auto source = spinetest::useTestSkeletons(true);
    source->colors["cover.png"] = {0, 1, 0, 1};
    test::useSourceBundle();
    Value fonts = Value::table();
    fonts.set("default", "fonts/DejaVuSans.ttf");
    config().set("fonts", fonts);
  }
  kelmora::spine::SpineObjectPtr make() {
    const char* block = "\xe2\x96\x88\xe2\x96\x88";  // two full blocks
    Value tags = Value::record({{"T", block}, {"FADED", block}});
    return kelmora::spine::SpineObject::create(
        layer, Value::record({{"spine", Value::record({{"file", "spine/texts.json"}, {"tags", tags}})}}));
  }
  static constexpr const char* kT = "_text_T[fs_16][s_0_3_3_ff0000ff]";
};

// texts.json: a blue back, the text slot T (white blocks, red shadow 3 right and 3 down) on the
// bone "label" at y = 10, then a green strip "cover" over x = -2..2, drawn after the text.
TEST_F(SpineTextFrame, TextAndShadowAreDrawnInTheSlotsPlaceAndDrawOrder) {
  auto o = make();
  auto img = frame();
  EXPECT_COLOR_NEAR(at(img, -6, 9), 1, 1, 1, 1, 0.02);
  EXPECT_COLOR_NEAR(at(img, 6, 9), 1, 1, 1, 1, 0.02);
  EXPECT_COLOR_NEAR(at(img, 0, 9), 0, 1, 0, 1, 0.02);    // the later slot covers the text
  EXPECT_COLOR_NEAR(at(img, -20, 9), 0, 0, 1, 1, 0.02);  // the earlier slot lies under it
  EXPECT_COLOR_NEAR(at(img, 13, 6), 1, 0, 0, 1, 0.02);   // shadow to the right...
  EXPECT_COLOR_NEAR(at(img, -5, -2), 1, 0, 0, 1, 0.02);  // ...and below
  // With a base priority the slots keep their order.
  o->setPriority(10);
  img = frame();
  EXPECT_COLOR_NEAR(at(img, -6, 9), 1, 1, 1, 1, 0.02);
  EXPECT_COLOR_NEAR(at(img, 0, 9), 0, 1, 0, 1, 0.02);
  // Text reads upright: an upper half block lights the upper half of the line.
  o->setString("T", "\xe2\x96\x80\xe2\x96\x80");
  img = frame();
  EXPECT_COLOR_NEAR(at(img, -6, 14), 1, 1, 1, 1, 0.02);
  EXPECT_COLOR_NEAR(at(img, -6, 4), 0, 0, 1, 1, 0.02);
  o->setString("T", "\xe2\x96\x88\xe2\x96\x88");

  // The bone moves the text and its shadow: the label halfway down, at y = 0.
  o->setAnimation("move");
  o->setStartTime(1, 1);
  o->forceUpdate();
  img = frame();
  EXPECT_COLOR_NEAR(at(img, -6, 9), 0, 0, 1, 1, 0.02);
  EXPECT_COLOR_NEAR(at(img, -6, -1), 1, 1, 1, 1, 0.02);
  EXPECT_COLOR_NEAR(at(img, 13, -4), 1, 0, 0, 1, 0.02);
}

TEST_F(SpineTextFrame, TextAndShadowFadeWithTheSlot) {
  auto o = make();
  auto shadow = o->getTextbox("T")->getShadow();
  auto faded = o->getTextbox("FADED")->getShadow();
  ASSERT_TRUE(shadow && faded);
  EXPECT_NEAR(shadow->worldColor().a, 1, 1e-6);
  EXPECT_NEAR(faded->worldColor().a, 128.0 / 255, 1e-3);
  o->setAnimation("fade", false);  // the text slot's alpha from 1 to 0 in 2 s
  o->setStartTime(1, 1);
  o->forceUpdate();
  // The shadow with the attachment's alpha takes the slot's; the other one keeps its own.
  EXPECT_NEAR(shadow->worldColor().a, 0.5, 0.01);
  EXPECT_NEAR(faded->worldColor().a, 128.0 / 255, 1e-3);
  auto img = frame();
  EXPECT_COLOR_NEAR(at(img, -6, 16), 0.5, 0.5, 1, 1, 0.04);  // half-white text over the blue back
  EXPECT_COLOR_NEAR(at(img, 13, 6), 0.5, 0, 0.5, 1, 0.04);  // half-red shadow
  EXPECT_COLOR_NEAR(at(img, 0, 9), 0, 1, 0, 1, 0.02);
  // Fully transparent: the slot's drawing is hidden, and the text with it.
  o->setStartTime(1, 2.5);
  o->forceUpdate();
  img = frame();
  EXPECT_COLOR_NEAR(at(img, -6, 16), 0, 0, 1, 1, 0.02);
  EXPECT_COLOR_NEAR(at(img, 13, 6), 0, 0, 1, 1, 0.02);
}

TEST_F(SpineTextFrame, TheScissorRectangleClipsTheText) {
  auto o = make();
  o->setScissorRect(std::make_shared<platform::gfx::ScissorRect>(-32, -32, 0, 32));
  auto img = frame();
  EXPECT_COLOR_NEAR(at(img, -6, 9), 1, 1, 1, 1, 0.02);
  EXPECT_COLOR_NEAR(at(img, 6, 9), 0, 0, 0, 1, 0.02);
  EXPECT_COLOR_NEAR(at(img, 13, 6), 0, 0, 0, 1, 0.02);
  EXPECT_COLOR_NEAR(at(img, -5, -2), 1, 0, 0, 1, 0.02);
}

TEST_F(SpineTextFrame, RevealingShowsTheWholeTextAndItsShadowAtOnce) {
  auto o = make();
  auto box = o->getTextbox("T");
  auto shadow = box->getShadow();
  ASSERT_TRUE(shadow);
  o->setString("T", "abcdefgh");
  ASSERT_TRUE(o->spool("T", 4));  // two seconds for the eight letters
  Engine::get().stepFrames(30, 1.0 / 60);
  EXPECT_GT(box->getReveal(), 0);
  EXPECT_LT(box->getReveal(), 8);
  EXPECT_EQ(shadow->getReveal(), box->getReveal()) << "the shadow spools along";
  o->revealTextBox("T");
  EXPECT_EQ(box->getReveal(), -1);
  EXPECT_EQ(shadow->getReveal(), -1) << "a shadow still spelling out the text would trail the text";
  Engine::get().stepFrames(30, 1.0 / 60);
  EXPECT_EQ(box->getReveal(), -1);
  EXPECT_EQ(shadow->getReveal(), -1) << "the shadow's own spool ended too";
  EXPECT_TRUE(o->isTextRevealed("T"));
}

}  // namespace
