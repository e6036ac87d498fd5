// Scene-graph logic without a window: transforms, links, ordering, hit tests and actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Stage.h"
#include "platform/gfx/GfxTestSupport.h"

namespace kelmora::platform::gfx {
namespace {
using test::quad;

TEST(GfxTransform, ParentChainComposesLocRotScalePivot) {
  auto parent = std::make_shared<Transform>();
  parent->setLoc(100, 50);
  parent->setRot(90);
  parent->setScl(2);
  auto child = std::make_shared<Prop>();
  child->setLoc(10, 0);
  child->setParent(parent);
  Vec2 w = child->worldLoc();
  EXPECT_NEAR(w.x, 100, 1e-9);
  EXPECT_NEAR(w.y, 70, 1e-9);  // (10, 0) scaled by 2 then turned a quarter
  EXPECT_NEAR(child->worldRot(), 90, 1e-9);

  auto p = std::make_shared<Prop>();
  p->setPiv(5, 5);
  p->setRot(180);
  Vec2 corner = p->modelToWorld(5, 5);  // the pivot stays at the location
  EXPECT_NEAR(corner.x, 0, 1e-9);
  EXPECT_NEAR(corner.y, 0, 1e-9);
  Vec2 back = child->worldToModel(100, 74);  // 2 units up in the turned, doubled frame
  EXPECT_NEAR(back.x, 2, 1e-9);
  EXPECT_NEAR(back.y, 0, 1e-9);
}

TEST(GfxTransform, AnUnturnedPropsMatrixIsTheProductWithRotationZeroToTheBit) {
  // The local matrix skips the cosine and sine when there is no turn: every element, signed zeros
  // included, must still be the full product's.
  struct Case {
    double rot, x, y, sx, sy, px, py;
  };
  const Case cases[] = {
      {0, 10, -20, 1, 1, 0, 0},     {-0.0, 10, -20, 1, 1, 0, 0}, {0, -0.0, 0, -1, 2, 3, -4},
      {-0.0, 0, -0.0, 0, -0.0, -0.0, 0}, {0, 1e300, -1e-300, 0.5, 3, 7.25, 0}, {90, 1, 2, 2, 2, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rot << " " << c.x << "," << c.y << " " << c.sx << "," << c.sy);
    Transform t;
    t.setLoc(c.x, c.y);
    t.setRot(c.rot);
    t.setScl(c.sx, c.sy);
    t.setPiv(c.px, c.py);
    const Affine want = Affine::translation(c.x, c.y) * Affine::rotation(c.rot) * Affine::scaling(c.sx, c.sy) *
                        Affine::translation(-c.px, -c.py);
    const Affine got = t.localMatrix();
    const double w[] = {want.a, want.b, want.c, want.d, want.tx, want.ty};
    const double g[] = {got.a, got.b, got.c, got.d, got.tx, got.ty};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(std::signbit(g[i]), std::signbit(w[i])) << "element " << i;
      EXPECT_EQ(g[i], w[i]) << "element " << i;
    }
  }
}

TEST(GfxTransform, RelinkFollowsOnlyTheNewParentAndUnlinkClears) {
  auto a = quad(10, 10, {1, 0, 0, 1});
  auto b = quad(10, 10, {0, 1, 0, 1});
  a->setLoc(100, 0);
  b->setLoc(0, 100);
  auto c = quad(10, 10);
  c->setParent(a);
  c->setParent(b);
  EXPECT_EQ(c->getParent(), b);
  EXPECT_NEAR(c->worldLoc().y, 100, 1e-9);
  EXPECT_NEAR(c->worldLoc().x, 0, 1e-9);
  b->setVisible(false);
  EXPECT_FALSE(c->isVisible());
  c->setParent(nullptr);
  EXPECT_EQ(c->getParent(), nullptr);
  EXPECT_TRUE(c->isVisible());
  EXPECT_NEAR(c->worldLoc().y, 0, 1e-9);
  // Unlinking a node without a parent is harmless.
  c->setParent(nullptr);
  EXPECT_EQ(c->getParent(), nullptr);
}

TEST(GfxTransform, ColourLinkAndVisibilityLinkFollowTheParent) {
  auto parent = quad(10, 10, {0.5, 1, 1, 0.5});
  auto child = quad(10, 10, {1, 0.5, 1, 1});
  child->setParent(parent);
  EXPECT_COLOR_NEAR(child->worldColor(), 0.5, 0.5, 1, 0.5, 1e-6);
  // A transform parent has neither colour nor visibility: only the transform follows.
  auto t = std::make_shared<Transform>();
  child->setParent(t);
  EXPECT_COLOR_NEAR(child->worldColor(), 1, 0.5, 1, 1, 1e-6);
  EXPECT_TRUE(child->isVisible());
  // Colour inheritance off (the text-box default) and on again.
  child->setParent(parent);
  child->setColorInheritance(false);
  EXPECT_COLOR_NEAR(child->worldColor(), 1, 0.5, 1, 1, 1e-6);
  child->setColorInheritance(true);
  EXPECT_COLOR_NEAR(child->worldColor(), 0.5, 0.5, 1, 0.5, 1e-6);
}

TEST(GfxTransform, AlphaLinkTakesOrScalesAnotherPropsAlpha) {
  auto holder = quad(10, 10, {1, 1, 1, 0.5});
  auto source = quad(10, 10, {1, 1, 1, 0.8});
  source->setParent(holder);  // world alpha 0.4
  auto p = quad(10, 10, {1, 0, 0, 0.5});
  p->setAlphaLink(source);
  EXPECT_COLOR_NEAR(p->worldColor(), 1, 0, 0, 0.4, 1e-6);
  p->setAlphaLink(source, Prop::AlphaLink::Multiply);
  EXPECT_COLOR_NEAR(p->worldColor(), 1, 0, 0, 0.2, 1e-6);
  holder->setColor(1, 1, 1, 0);
  EXPECT_NEAR(p->worldColor().a, 0, 1e-6) << "follows later changes";
  // Applied before the colour link to a parent.
  auto parent = quad(10, 10, {1, 1, 1, 0.5});
  holder->setColor(1, 1, 1, 1);
  p->setParent(parent);
  EXPECT_NEAR(p->worldColor().a, 0.5 * 0.8 * 0.5, 1e-6);  // own × source × parent
  p->setAlphaLink(nullptr);
  EXPECT_NEAR(p->worldColor().a, 0.25, 1e-6);
  // Itself, a source that is gone, and a circle of links.
  p->setAlphaLink(p);
  EXPECT_FALSE(p->getAlphaSource());
  {
    auto gone = quad(1, 1, {1, 1, 1, 0});
    p->setAlphaLink(gone);
  }
  EXPECT_NEAR(p->worldColor().a, 0.25, 1e-6);
  auto a = quad(1, 1), b = quad(1, 1);
  a->setAlphaLink(b);
  b->setAlphaLink(a);
  EXPECT_NEAR(a->worldColor().a, 1, 1e-6);
}

TEST(GfxLayer, DrawOrderIsPriorityThenInsertion) {
  auto layer = std::make_shared<Layer>(Viewport::pixels(100, 100));
  auto a = quad(1, 1), b = quad(1, 1), c = quad(1, 1), d = quad(1, 1);
  a->setPriority(5);
  b->setPriority(1);
  c->setPriority(5);
  d->setPriority(-2.5);
  for (auto& p : {a, b, c, d}) layer->insertProp(p);
  layer->insertProp(a);  // twice: still one entry
  std::vector<PropPtr> want{d, b, a, c};
  EXPECT_EQ(layer->props(), want);
  b->setPriority(10);
  want = {d, a, c, b};
  EXPECT_EQ(layer->props(), want);
  // Moving a prop to another layer takes it out of the first.
  auto other = std::make_shared<Layer>();
  other->insertProp(a);
  EXPECT_EQ(layer->propCount(), 3u);
  EXPECT_EQ(a->getLayer(), other);
  layer->removeProp(a);  // not there any more: no change
  EXPECT_EQ(layer->propCount(), 3u);
}

// Removal leaves an empty place that the next props() closes up; the order must come out as a
// plain list would give it, through any run of inserts, removes, moves and priority changes.
TEST(GfxLayer, RemovalsAmongInsertsKeepTheOrderOfAPlainList) {
  auto layer = std::make_shared<Layer>(Viewport::pixels(100, 100));
  auto other = std::make_shared<Layer>();
  std::vector<PropPtr> pool;
  for (int i = 0; i < 40; ++i) pool.push_back(quad(1, 1));
  // The plain list: (prop, insertion number), drawn by priority then insertion.
  std::vector<std::pair<PropPtr, int>> model;
  int inserted = 0;
  auto want = [&] {
    auto sorted = model;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
      if (a.first->getPriority() != b.first->getPriority()) return a.first->getPriority() < b.first->getPriority();
      return a.second < b.second;
    });
    std::vector<PropPtr> out;
    for (const auto& [p, n] : sorted) out.push_back(p);
    return out;
  };
  auto inModel = [&](const PropPtr& p) {
    return std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == p; });
  };
  unsigned seed = 12345;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int step = 0; step < 2000; ++step) {
    const PropPtr& p = pool[next(static_cast<unsigned>(pool.size()))];
    switch (next(6)) {
      case 0:
      case 1:
        layer->insertProp(p);
        if (inModel(p) == model.end()) model.emplace_back(p, inserted++);
        break;
      case 2:
      case 3:
        layer->removeProp(p);
        if (auto it = inModel(p); it != model.end()) model.erase(it);
        break;
      case 4:
        other->insertProp(p);  // moves it out of the layer
        if (auto it = inModel(p); it != model.end()) model.erase(it);
        break;
      default:
        p->setPriority(static_cast<double>(next(4)));
        break;
    }
    ASSERT_EQ(layer->propCount(), model.size()) << "step " << step;
    for (const auto& [q, n] : model) {
      ASSERT_TRUE(layer->hasProp(q)) << "step " << step;
    }
    // Sometimes several changes pile up before the list is looked at, as between two draws.
    if (next(3) == 0) {
      ASSERT_EQ(layer->props(), want()) << "step " << step;
    }
  }
  EXPECT_EQ(layer->props(), want());
  layer->clear();
  EXPECT_EQ(layer->propCount(), 0u);
  for (const auto& p : pool) EXPECT_FALSE(layer->hasProp(p));
}

// A prop keeps no hold on its layer: once the layer is gone the prop is in none, takes
// priorities without reaching it, and goes into a new layer (maybe made where the old one was)
// as a prop that was never in one.
TEST(GfxLayer, APropOutlivesItsLayer) {
  auto a = quad(1, 1), b = quad(1, 1);
  auto layer = std::make_shared<Layer>(Viewport::pixels(100, 100));
  layer->insertProp(a);
  layer->insertProp(b);
  layer.reset();
  EXPECT_EQ(a->getLayer(), nullptr);
  a->setPriority(3);
  for (int round = 0; round < 4; ++round) {
    auto next = std::make_shared<Layer>(Viewport::pixels(100, 100));
    EXPECT_FALSE(next->hasProp(a));
    next->removeProp(a);  // not in it: nothing
    EXPECT_EQ(next->propCount(), 0u);
    b->setPriority(round);
    next->insertProp(a);
    next->insertProp(b);
    EXPECT_TRUE(next->hasProp(a));
    EXPECT_EQ(a->getLayer(), next);
    // Equal priorities (the last round) draw in insertion order.
    const std::vector<PropPtr> want = round < 3 ? std::vector<PropPtr>{b, a} : std::vector<PropPtr>{a, b};
    EXPECT_EQ(next->props(), want);
    a->setPriority(round + 10);
    EXPECT_EQ(next->props().back(), a);
    a->setPriority(3);
  }
}

TEST(GfxLayer, HitTestsFindTheTopmostVisibleProp) {
  auto layer = std::make_shared<Layer>(Viewport::pixels(100, 100));
  auto low = quad(40, 40);
  auto high = quad(10, 10);
  high->setPriority(2);
  high->setLoc(10, 0);
  auto hidden = quad(100, 100);
  hidden->setPriority(9);
  hidden->setVisible(false);
  auto turned = quad(20, 4);
  turned->setLoc(-30, 30);
  turned->setRot(90);
  for (auto& p : {low, high, hidden, turned}) layer->insertProp(p);
  EXPECT_EQ(layer->propForPoint(10, 0), high);
  EXPECT_EQ(layer->propForPoint(-10, 0), low);
  EXPECT_EQ(layer->propForPoint(45, 45), nullptr);
  EXPECT_EQ(layer->propListForPoint(12, 2), (std::vector<PropPtr>{high, low}));
  EXPECT_EQ(layer->propForPoint(-30, 38), turned);  // the long side is vertical now
  EXPECT_EQ(layer->propForPoint(-38, 30), nullptr);
  EXPECT_TRUE(high->inside(16, 0, 2));
  EXPECT_FALSE(high->inside(16, 0));
}

TEST(GfxLayer, WindowAndWorldCoordinatesWithCamera) {
  Layer layer(Viewport::pixels(200, 100));
  Vec2 w = layer.worldToWnd(0, 0, 100);
  EXPECT_NEAR(w.x, 100, 1e-9);
  EXPECT_NEAR(w.y, 50, 1e-9);
  w = layer.worldToWnd(100, 50, 100);  // top right corner
  EXPECT_NEAR(w.x, 200, 1e-9);
  EXPECT_NEAR(w.y, 0, 1e-9);
  auto cam = std::make_shared<Camera>();
  cam->setScl(2);
  cam->setLoc(10, 0);
  layer.setCamera(cam);
  w = layer.worldToWnd(30, 0, 100);
  EXPECT_NEAR(w.x, 110, 1e-9);  // (30 − 10) / 2 to the right of the centre
  Vec2 back = layer.wndToWorld(110, 50, 100);
  EXPECT_NEAR(back.x, 30, 1e-9);
  EXPECT_NEAR(back.y, 0, 1e-9);
}

TEST(GfxScissor, NestedRectanglesIntersectInWorldSpace) {
  auto holder = std::make_shared<Transform>();
  holder->setLoc(10, 10);
  auto outer = std::make_shared<ScissorRect>(-20, -20, 20, 20);
  outer->setParent(holder);
  auto inner = std::make_shared<ScissorRect>(0, 0, 40, 40);
  inner->setScissorRect(outer);
  EXPECT_EQ(inner->worldRect(), (Rect{0, 0, 30, 30}));
  auto disjoint = std::make_shared<ScissorRect>(100, 100, 110, 110);
  disjoint->setScissorRect(outer);
  EXPECT_TRUE(disjoint->worldRect().empty());
}

TEST(GfxActions, MovesSeeksAndFadesAdvanceWithEngineFrames) {
  auto p = quad(1, 1);
  auto move = p->moveLoc(100, 0, 1.0, Ease::Linear);
  auto seek = p->seekRot(90, 0.5, Ease::Linear);
  auto fade = p->seekColor(1, 1, 1, 0, 1.0, Ease::Linear);
  bool done = false;
  move->setListener([&] { done = true; });
  Engine::get().step(0.25);
  EXPECT_NEAR(p->getLoc().x, 25, 1e-9);
  EXPECT_NEAR(p->getRot(), 45, 1e-9);
  EXPECT_NEAR(p->getColor().a, 0.75, 1e-6);
  Engine::get().stepFrames(3, 0.25);
  EXPECT_NEAR(p->getLoc().x, 100, 1e-9);
  EXPECT_NEAR(p->getRot(), 90, 1e-9);
  EXPECT_NEAR(p->getColor().a, 0, 1e-6);
  EXPECT_TRUE(done);
  EXPECT_FALSE(move->isActive());
  EXPECT_EQ(Stage::instance().actionCount(), 0u);
}

TEST(GfxActions, MovesAddUpAndStopOrLostTargetsEndQuietly) {
  auto p = quad(1, 1);
  p->moveLoc(10, 0, 1.0, Ease::SmoothStep);
  p->moveLoc(0, 20, 1.0, Ease::EaseOut);
  auto stopped = p->moveScl(1, 1, 1.0);
  int completions = 0;
  stopped->setListener([&] { ++completions; });
  Engine::get().step(0.5);
  stopped->stop();
  Engine::get().stepFrames(2, 0.5);
  EXPECT_NEAR(p->getLoc().x, 10, 1e-9);
  EXPECT_NEAR(p->getLoc().y, 20, 1e-9);
  EXPECT_NEAR(p->getScl().x, 1.5, 1e-9);  // stopped half way (smooth step at 0.5)
  EXPECT_EQ(completions, 0);

  std::weak_ptr<Prop> gone;
  {
    auto q = quad(1, 1);
    gone = q;
    auto a = q->moveLoc(5, 5, 1.0);
    a->setListener([&] { ++completions; });
  }
  Engine::get().stepFrames(3, 0.5);
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(Stage::instance().actionCount(), 0u);
}

TEST(GfxActions, AnActionStartedInsideAFrameFirstMovesInTheNext) {
  auto p = quad(1, 1);
  Engine::get().addFrameCallback([p](double) {
    if (Engine::get().frame() == 1) p->moveLoc(10, 0, 0.5, Ease::Linear);
  });
  Engine::get().step(0.25);
  EXPECT_NEAR(p->getLoc().x, 0, 1e-9);
  Engine::get().step(0.25);
  EXPECT_NEAR(p->getLoc().x, 5, 1e-9);
}

TEST(GfxEasing, CurvesRunFromZeroToOne) {
  for (Ease e : {Ease::Linear, Ease::EaseIn, Ease::EaseOut, Ease::SoftEaseIn, Ease::SoftEaseOut, Ease::SharpEaseIn,
                 Ease::SharpEaseOut, Ease::SmoothStep, Ease::SoftSmooth, Ease::SharpSmooth, Ease::BackOut,
                 Ease::ElasticOut, Ease::BounceOut}) {
    EXPECT_NEAR(applyEase(e, 0), 0, 1e-9) << int(e);
    EXPECT_NEAR(applyEase(e, 1), 1, 1e-9) << int(e);
  }
  EXPECT_LT(applyEase(Ease::EaseIn, 0.5), 0.5);
  EXPECT_GT(applyEase(Ease::EaseOut, 0.5), 0.5);
  EXPECT_EQ(applyEase(Ease::Flat, 0.99), 0);
  Curve custom([](double t) { return t * t; });
  EXPECT_NEAR(custom(0.5), 0.25, 1e-12);
}

TEST(GfxColor, HexTextInAllLengthsAndBadInput) {
  EXPECT_EQ(Color::fromHex("ff0000"), (Color{1, 0, 0, 1}));
  EXPECT_EQ(Color::fromHex("#00ff0080")->a, 128 / 255.0f);
  EXPECT_EQ(Color::fromHex("0f0"), (Color{0, 1, 0, 1}));
  EXPECT_FALSE(Color::fromHex("12345").has_value());
  EXPECT_FALSE(Color::fromHex("zz0000").has_value());
}

TEST(GfxDeck, TileDeckCutsRowsFromTheTopLeft) {
  TileDeck d;
  d.setGrid(4, 2);
  EXPECT_EQ(d.tileUV(1), (Rect{0, 0, 0.25, 0.5}));
  EXPECT_EQ(d.tileUV(6), (Rect{0.25, 0.5, 0.5, 1}));
  QuadDeck q;
  q.setUVRect(0, 1, 1, 0);
  std::array<float, 8> upright{0, 0, 1, 0, 1, 1, 0, 1};
  EXPECT_EQ(q.uvQuad(), upright);
}

TEST(GfxTexture, MissingAndCorruptFilesLogAndStayUsable) {
  auto t = Texture::fromFile("/nonexistent/file.png");
  EXPECT_FALSE(t->isLoaded());
  const char junk[] = "not a png";
  Texture bad;
  EXPECT_FALSE(bad.loadFromMemory(junk, sizeof junk, "junk"));
  std::uint8_t px[8] = {255, 0, 0, 128, 0, 0, 255, 255};
  auto ok = Texture::fromPixels(2, 1, px);
  EXPECT_TRUE(ok->isLoaded());
  EXPECT_EQ(ok->width(), 2);
}

// Textures of one file may share its decoded pixels: quantising one must leave the others as they
// were, and pixels of the wrong size must not be taken.
TEST(GfxTexture, SharedPixelsStayTheSameWhenOneTextureIsQuantised) {
  auto pixels = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{10, 20, 30, 255, 0, 0, 0, 0});
  Texture a, b;
  ASSERT_TRUE(a.setPixels(2, 1, pixels));
  ASSERT_TRUE(b.setPixels(2, 1, pixels));
  EXPECT_EQ(a.pendingPixels(), pixels);
  a.quantize();
  EXPECT_EQ((*a.pendingPixels())[0], 17);
  EXPECT_EQ((*pixels)[0], 10);
  EXPECT_EQ(b.pendingPixels(), pixels);
  Texture wrong;
  EXPECT_FALSE(wrong.setPixels(3, 1, pixels));
  EXPECT_FALSE(wrong.isLoaded());
}

}  // namespace
}  // namespace kelmora::platform::gfx
