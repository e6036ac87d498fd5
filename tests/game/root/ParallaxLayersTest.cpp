// The three kinds of background layer on manual clocks: how a layer follows the camera, how a
// tiled band scrolls and wraps, and how a self-moving layer spins, wobbles and travels in passes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "game/root/GameTestSupport.h"
#include "game/root/MovingWrappingParallax.h"
#include "game/root/ParallaxBase.h"
#include "game/root/ParallaxController.h"
#include "game/root/RealtimeParallax.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/render/system/Unpacker.h"
#include "platform/core/Clock.h"
#include "platform/core/Json.h"
#include "platform/core/Random.h"
#include "platform/gfx/Deck.h"
#include "platform/gfx/Texture.h"

namespace korvane::test {
namespace {

using kelmora::config;
using kelmora::platform::gfx::QuadDeck;
using kelmora::platform::gfx::Texture;

Value json(const char* text) { return kelmora::json::decode(text); }

// One image layer; the file is not there, so tests that need pixels give it a texture.
const char* kImage = R"({"layers": [{"texture": "space/test_band.png", "offset": [0, 0], "size": [928, 380]}]})";

// Shared setup for the layer tests. The processor clock is manual and starts at 0, so time-driven
// motion changes only when a test advances it. The camera is a singleton that keeps its state
// between tests, so the constructor puts it back at the origin with zoom 1.
struct ParallaxLayers : GameTest {
  kelmora::Nikon& camera = kelmora::Nikon::instance();
  kelmora::platform::gfx::LayerPtr layer = kelmora::RenderService::instance().createLayer();
  std::shared_ptr<kelmora::ManualClock> processor = std::make_shared<kelmora::ManualClock>(0);

  ParallaxLayers() {
    kelmora::Clocks::setProcessor(processor);
    look(0, 0, 1);
  }
  void look(double x, double y, double zoom) {
    camera.getCamera()->setLoc(x, y);
    camera.getCamera()->setScl(zoom, zoom);
  }
  // Loads the one-image description into a new layer, which is what lets deckOf() take the front
  // image. No distance is set, so each test sets its own before it checks values derived from it.
  template <typename T>
  std::shared_ptr<T> make() {
    auto object = std::make_shared<T>(layer);
    object->loadConfig(Value("test"), json(kImage));
    return object;
  }
  static std::shared_ptr<QuadDeck> deckOf(const kelmora::GameObject& object) {
    return std::dynamic_pointer_cast<QuadDeck>(object.getImages()->front()->getDeck());
  }
  // Gives the layer's image a texture of that pixel size.
  static void giveTexture(const kelmora::GameObject& object, int w, int h) {
    // Only the pixel size matters to the tiling and wrapping checks, so a plain white texture will
    // do.
    deckOf(object)->setTexture(Texture::solid(w, h, {1, 1, 1, 1}));
  }
  static std::pair<double, double> loc(const kelmora::GameObject& object) {
    auto l = object.prop->getLoc();
    return {l.x, l.y};
  }
};

// The position dependency is 0.02 times the distance: 2 gives 0.04, and a pan of 100 units then
// shifts the layer by 4.
TEST_F(ParallaxLayers, PriorityAndCameraDependenciesComeFromTheDistance) {
  auto plain = make<ParallaxBase>();
  EXPECT_EQ(plain->getPriority(), ParallaxBase::DEFAULT_PRIORITY);
  EXPECT_EQ(plain->getPositionDependency(), 0.3);
  EXPECT_FALSE(plain->getScaleDependency());
  // Without a distance the zoom leaves the scale alone.
  plain->update(0, 0, 3);
  EXPECT_EQ(plain->prop->getScl().x, 1);
  plain->setDistance(2);
  EXPECT_EQ(plain->getPriority(), 102);
  EXPECT_DOUBLE_EQ(plain->getPositionDependency(), 0.04);
  // The scale dependency is optional and was empty above; setDistance() has to fill it before it
  // can be dereferenced.
  EXPECT_DOUBLE_EQ(*plain->getScaleDependency(), 0.02);
  plain->setRotation(33);
  EXPECT_EQ(plain->prop->getRot(), 33);
  EXPECT_FALSE(plain->isRealtime());
  EXPECT_TRUE(make<MovingWrappingParallax>()->isRealtime());
  EXPECT_TRUE(make<RealtimeParallax>()->isRealtime());
}

TEST_F(ParallaxLayers, FollowShiftsAgainstTheCameraAndScalesAgainstTheZoom) {
  // An empty optional keeps the value derived from the distance, while 0 is a real override that
  // switches the effect off. In the pivot row the camera's (50, -25) times 0.02 times the scaler 2
  // gives a shift of (-2, 1), which lands the layer at (5, 5). The zoom rows follow base + (1 -
  // zoom) x dependency: 2 + 0.5 x 0.02 = 2.01, and 2 - 2 x 0.5 = 1.
  struct Case {
    const char* what;
    double distance, baseScale;
    std::optional<double> scaler, scaleDependency;
    std::pair<double, double> base, offset, pivot;
    double x, y, zoom;
    double locX, locY, scale;
  } cases[] = {
      {"a pan of 100 moves a layer at distance 0.5 by one unit the other way", 0.5, 1, {}, {}, {0, 0}, {0, 0}, {0, 0}, 100, 0, 1,
       -1, 0, 1},
      {"fixed on screen: no movement and no scale change", 0.5, 1, 0, 0, {0, 0}, {40, 30}, {0, 0}, 500, -700, 2, 40, 30, 1},
      {"the base position is where the layer sits at its offset", 1, 1, {}, {}, {9000, 9000}, {5, 6}, {0, 0}, 9000, 9000, 1, 5, 6,
       1},
      {"the pivot is added back, the scaler multiplies the shift", 1, 1, 2, {}, {0, 0}, {10, 0}, {-3, 4}, 50, -25, 1, 10 - 3 - 2,
       4 + 1, 1},
      {"zoomed in (camera scale below 1) the layer grows by the scale dependency", 2, 2, {}, {}, {0, 0}, {0, 0}, {0, 0}, 0, 0, 0.5, 0, 0,
       2 + 0.5 * 0.02},
      {"zoomed out it shrinks; an override of the scale dependency", 2, 2, {}, 0.5, {0, 0}, {0, 0}, {0, 0}, 0, 0, 3, 0, 0, 2 - 2 * 0.5},
  };
  for (const auto& c : cases) {
    auto object = make<ParallaxBase>();
    object->setDistance(c.distance);
    object->setBaseScale(c.baseScale);
    if (c.scaler) object->setCameraMovementScaler(*c.scaler);
    // Comes after setDistance(), which fills in a scale dependency of its own.
    if (c.scaleDependency) object->setScaleDependency(*c.scaleDependency);
    object->setBasePosition(c.base);
    object->setOffset(c.offset.first, c.offset.second);
    object->prop->setPiv(c.pivot.first, c.pivot.second);
    object->update(c.x, c.y, c.zoom);
    EXPECT_NEAR(loc(*object).first, c.locX, 1e-9) << c.what;
    EXPECT_NEAR(loc(*object).second, c.locY, 1e-9) << c.what;
    EXPECT_NEAR(object->prop->getScl().x, c.scale, 1e-12) << c.what;
    // No position: the camera's own.
    look(c.x, c.y, 1);
    // Clears the first update's result, so a nonzero expected x has to come from the camera
    // position read by the second update.
    object->prop->setLoc(0, 0);
    object->update(std::nullopt, std::nullopt, c.zoom);
    EXPECT_NEAR(loc(*object).first, c.locX, 1e-9) << c.what;
  }
}

TEST_F(ParallaxLayers, TheBandTilesItsTextureByDistanceAndScale) {
  auto band = make<MovingWrappingParallax>();
  // The texture goes in before the distance and scale, because the tiling is worked out from its
  // pixel size and is checked below without a separate updateTextureSize() call.
  giveTexture(*band, 928, 380);
  band->setDistance(0.5);
  band->setBaseScale(0.81);
  auto texture = deckOf(*band)->texture();
  // The texture coordinates checked below run to 8.1, far past the texture's edge at 1, so the
  // texture has to repeat.
  EXPECT_TRUE(texture->wrap());
  EXPECT_EQ(texture->filter(), Texture::Filter::Nearest);
  EXPECT_EQ(band->getTextureSize(), std::make_pair(928.0, 380.0));
  EXPECT_EQ(band->getBaseScale(), 0.81);
  // t = 20 x 0.5 x 0.81 periods over a quad of t texture sizes.
  const double t = 20 * 0.5 * 0.81;
  // The quad is centred on its origin. With t = 8.1 it reaches 928 x 8.1 / 2 = 3758.4 to each side
  // and 380 x 8.1 / 2 = 1539 up and down.
  auto rect = deckOf(*band)->rect();
  EXPECT_NEAR(rect.xMin, -928 * t / 2, 1e-9);
  EXPECT_NEAR(rect.xMax, 928 * t / 2, 1e-9);
  EXPECT_NEAR(rect.yMin, -380 * t / 2, 1e-9);
  EXPECT_NEAR(rect.yMax, 380 * t / 2, 1e-9);
  const auto& uv = deckOf(*band)->uvQuad();
  // Upper left (0, 0), lower right (t, t).
  EXPECT_NEAR(uv[0], 0, 1e-6);
  EXPECT_NEAR(uv[1], 0, 1e-6);
  EXPECT_NEAR(uv[4], t, 1e-5);
  EXPECT_NEAR(uv[5], t, 1e-5);
  // Without a scale the texture is tiled for 0.81.
  auto other = make<MovingWrappingParallax>();
  // This band never gets a base scale, so updateTextureSize() is called by hand. Distance 1 gives
  // 20 x 0.81 = 16.2 periods, and half of 16.2 x 100 pixels is the 810 expected below.
  giveTexture(*other, 100, 100);
  other->setDistance(1);
  other->updateTextureSize();
  EXPECT_NEAR(deckOf(*other)->rect().xMax, 100 * 10 * 0.81, 1e-9);
}

TEST_F(ParallaxLayers, TheBandScrollsAndWrapsByOnePeriodOnScreen) {
  struct Case {
    double speed;
    double scale;
  } cases[] = {{0.64, 0.81}, {0.64, 1.5}, {-2.5, 0.81}};
  for (const auto& c : cases) {
    auto band = make<MovingWrappingParallax>();
    giveTexture(*band, 928, 380);
    band->setDistance(0.5);
    // With both camera influences at 0 and no offset set, the band's location is its scroll offset
    // alone, which lets the loop compare the two directly.
    band->setCameraMovementScaler(0);
    band->setScaleDependency(0);
    band->setBaseScale(c.scale);
    band->setScrollSpeed(c.speed, std::nullopt);
    EXPECT_EQ(band->getScrollSpeed(), std::make_pair(c.speed, 0.0)) << "an absent speed keeps the vertical default";
    double previous = 0;
    bool wrapped = false;
    // The slowest case needs about 1450 frames to cover 928 units at 0.64 a frame, so 2000 leaves
    // room for the wrap.
    for (int frame = 0; frame < 2000 && !wrapped; ++frame) {
      // The camera's moves and zooms do not reach a band fixed on screen.
      look(frame * 7.0, -frame * 3.0, 1 + frame % 3);
      band->update(1.0);
      EXPECT_EQ(band->prop->getScl().x, c.scale);
      EXPECT_NEAR(loc(*band).first, previous, 1e-9) << "the location takes the offset before this frame's scroll";
      double now = band->getScrollOffset().first;
      if (std::abs(previous + c.speed) >= 928) {
        // copysign makes the step back run against the scroll, so the same line covers both
        // directions.
        EXPECT_NEAR(now, previous + c.speed - std::copysign(928 * c.scale, c.speed), 1e-9) << c.speed << " " << c.scale;
        wrapped = true;
      } else {
        EXPECT_NEAR(now, previous + c.speed, 1e-9);
      }
      previous = now;
    }
    // Without this check a band that never wrapped would still pass every comparison in the loop.
    EXPECT_TRUE(wrapped) << c.speed;
    EXPECT_EQ(band->getScrollOffset().second, 0);
  }
}

TEST_F(ParallaxLayers, ARealtimeLayerSpinsOncePerFrameAndWobblesOnTheProcessorClock) {
  auto nebula = make<RealtimeParallax>();
  nebula->setDistance(1);
  nebula->setOffset(100, 50);
  nebula->prop->setPiv(-2, -1);
  nebula->setSpinSpeed(0.5);
  // The vertical wobble has amplitude 7, speed 2.5 and phase 1.5; the horizontal amplitude is 0,
  // so its absent speed has no effect. In the first round the clock reads 0.3, and cos(1.8 x 2.5)
  // x 7 is about -1.48, which puts y near 47.52.
  nebula->setMovement(0, 7, std::nullopt, 2.5, Value(1.5));
  for (double dt : {1.0 / 60, 0.5, 0.0}) {
    const double before = nebula->prop->getRot();
    // The clock moves before the update, so the layer and the expectation below read the same
    // time. The step of 0.3 is unrelated to dt, which shows that the wobble ignores the frame
    // time.
    processor->advance(0.3);
    nebula->update(dt);
    EXPECT_DOUBLE_EQ(nebula->prop->getRot(), before + 0.5) << "whatever the frame time: " << dt;
    const double t = processor->now() + 1.5;
    EXPECT_NEAR(loc(*nebula).first, 100 - 2, 1e-9);
    EXPECT_NEAR(loc(*nebula).second, 50 - 1 + std::cos(t * 2.5) * 7, 1e-9);
    // The wobble is added to the location only.
    EXPECT_EQ(nebula->prop->getPiv().y, -1);
  }
  // The camera pulls it like any layer.
  look(100, 0, 1);
  nebula->update(0.0);
  EXPECT_NEAR(loc(*nebula).first, 100 - 2 - 100 * 0.02, 1e-9);
}

// The extra text goes in just before the closing brace, so it must start with a comma. The record
// has no random spread for the start; expectFreshPass() allows the start the same spread as the
// end, 100 in x and 50 in y. The spin list holds two choices, not a range: either sign of 0.023.
Value rockTravel(const char* extra = "") {
  std::string text = std::string(R"({"duration": 75, "x_start": 1500, "x_end": -1500, "x_end_random": 100, "y_start": 0,
      "y_end": -600, "y_end_random": 50, "angles": [20, 45], "spin": [-0.023, 0.023], "scale": [1, 1.2])") + extra + "}";
  return json(text.c_str());
}

// Holds only for a pass that has just begun and has not moved: progress must be 0 and the offset
// must still equal the start. A record with randomize_progress would fail it. The end points must
// be whole numbers, while scale, rotation and phase may be fractions.
void expectFreshPass(const RealtimeParallax& rock, const char* when) {
  auto [sx, sy] = rock.getPassStart();
  auto [ex, ey] = rock.getPassEnd();
  EXPECT_TRUE(sx >= 1400 && sx <= 1600 && sx == std::floor(sx)) << when << " start x " << sx;
  EXPECT_TRUE(sy >= -50 && sy <= 50 && sy == std::floor(sy)) << when << " start y " << sy;
  EXPECT_TRUE(ex >= -1600 && ex <= -1400 && ex == std::floor(ex)) << when << " end x " << ex;
  EXPECT_TRUE(ey >= -650 && ey <= -550 && ey == std::floor(ey)) << when << " end y " << ey;
  EXPECT_GE(rock.getBaseScale(), 1) << when;
  EXPECT_LE(rock.getBaseScale(), 1.2) << when;
  EXPECT_GE(rock.getRotation(), 20) << when;
  EXPECT_LE(rock.getRotation(), 45) << when;
  EXPECT_GE(rock.getWobblePhase(), 0) << when;
  EXPECT_LE(rock.getWobblePhase(), std::numbers::pi) << when;
  // The picked spin grows with the size.
  EXPECT_NEAR(std::abs(rock.getSpinSpeed()), 0.023 * rock.getBaseScale(), 1e-12) << when;
  EXPECT_EQ(rock.getOffset(), rock.getPassStart()) << when;
  EXPECT_EQ(rock.getTravelProgress(), 0) << when;
  EXPECT_DOUBLE_EQ(rock.getProgressPerSecond(), 1.0 / 75) << when;
}

TEST_F(ParallaxLayers, ATravellingLayerCrossesLandsOnTheEndAndRestartsOneFrameLater) {
  auto rock = make<RealtimeParallax>();
  rock->setDistance(3);
  rock->setTravelPosition(rockTravel());
  expectFreshPass(*rock, "first pass");
  // Copies, so they still describe the first pass after the layer has drawn a new one.
  const auto start = rock->getPassStart(), end = rock->getPassEnd();
  const double scale = rock->getBaseScale();
  // Halfway after half the duration.
  for (int i = 0; i < 30; ++i) rock->update(37.5 / 30);
  EXPECT_NEAR(rock->getTravelProgress(), 0.5, 1e-9);
  EXPECT_NEAR(rock->getOffset().first, (start.first + end.first) / 2, 1e-6);
  EXPECT_NEAR(rock->getOffset().second, (start.second + end.second) / 2, 1e-6);
  // An overlong frame lands exactly on the end, and the pass holds for that frame.
  rock->update(100);
  // The unclamped progress would be 0.5 + 100 / 75, about 1.83; it stops at 1 and the excess time
  // is not carried into the next pass.
  EXPECT_EQ(rock->getTravelProgress(), 1);
  EXPECT_EQ(rock->getOffset(), end);
  EXPECT_EQ(rock->getPassStart(), start);
  // The next frame starts a new pass with new draws and moves one frame along it.
  rock->update(0.75);
  // 0.75 of 75 seconds is 0.01, so the restart and the first step happen in the same update.
  EXPECT_NEAR(rock->getTravelProgress(), 0.01, 1e-12);
  // One draw may repeat by chance, since the end points are whole numbers from a limited range, so
  // a difference in any of the three is enough.
  EXPECT_TRUE(rock->getPassStart() != start || rock->getPassEnd() != end || rock->getBaseScale() != scale);
  rock->setTravelProgress(1);
  // A frame of zero length starts the new pass without moving along it, as expectFreshPass()
  // requires.
  rock->update(0);
  expectFreshPass(*rock, "second pass");
}

// Seeds the general stream, notes its first number and seeds it again. If the travel draws took
// anything from that stream, the number read at the end would be a later one.
TEST_F(ParallaxLayers, TravelDrawsComeFromTheLooksStreamOnly) {
  kelmora::Random::seed(99);
  const double untouched = kelmora::Random::next();
  kelmora::Random::seed(99);
  auto rock = make<RealtimeParallax>();
  rock->setTravelPosition(rockTravel(R"(, "randomize_progress": true)"));
  for (int i = 0; i < 5; ++i) {
    // Standing at the end makes the next update start a new pass, so the loop forces five more
    // rounds of draws after the one in setTravelPosition().
    rock->setTravelProgress(1);
    rock->update(1.0 / 60);
  }
  EXPECT_EQ(kelmora::Random::next(), untouched);
}

TEST_F(ParallaxLayers, TravelRecordEdges) {
  // A random start along the pass.
  auto randomized = make<RealtimeParallax>();
  randomized->setTravelPosition(rockTravel(R"(, "randomize_progress": true)"));
  EXPECT_GE(randomized->getTravelProgress(), 0.05);
  EXPECT_LE(randomized->getTravelProgress(), 0.95);
  // Without a size range the default scale stays; without a spin list the layer's own spin is
  // scaled by it.
  auto plain = make<RealtimeParallax>();
  // Scale and spin are set before the travel record, because starting the pass multiplies them:
  // 0.01 x 2 = 0.02. Equal angles leave a single possible rotation.
  plain->setBaseScale(2);
  plain->setSpinSpeed(0.01);
  plain->setTravelPosition(json(R"({"duration": 10, "x_start": 0, "x_end": 0, "y_start": 0, "y_end": 100, "angles": [5, 5]})"));
  EXPECT_EQ(plain->getBaseScale(), 2);
  EXPECT_DOUBLE_EQ(plain->getSpinSpeed(), 0.02);
  EXPECT_EQ(plain->getRotation(), 5);
  // A vertical pass (start and end x alike) still runs its whole course.
  for (int i = 0; i < 9; ++i) plain->update(1);
  EXPECT_NEAR(plain->getOffset().second, 90, 1e-9);
  // A pass without a duration waits at its start.
  auto stuck = make<RealtimeParallax>();
  stuck->setTravelPosition(json(R"({"x_start": 7, "x_end": 9, "y_start": 1, "y_end": 1, "angles": [0, 1]})"));
  // Even ten seconds leave the progress at 0, and the layer stays exactly on its start because the
  // record names no random spread.
  stuck->update(10);
  EXPECT_EQ(stuck->getOffset(), std::make_pair(7.0, 1.0));
  EXPECT_EQ(stuck->getTravelProgress(), 0);
  // Not a record: no travel.
  auto none = make<RealtimeParallax>();
  none->setTravelPosition(Value(3));
  EXPECT_FALSE(none->isTravelling());
}

// Adds a controller to the manual clock and reset camera. Self-moving layers live in the game's
// registry rather than in the controller, so the destructor has the controller destroy them before
// the next test counts its own.
struct ParallaxBuilder : ParallaxLayers {
  std::shared_ptr<ParallaxController> parallax = std::make_shared<ParallaxController>(kelmora::platform::PixelSize{1600, 900});
  ParallaxBuilder() { colony(); }
  ~ParallaxBuilder() override { parallax->destroyParallaxObjects(); }
  // Keeps the registry's order, which the test of evenly spread instances relies on when it
  // matches layers to progress by index. Other kinds of layer are skipped.
  std::vector<std::shared_ptr<RealtimeParallax>> rocks() {
    std::vector<std::shared_ptr<RealtimeParallax>> out;
    for (const auto& o : game().getRealtimeParallax()) {
      if (auto r = std::dynamic_pointer_cast<RealtimeParallax>(o)) out.push_back(r);
    }
    return out;
  }
};

// Instance i of n, counted from 1, starts at i / (n + 1), so three start at 0.25, 0.5 and 0.75 and
// none sits on an end of the pass. This spread takes the place of the random progress the record
// asks for.
TEST_F(ParallaxBuilder, InstancesOfATravellingRecordStartEvenlySpreadAndWithTheRecordsRotation) {
  struct Case {
    int instances;
    std::vector<double> progress;
  } cases[] = {{1, {0.5}}, {2, {1.0 / 3, 2.0 / 3}}, {3, {0.25, 0.5, 0.75}}};
  for (const auto& c : cases) {
    Value rec = json(R"({"type": "korvane", "object_type": "realtime_parallax", "distance": 3, "scale": 0.6,
        "rotation": 30, "position": [0, 0], "skip_pivot_set": true,
        "movement": {"x": 0, "y": 7, "x_speed": 0, "y_speed": 2.5, "random": 2.5}})");
    rec.set("texture", json(kImage));
    rec.set("instances", c.instances);
    rec.set("travel", rockTravel(R"(, "randomize_progress": true)"));
    Value list = Value::table();
    list.set(1, rec);
    // Replaces the previous case's layers, so the count below covers this case alone.
    parallax->setParallaxConfig(list, true);
    auto made = rocks();
    // An assertion rather than an expectation: the loop indexes by the expected count and must not
    // run past a shorter list.
    ASSERT_EQ(made.size(), static_cast<std::size_t>(c.instances));
    for (int i = 0; i < c.instances; ++i) {
      EXPECT_DOUBLE_EQ(made[i]->getTravelProgress(), c.progress[i]) << c.instances;
      EXPECT_EQ(made[i]->getRotation(), 30) << "the first pass keeps the record's rotation";
      // The travel's size, not the record's scale.
      EXPECT_GE(made[i]->getBaseScale(), 1);
    }
  }
}

TEST_F(ParallaxBuilder, TheBandsScaleReachesItsTilingAndRebuildingDropsSelfMovingLayers) {
  Value list = json(R"([{"type": "moving_stars", "object_type": "moving_wrapping_parallax", "distance": 0.5,
      "scale": 0.81, "rotation": 0, "position": [0, 0], "scroll_speed": [0.64], "camera_movement_scaler": 0,
      "camera_scale_dependency": 0, "color": [0.6, 0.6, 0.6, 0.6]}])");
  list[1].set("texture", json(kImage));
  parallax->setParallaxConfig(list, true);
  ASSERT_EQ(game().getRealtimeParallax().size(), 1u);
  EXPECT_TRUE(parallax->getParallaxObjects().empty());
  auto band = std::dynamic_pointer_cast<MovingWrappingParallax>(game().getRealtimeParallax()[0]);
  ASSERT_TRUE(band);
  // The controller multiplies the record's scale by the unpacker's factor for parallax pictures,
  // and the tiling must use that product, not the bare 0.81.
  const double scale = 0.81 * kelmora::Unpacker::instance().multiplier(Value("parallax"));
  EXPECT_DOUBLE_EQ(band->getBaseScale(), scale);
  EXPECT_TRUE(deckOf(*band)->texture()->wrap());
  // The number of periods depends on distance and scale but not on the picture's size, so it can
  // be checked without giving the band a texture.
  EXPECT_NEAR(deckOf(*band)->uvQuad()[4], 20 * 0.5 * scale, 1e-5);
  EXPECT_EQ(band->getScrollSpeed(), std::make_pair(0.64, 0.0));
  EXPECT_EQ(band->getCameraMovementScaler(), 0);
  EXPECT_EQ(band->getScaleDependency(), 0);
  // Building again replaces the self-moving layers instead of adding to them.
  parallax->createParallaxObjects();
  ASSERT_EQ(game().getRealtimeParallax().size(), 1u);
  // The test still holds the old band, so its address cannot be reused by the new one and its
  // destroyed mark can still be read.
  EXPECT_NE(game().getRealtimeParallax()[0], band);
  EXPECT_TRUE(band->isDestroyed());
}

}  // namespace
}  // namespace korvane::test
