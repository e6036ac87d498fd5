// Playing frame animations on props: direction picks, timing and callbacks, offsets and mirroring,
// the part props and their shaders.
#include "kelmora/render/animation/AnimationController.h"

#include <gtest/gtest.h>

#include "kelmora/render/animation/AnimationTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/render/shaders/Shaders.h"
#include "platform/core/Random.h"
#include "support/LogCapture.h"

namespace kelmora {
namespace {

// Drives animation controllers by hand and checks which frame, deck, time and owner call come out.
// A test builds a main prop, creates a controller on it, picks an animation by name or by angle
// and then passes seconds to update, so the results depend on those steps and not on a clock. The
// frames belong to animation data that controllers of the same file share, while the time, the
// part props and the part decks belong to one controller. That is why frames are compared by
// pointer and part decks by their textures. Owner records the picks it is told of, in order.
struct Owner : Object, AnimationOwner {
  void _onSetAnimation(const std::string& animation, double direction) override {
    calls.emplace_back(animation, direction);
  }
  std::vector<std::pair<std::string, double>> calls;
};

class AnimationControllerTest : public ::testing::Test {
 protected:
  // Stores the new main prop in the fixture's field, so after a second call the field refers to
  // the newest controller's prop and no longer to the first one's. Tests that need several props
  // at once build them directly instead.
  AnimationControllerPtr make(const std::string& file, Value parts = {}, Value colors = {}, Value shaders = {}) {
    prop = test::mainProp(layer);
    return AnimationController::create(test::animationCfg(file), prop, parts, colors, shaders);
  }
  // The frame (1-based) that the part shows of the current animation, 0 for none.
  static int shownFrame(const AnimationController& c, const std::string& part = "1") {
    auto shown = c.getShownFrame(part);
    if (!shown || !c.getCurrentAnimation()) return 0;
    // Compares by identity: the shown frame has to be one of the decks the current animation holds
    // for this part, not just a deck with the same texture.
    const auto& decks = c.getCurrentAnimation()->parts.at(part);
    for (std::size_t i = 0; i < decks.size(); ++i) {
      if (decks[i] == shown) return static_cast<int>(i) + 1;
    }
    // A frame is shown but it is not from the current animation. The value differs from 0 and from
    // any frame number, so a leftover frame fails the comparison instead of passing as a real one.
    return -1;
  }
  // Declared before the layer and the prop, so the files are set up first and taken down last.
  test::AnimationBundle files;
  platform::gfx::LayerPtr layer = std::make_shared<platform::gfx::Layer>();
  platform::gfx::PropPtr prop;
};

TEST_F(AnimationControllerTest, PicksTheClosestDirectionTheShortWayRound) {
  struct Case {
    const char* animation;
    double angle;
    double direction;
  };
  // Angles are brought into 0 to 360 before the distances are taken: 1e9 leaves 280, which is 10
  // from 270 and 35 from 315. Distances wrap, so 350 is 10 from 0. For "turn", 215 is 125 from
  // both 90 and 340 and the smaller wins, while 216 is 126 from 90 and 124 from 340.
  const Case cases[] = {
      {"walk", -30, 315}, {"walk", 350, 0}, {"walk", 370, 0},    {"walk", 22, 0},  // a tie keeps the smaller
      {"walk", 22.5, 0}, {"walk", 23, 45},   {"walk", 180, 180}, {"walk", -720, 0}, {"walk", 1e9, 270},
      {"turn", 10, 340},
      {"turn", 215, 90},  {"turn", 216, 340},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.animation) + " at " + std::to_string(c.angle));
    // A new controller for each case, because a pick depends on the angle and animation left by
    // the one before.
    auto controller = make("directions.json");
    controller->setToClosestDirection(c.animation, c.angle);
    auto expected = AnimationService::instance().getAnimation("directions.json", c.animation, c.direction);
    ASSERT_TRUE(expected);
    EXPECT_EQ(controller->getCurrentAnimation(), expected);
  }
}

TEST_F(AnimationControllerTest, TheOwnerHearsOfEveryPickButARepeatCostsNothing) {
  auto controller = make("directions.json");
  auto owner = std::make_shared<Owner>();
  controller->setObject(owner);
  controller->setToClosestDirection("walk", 80);
  // Moves the time off 0, so that a restart by one of the next picks would show.
  controller->update(0.3);
  controller->setToClosestDirection("walk", 80);  // same angle and name: nothing at all
  EXPECT_DOUBLE_EQ(controller->getTime(), 0.3);
  // 80 and 100 both round to 90. The angle differs, so the pick is made and reported, but the
  // animation found is the current one and keeps its time.
  controller->setToClosestDirection("walk", 100);  // same direction: no restart, owner told again
  EXPECT_DOUBLE_EQ(controller->getTime(), 0.3);
  controller->setToClosestDirection("walk", -260);  // 100 after adding 360: the previous angle
  EXPECT_EQ(owner->calls.size(), 2u);
  controller->setToClosestDirection("walk", 460);  // compared before reduction: a new pick
  // Direction 180 is another animation than 90, so this pick does restart the time.
  controller->setToClosestDirection("walk", 200);
  EXPECT_DOUBLE_EQ(controller->getTime(), 0);
  using Call = std::pair<std::string, double>;
  // The four entries come from the angles 80, 100, 460 and 200; the repeated 80 and the -260 left
  // none.
  EXPECT_EQ(owner->calls, (std::vector<Call>{{"walk", 90}, {"walk", 90}, {"walk", 90}, {"walk", 180}}));

  // An unknown name picks nothing and tells nobody; the owner may be gone.
  controller->setToClosestDirection("fly", 10);
  EXPECT_EQ(owner->calls.size(), 4u);
  // Drops the test's own reference to the owner. The next pick has to work without it.
  owner.reset();
  controller->setToClosestDirection("walk", 0);
  EXPECT_EQ(controller->getCurrentAnimation(), AnimationService::instance().getAnimation("directions.json", "walk", 0));
}

TEST_F(AnimationControllerTest, SetPlaysFromTheStartUnlessAlreadyPlaying) {
  auto controller = make("playback.json");
  EXPECT_EQ(controller->getCurrentAnimation(), nullptr);
  controller->set("run");  // direction 0 when not given
  ASSERT_TRUE(controller->getCurrentAnimation());
  EXPECT_EQ(shownFrame(*controller), 1);
  EXPECT_EQ(prop->fields()["size"][1].asNumber(), 20);
  EXPECT_EQ(controller->getPartProp("1")->getDeck(), controller->getPartDeck("1"));
  // 0.6 / 0.25 is 2.4, so two whole frames have passed and the third shows.
  controller->update(0.6);
  EXPECT_EQ(shownFrame(*controller), 3);
  // Naming the direction that was the default before still counts as the same animation, so the
  // time stays at 0.6. Starting over takes reset.
  controller->set("run", 0);
  EXPECT_DOUBLE_EQ(controller->getTime(), 0.6);
  controller->reset();
  EXPECT_EQ(shownFrame(*controller), 1);
  EXPECT_DOUBLE_EQ(controller->getTime(), 0);

  // A direction the animation lacks leaves nothing current; the part keeps its last frame.
  controller->update(0.3);
  auto second = DeckService::instance().getTextureData("anim/1_2.png").texture;
  EXPECT_EQ(controller->getPartDeck("1")->texture(), second);
  controller->set("run", 90);
  EXPECT_EQ(controller->getCurrentAnimation(), nullptr);
  // The name outlives the failed pick of direction 90, whereas stop clears it further down.
  EXPECT_EQ(controller->getLastAnimation(), "run");
  controller->update(1);
  EXPECT_EQ(controller->getPartDeck("1")->texture(), second);
  // The prop keeps its deck here. Only a stop takes it away, which is how a prop that holds its
  // last picture differs from one that shows nothing.
  EXPECT_EQ(controller->getPartProp("1")->getDeck(), controller->getPartDeck("1"));

  // An unknown name or an animation that cannot run logs and plays nothing.
  test::LogCapture logs;
  controller->set("fly");
  EXPECT_TRUE(logs.contains("No frame animation named fly", LogLevel::Warn));
  controller->set("still");
  EXPECT_TRUE(logs.contains("Frame animation without frames or frame length: still", LogLevel::Warn));
  EXPECT_EQ(controller->getCurrentAnimation(), nullptr);

  controller->set("run");
  controller->stop();
  EXPECT_EQ(controller->getCurrentAnimation(), nullptr);
  EXPECT_EQ(controller->getLastAnimation(), "");
  EXPECT_EQ(controller->getPartProp("1")->getDeck(), nullptr);
  controller->update(1);  // nothing current: nothing happens
  EXPECT_DOUBLE_EQ(controller->getTime(), 0);
}

TEST_F(AnimationControllerTest, FinishCallbacksFireOncePerRun) {
  auto controller = make("playback.json");
  int fired = 0;
  controller->setOnFinishCallback([&](AnimationController&) { ++fired; });
  controller->set("run");  // 4 frames of 0.25 s
  // Three of the four frames have passed, so the last one shows but the run is not over; the
  // callback waits until the time reaches the full length of 1.
  controller->update(0.75);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(shownFrame(*controller), 4);
  controller->update(0.25);
  EXPECT_EQ(fired, 1);
  EXPECT_NEAR(controller->getTime(), 0, 1e-12);
  EXPECT_EQ(shownFrame(*controller), 1);

  // A long update fires once and winds back one length only, so the next one fires again.
  controller->update(2.5);
  EXPECT_EQ(fired, 2);
  EXPECT_NEAR(controller->getTime(), 1.5, 1e-12);
  controller->update(0);
  EXPECT_EQ(fired, 3);
  EXPECT_NEAR(controller->getTime(), 0.5, 1e-12);

  // Cleared on callback: fires the next time only.
  controller->setOnFinishCallback([&](AnimationController&) { fired += 10; }, true);
  // 0.5 + 0.5 reaches the end: the callback adds 10 to the 3 and is cleared, and the time goes
  // back to 0. The update by 1 then finds no callback, so nothing winds the time back and it stays
  // at 1, where the frame index wraps to 1.
  controller->update(0.5);
  controller->update(1);
  EXPECT_EQ(fired, 13);
  // Without a callback the time just runs on and the frames loop.
  EXPECT_NEAR(controller->getTime(), 1, 1e-12);
  EXPECT_EQ(shownFrame(*controller), 1);
}

TEST_F(AnimationControllerTest, ACallbackThatStopsOrSwitchesEndsTheUpdate) {
  auto controller = make("playback.json");
  controller->setOnFinishCallback([](AnimationController& c) { c.stop(); });
  controller->set("run");
  // After the callback has stopped the controller, the rest of the update must not go on with the
  // old animation or put a deck back on the prop.
  controller->update(1);
  EXPECT_EQ(controller->getCurrentAnimation(), nullptr);
  EXPECT_EQ(controller->getPartProp("1")->getDeck(), nullptr);

  // Switching: the new animation's time is left at minus its length; its first frame shows,
  // and a callback that stays set fires next after two of its runs.
  int fired = 0;
  controller->setOnFinishCallback([&](AnimationController& c) {
    ++fired;
    c.set("hop");  // 2 frames of 0.5 s
  });
  controller->set("run");
  controller->update(1);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(controller->getCurrentAnimation(), AnimationService::instance().getAnimation("playback.json", "hop", 0));
  // set puts the time to 0 and the winding back after the callback takes off the length of hop, 2
  // × 0.5 = 1. Frame picking therefore has to cope with a negative time; -1 is a whole run before
  // the start and gives frame 1.
  EXPECT_DOUBLE_EQ(controller->getTime(), -1);
  EXPECT_EQ(shownFrame(*controller), 1);
  // -1 + 1.5 is 0.5, still short of the length. The next 0.5 reaches 1 and fires; the callback's
  // set then names the animation already playing.
  controller->update(1.5);
  EXPECT_EQ(fired, 1);
  controller->update(0.5);
  EXPECT_EQ(fired, 2);

  // A callback may destroy the controller it is called with.
  AnimationControllerPtr held = make("playback.json");
  std::weak_ptr<AnimationController> weak = held;
  held->setOnFinishCallback([&](AnimationController& c) {
    c.destroy();
    held.reset();
  });
  held->set("run");
  // The locked pointer is a temporary that keeps the controller alive until this statement ends,
  // although the callback drops the held one in the middle of update. Expiry afterwards shows that
  // no other owning pointer was left.
  weak.lock()->update(1);
  EXPECT_TRUE(weak.expired());
}

TEST_F(AnimationControllerTest, PlayOnceStopsAtTheEndUnlessACallbackWindsBack) {
  auto once = make("playback.json");
  once->setPlayOnce(true);
  once->set("run");
  once->update(0.75);
  EXPECT_TRUE(once->getCurrentAnimation());
  once->update(0.25);
  EXPECT_EQ(once->getCurrentAnimation(), nullptr);
  EXPECT_EQ(once->getPartProp("1")->getDeck(), nullptr);

  auto both = make("playback.json");
  int fired = 0;
  both->setPlayOnce(true);
  both->setOnFinishCallback([&](AnimationController&) { ++fired; });
  both->set("run");
  // The callback runs first and the time goes from 1 back to 0. Play-once then sees a time before
  // the end, so the animation goes on.
  both->update(1);
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(both->getCurrentAnimation());
}

TEST_F(AnimationControllerTest, RandomizeJumpsToTheStartOfAFrame) {
  auto controller = make("playback.json");
  controller->randomize();  // nothing current: nothing happens
  EXPECT_DOUBLE_EQ(controller->getTime(), 0);
  controller->set("run");
  // A fixed seed makes the twenty jumps the same in each run of the test.
  Random::seed(7);
  for (int i = 0; i < 20; ++i) {
    controller->randomize();
    // The time divided by the frame length gives the number of whole frames jumped, 1 to 4 here.
    double r = controller->getTime() / 0.25;
    EXPECT_DOUBLE_EQ(r, std::round(r));
    EXPECT_GE(r, 1);
    EXPECT_LE(r, 4);
    // r frames have passed, so frame r + 1 shows: r = 1 gives frame 2, and r = 4 puts the time at
    // the full length, which wraps to frame 1.
    EXPECT_EQ(shownFrame(*controller), static_cast<int>(r) % 4 + 1);
  }
  // One frame: r is always the frame count, so the time reaches the length and a set callback
  // fires at once.
  int fired = 0;
  controller->setOnFinishCallback([&](AnimationController&) { ++fired; });
  // The new animation starts at time 0, so whatever time the last jump left on "run" cannot cause
  // the call counted below.
  controller->set("flash");
  controller->randomize();
  EXPECT_EQ(fired, 1);
  EXPECT_NEAR(controller->getTime(), 0, 1e-12);
}

TEST_F(AnimationControllerTest, OffsetsMirroringAndTheExtraOffset) {
  struct Case {
    const char* animation;
    double x, y;
    bool flipped;  // the frame's corners swapped
  };
  const Case cases[] = {
      {"plain", 13, 7, false},         // prop offset (3, 2) + the animation's (10, 5)
      {"mirror", -13, 7, true},        // mirrored: x negated
      {"mirror_back", 13, 7, true},    // mirrored and flipOffsetX: negated twice
      {"extra", 101, 51, false},       // the prop's extra offset (100, 50) + (1, 1)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.animation);
    // The prop is built anew for each case, since set writes its location and a shared one would
    // carry over the previous case's result.
    auto p = test::mainProp(layer, 20, 10, Value::list({3, 2}), Value::list({100, 50}));
    auto controller = AnimationController::create(test::animationCfg("playback.json"), p);
    controller->set(c.animation);
    EXPECT_DOUBLE_EQ(p->getLoc().x, c.x);
    EXPECT_DOUBLE_EQ(p->getLoc().y, c.y);
    auto deck = controller->getPartDeck("1");
    // The first UV value is the left edge: 0 upright and 1 when the corners are swapped.
    EXPECT_EQ(deck->getUVRect()[0], c.flipped ? 1 : 0);
    // Half of the prop's 20 × 10 size on either side of the centre. Mirroring and offsets leave
    // the rectangle alone; the offset goes into the prop's location.
    EXPECT_EQ(deck->rect().xMin, -10);
    EXPECT_EQ(deck->rect().yMax, 5);
  }
  // Without an extra offset on the prop, the extra-offset animation uses the plain one.
  auto p = test::mainProp(layer, 20, 10, Value::list({3, 2}));
  auto controller = AnimationController::create(test::animationCfg("playback.json"), p);
  controller->set("extra");
  // The prop's plain 3 plus the animation's own 1.
  EXPECT_DOUBLE_EQ(p->getLoc().x, 4);
}

TEST_F(AnimationControllerTest, ControllersOfDifferentSizesShareTheFrames) {
  auto small = AnimationController::create(test::animationCfg("playback.json"), test::mainProp(layer, 10, 10));
  auto big = AnimationController::create(test::animationCfg("playback.json"), test::mainProp(layer, 40, 30));
  small->set("run");
  big->set("run");
  // Both controllers show the very same frame object. The size therefore has to live in the part
  // deck of each controller, or the one set last would resize the other.
  EXPECT_EQ(small->getShownFrame("1"), big->getShownFrame("1"));
  EXPECT_DOUBLE_EQ(small->getPartDeck("1")->rect().width(), 10);
  EXPECT_DOUBLE_EQ(big->getPartDeck("1")->rect().width(), 40);
  EXPECT_DOUBLE_EQ(big->getPartDeck("1")->rect().height(), 30);
}

TEST_F(AnimationControllerTest, PartPropsHangFromTheMainPropInItsLayer) {
  Value parts = Value::list({"body", "look"});
  Value colors = Value::list({Value::list({1, 0, 0, 0.5}), "00ff00"});
  auto controller = make("playback.json", parts, colors);
  // Set after the controller was built, so the parts do not follow it: they keep the priorities 1
  // and 2 they were given at creation.
  prop->setPriority(10);
  ASSERT_EQ(controller->getParts(), (std::vector<std::string>{"body", "look"}));
  auto body = controller->getPartProp("body");
  auto look = controller->getPartProp("look");
  EXPECT_EQ(body->getParent(), prop);
  // The chain runs from the part through the main prop to the transform prop, so what is set on
  // the main prop reaches the parts.
  EXPECT_EQ(prop->getParent(), controller->getTransformProp());
  EXPECT_EQ(controller->getMainProp(), prop);
  EXPECT_TRUE(layer->hasProp(body));
  EXPECT_TRUE(layer->hasProp(look));
  EXPECT_EQ(body->getPriority(), 1);  // the main prop's priority when built, plus the position
  EXPECT_EQ(look->getPriority(), 2);
  EXPECT_EQ(look->fields()["_animationDepth"].asInt(), 2);
  EXPECT_EQ(body->getColor(), (platform::gfx::Color{1, 0, 0, 0.5}));
  EXPECT_EQ(look->getColor(), (platform::gfx::Color{0, 1, 0, 1}));

  controller->set("hop");
  EXPECT_EQ(controller->getPartDeck("body")->texture(), DeckService::instance().getTextureData("anim/body_1.png").texture);
  EXPECT_EQ(controller->getPartDeck("look")->texture(), DeckService::instance().getTextureData("anim/look_1.png").texture);

  // Applies to the parts, as 20 plus the position of each. The main prop keeps the 10 it was given
  // directly.
  controller->setPriority(20);
  EXPECT_EQ(body->getPriority(), 21);
  EXPECT_EQ(look->getPriority(), 22);
  EXPECT_EQ(prop->getPriority(), 10);

  controller->setColor(Value::list({0.5, 0.5, 0.5, 1}));
  EXPECT_EQ(prop->getColor(), (platform::gfx::Color{0.5, 0.5, 0.5, 1}));
  // The part keeps its own colour and is multiplied by its parent's: red 1 × 0.5 and alpha 0.5 ×
  // 1.
  EXPECT_FLOAT_EQ(body->worldColor().r, 0.5f);
  EXPECT_FLOAT_EQ(body->worldColor().a, 0.5f);

  controller->setVisible(false);
  EXPECT_FALSE(prop->getVisible());
  EXPECT_FALSE(look->getVisible());
  controller->setVisible(true);
  EXPECT_TRUE(body->getVisible());

  controller->destroy();
  EXPECT_FALSE(layer->hasProp(body));
  EXPECT_FALSE(layer->hasProp(prop));
  EXPECT_EQ(controller->getTransformProp(), nullptr);
  EXPECT_EQ(controller->getPartProp("body"), nullptr);
  // After destroy, further calls have to do nothing, a second destroy included.
  controller->update(1);
  controller->set("run");
  controller->destroy();
  EXPECT_EQ(controller->getCurrentAnimation(), nullptr);
}

TEST_F(AnimationControllerTest, NoPartsMeansPartOneAndNoLayerIsLogged) {
  auto controller = make("playback.json");
  EXPECT_EQ(controller->getParts(), (std::vector<std::string>{"1"}));
  EXPECT_EQ(controller->getPartProp("1")->getColor(), AnimationController::FALLBACK_COLORS);

  test::LogCapture logs;
  // The missing layer only costs a warning; the controller is still built and can play.
  auto loose = AnimationController::create(test::animationCfg("playback.json"), test::mainProp(nullptr));
  EXPECT_TRUE(logs.contains("Frame animation prop without a layer: playback.json", LogLevel::Warn));
  loose->set("run");
  EXPECT_TRUE(loose->getCurrentAnimation());

  // A file that cannot be read gives a controller that plays nothing.
  auto broken = make("broken.json");
  broken->setToClosestDirection("walk", 0);
  broken->set("walk");
  broken->update(1);
  EXPECT_EQ(broken->getCurrentAnimation(), nullptr);
}

TEST_F(AnimationControllerTest, PartShaders) {
  files.bundle.flat("maps/light_3.png", 4, 4, {255, 0, 255, 255});
  Value types = Value::record({{"lightness", Value::record({{"path", "maps/"}, {"filename", "light_${value}.png"}})}});
  // The map settings have to be in place before the controller is created, because the part
  // shaders are set up there.
  config().set("misc", Value::record({{"customizations", Value::record({{"types", types}})}}));

  Value parts = Value::list({"body", "look", "1"});
  // For the map shaders the fifth number is no colour channel: it fills ${value} in the file name,
  // so 3 gives maps/light_3.png. The first four remain the part's colour.
  Value colors = Value::list({Value::list({90, 50, -50, 1}), Value::list({1, 1, 1, 1, 3}), Value::list({1, 1, 1, 1, 3})});
  Value shaders = Value::list({"HSV", "Lightness", "saturation"});
  test::LogCapture logs;
  auto controller = make("playback.json", parts, colors, shaders);

  auto body = controller->getPartProp("body");
  EXPECT_EQ(body->getShader(), HSVShader::instance().getShader());
  // The HSV part takes its numbers in through the prop's colour, so the expected channels are the
  // converted values and not 90, 50 and -50.
  auto hsv = HSVShader::convertColor(90, 50, -50, 1);
  EXPECT_FLOAT_EQ(body->getColor().r, static_cast<float>(hsv[0]));
  EXPECT_FLOAT_EQ(body->getColor().b, static_cast<float>(hsv[2]));

  auto look = controller->getPartProp("look");
  EXPECT_EQ(look->getShader(), LightnessShader::instance().getShader());
  EXPECT_EQ(look->getColor(), (platform::gfx::Color{1, 1, 1, 1}));
  controller->set("hop");
  auto deck = controller->getPartDeck("look");
  ASSERT_EQ(deck->textures().size(), 2u);
  EXPECT_EQ(deck->texture(1), DeckService::instance().getTextureData("anim/look_1.png").texture);
  EXPECT_EQ(deck->texture(2), DeckService::instance().getTextureData("maps/light_3.png").texture);
  // One frame length on, the same deck object gets the second frame as its first texture. The map
  // in the second place must survive that change.
  controller->update(0.5);
  EXPECT_EQ(deck->texture(1), DeckService::instance().getTextureData("anim/look_2.png").texture);
  EXPECT_EQ(deck->texture(2), DeckService::instance().getTextureData("maps/light_3.png").texture);
  // The HSV shader works from the colour alone and needs no map texture.
  EXPECT_EQ(controller->getPartDeck("body")->textures().size(), 1u);

  // No settings for the saturation maps: a warning and a plain part.
  EXPECT_TRUE(logs.contains("No colour map settings for the part shader saturation", LogLevel::Warn));
  EXPECT_EQ(controller->getPartProp("1")->getShader(), nullptr);
  EXPECT_EQ(controller->getPartDeck("1")->textures().size(), 1u);
}

}  // namespace
}  // namespace kelmora
