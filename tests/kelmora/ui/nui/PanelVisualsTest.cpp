// Visuals: image quads and their flags, scaling of visual sizes, the choice of visual, skeleton
// visuals through a fake skeleton object, the debug visual, and a headless frame of a small tree.
#include <gtest/gtest.h>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/ui/nui/NuiTestSupport.h"
#include "kelmora/render/shaders/Shaders.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/DeckServiceTestSupport.h"
#include "platform/gfx/GfxTestSupport.h"
#include "platform/gfx/Stage.h"

namespace kelmora::nui {
namespace {

using namespace nui::test;
using A = NUI::Align;
using IF = ImageVisual::Flags;

// Records what the kit asks of it; a slot with a down callback covers its main prop's 20 × 20.
class FakeSkeleton : public SkeletonObject {
 public:
  // Both numbers are copied out while the object is being built. A test can therefore see the
  // scale the panel passed at that moment, even if the same record shows another value later.
  explicit FakeSkeleton(const Value& description)
      : builtScale(description["spine"]["scale"]), runtime(description["spine"]["runtime"]) {}
  void start() override { ++starts; }
  void stop() override { ++stops; }
  void update(double) override { ++updates; }
  void show(const platform::gfx::LayerPtr& layer) override {
    if (layer) layer->insertProp(main);
  }
  // Asks the prop for its layer, because show() keeps no note of the one it was given. A skeleton
  // that is on no layer is left alone.
  void hide() override {
    if (auto l = main->getLayer()) l->removeProp(main);
  }
  bool isHiding() const override { return false; }
  void destroy() override { destroyed = true; }
  platform::gfx::PropPtr getMainProp() const override { return main; }
  void setPriority(double p) override { main->setPriority(p); }
  void setScissorRect(const platform::gfx::ScissorRectPtr& r) override { main->setScissorRect(r); }
  // One callback is kept for the whole object: the slot name and both values are ignored, so a
  // second call replaces the first, and clearTouch() with whatever arguments empties it.
  void onTouch(const std::string&, const Value&, const Value&, SlotCallback cb) override { down = std::move(cb); }
  void clearTouch(const std::string&, const Value&, const Value&) override { down = nullptr; }
  void lock(bool l) override { locked = l; }
  // The hit area is a square around the main prop's world position, edges included: with the prop
  // at (0, 0), (10, -10) hits and (11, 0) misses. With no callback set, no point hits.
  bool hasTouchableOnPoint(double x, double y) override {
    platform::gfx::Vec2 w = main->worldLoc();
    return down && std::abs(x - w.x) <= 10 && std::abs(y - w.y) <= 10;
  }
  // The touch counts as taken when the callback returns something truthy. A callback that returns
  // an empty Value runs but does not take the touch.
  bool onTouchEnter(const TouchPtr& t) override { return down && down(t).truthy(); }
  bool onTouchMove(const TouchPtr&) override { return false; }
  bool onTouchCancel(const TouchPtr&) override { return false; }
  bool onTouchRelease(const TouchPtr&) override { return false; }
  bool onMouseMove(const TouchPtr&) override { return false; }

  platform::gfx::PropPtr main = std::make_shared<platform::gfx::Prop>();
  Value builtScale, runtime;
  SlotCallback down;
  int starts = 0, stops = 0, updates = 0;
  bool destroyed = false, locked = false;
};

// Fixture that gives each test three flat images and a factory which builds FakeSkeletons in place
// of real ones. The fakes are also kept in `skeletons` in creation order, so skeletons[0] belongs
// to the first panel that built one, and its counters can still be read after the panel has
// destroyed it.
class PanelVisuals : public NuiFixture {
 protected:
  void SetUp() override {
    NuiFixture::SetUp();
    bundle.flat("red.png", 8, 8, {255, 0, 0, 255});
    bundle.flat("blue.png", 8, 8, {0, 0, 255, 255});
    bundle.flat("debug.png", 4, 4, {255, 255, 255, 255});
    DeckService::instance().initService();
    // The factory is installed globally and captures this fixture, so it must not outlive the
    // test. TearDown() clears it; otherwise a later panel with a spine would call into a destroyed
    // fixture.
    setSkeletonObjectFactory([this](const Value& d) {
      auto s = std::make_shared<FakeSkeleton>(d);
      skeletons.push_back(s);
      return s;
    });
  }
  void TearDown() override { setSkeletonObjectFactory(nullptr); }
  // Use it on panels whose visual is an ImageVisual: the result of the cast is dereferenced
  // without a check. The rectangle is the quad's own, centred on its prop, and does not include
  // the prop's location.
  static platform::gfx::Rect rectOf(const PanelPtr& p) {
    auto image = std::dynamic_pointer_cast<ImageVisual>(p->getVisual());
    return image->getDeck()->rect();
  }
  kelmora::test::TestBundle bundle;
  std::vector<std::shared_ptr<FakeSkeleton>> skeletons;
};

TEST_F(PanelVisuals, ImageNameFillsThePanelAndTakesTheColour) {
  // The record stays in a variable because building the panel rewrites it: the plain name under
  // "image" becomes a table with a texture and the fill flag, which the next lines read back.
  Value d = Value::record({{"size", pair(120, 60)}, {"image", "red.png"}, {"color", Value::list({1, 0, 0, 0.5})}});
  auto p = make(d);
  ASSERT_TRUE(d["image"].isTable());
  EXPECT_EQ(d["image"]["texture"], Value("red.png"));
  EXPECT_EQ(d["image"]["flags"], Value(IF::ScaleFill));
  platform::gfx::Rect r = rectOf(p);
  // The quad takes the panel's 120 × 60 and is centred, so x runs from -60 to 60 and y from -30 to
  // 30.
  EXPECT_EQ(r.xMin, -60);
  EXPECT_EQ(r.yMax, 30);
  auto image = std::dynamic_pointer_cast<ImageVisual>(p->getVisual());
  // The alpha comes from the fourth number of the panel's "color", handed on to the image's prop.
  EXPECT_EQ(image->getProp()->getColor().a, 0.5);
  EXPECT_EQ(image->getProp()->getParent(), p->getProp());
}

TEST_F(PanelVisuals, ImageRecordSizeAlignFlagsAndWrap) {
  // Each row adds its fields to a 100 × 100 image in a 200 × 200 panel. Alignment moves the prop
  // and leaves the quad centred on it: the panel's top-left corner is (-100, 100), half an image
  // inwards gives (-50, 50). The scale flags widen the quad to the panel's 200 along their axes
  // and leave the prop at the centre.
  struct Case {
    Value extra;
    double xMin, xMax, yMin, yMax, locX, locY;
  };
  std::vector<Case> cases = {
      {Value::table(), -50, 50, -50, 50, 0, 0},
      {Value::record({{"align", A::TopLeft}}), -50, 50, -50, 50, -50, 50},
      {Value::record({{"flags", IF::ScaleHorizontal}}), -100, 100, -50, 50, 0, 0},
      {Value::record({{"flags", IF::ScaleFill}}), -100, 100, -100, 100, 0, 0},
  };
  for (auto& c : cases) {
    Value record = Value::record({{"texture", "red.png"}, {"size", pair(100, 100)}});
    // Copies the row's fields over the base record; the empty table of the first row adds nothing
    // and so tests the defaults.
    c.extra.tablePtr()->forEach([&](const Value& k, const Value& v) { record.set(k, v); });
    auto p = make(Value::record({{"size", pair(200, 200)}, {"image", record}}));
    platform::gfx::Rect r = rectOf(p);
    EXPECT_EQ(r.xMin, c.xMin);
    EXPECT_EQ(r.xMax, c.xMax);
    EXPECT_EQ(r.yMin, c.yMin);
    EXPECT_EQ(r.yMax, c.yMax);
    // An image does not report the panel's centre as a point on the visual, even where its quad
    // covers it.
    EXPECT_EQ(p->getVisual()->isPointOnVisual(0, 0), false);
    auto image = std::dynamic_pointer_cast<ImageVisual>(p->getVisual());
    EXPECT_EQ(image->getProp()->getLoc(), (platform::gfx::Vec2{c.locX, c.locY}));
  }
  // With wrap, a widened quad repeats the texture and does not stretch it. The width grows from
  // 100 to 200, so the horizontal span becomes 200 / 100 = 2 tiles, while the unscaled height
  // stays at one tile, stored with a negative sign.
  auto wrapped = make(Value::record(
      {{"size", pair(200, 200)},
       {"image", Value::record({{"texture", "red.png"}, {"size", pair(100, 100)}, {"flags", IF::ScaleHorizontal}, {"wrap", true}})}}));
  auto deck = std::dynamic_pointer_cast<ImageVisual>(wrapped->getVisual())->getDeck();
  auto imageDeck = std::dynamic_pointer_cast<ImageDeck>(deck);
  ASSERT_TRUE(imageDeck);
  EXPECT_EQ(imageDeck->getUVRect(), (std::array<double, 4>{0, 0, 2, -1}));
}

// Records whether a deck-adapting shader was told its frame is stored turned.
class TurnRecorder : public DeckAdaptingShader {
 public:
  // Adds one entry per call, so the list shows both the order of the decks and how often the
  // shader was told.
  void applyDeck(const std::array<float, 8>&, bool turned) override { turns.push_back(turned); }
  void applyParams(const Value&) override {}
  std::vector<bool> turns;
};

TEST_F(PanelVisuals, AWrapShaderLearnsWhetherTheAtlasFrameIsTurned) {
  bundle.flat("ui/sheet.png", 32, 32, {0, 0, 255, 255});
  // A single 16 × 8 frame marked as rotated. It is listed as "turned.png" but asked for below as
  // "ui/turned.png", with the atlas's folder in front.
  bundle.text("ui/sheet.atlas", R"({"frames": {"turned.png": {"frame": {"x": 0, "y": 0, "w": 16, "h": 8},
      "rotated": true, "trimmed": false, "spriteSourceSize": {"x": 0, "y": 0, "w": 16, "h": 8},
      "sourceSize": {"w": 16, "h": 8}}}, "meta": {"image": "ui/sheet.png", "size": {"w": 32, "h": 32}}})");
  ASSERT_TRUE(DeckService::instance().loadAtlasMetadata("ui/sheet.atlas", false));
  auto shader = std::make_shared<TurnRecorder>();
  // The returned objects are not needed: building the image is what makes the shader hear about
  // the deck. The loose file comes first and reports false, the atlas frame second and reports
  // true.
  ImageVisual::imageObject(Value::record({{"texture", "red.png"}, {"size", pair(8, 8)}, {"shader", Value(shader)}}));
  ImageVisual::imageObject(Value::record({{"texture", "ui/turned.png"}, {"size", pair(16, 8)}, {"shader", Value(shader)}}));
  EXPECT_EQ(shader->turns, (std::vector<bool>{false, true}));
}

TEST_F(PanelVisuals, VisualSizeIsScaledUnlessItIsTheScreenSize) {
  auto p = make(Value::record({{"scaler", "ui"}, {"size", pair(100, 100)},
                               {"image", Value::record({{"texture", "red.png"}, {"size", pair(30, 20)}})}}));
  // The "ui" scaler doubles sizes here, so 30 × 20 becomes 60 × 40 and the centred quad reaches 60
  // / 2 = 30 to the right.
  EXPECT_EQ(*p->getVisualSize(), (std::array<double, 2>{60, 40}));
  EXPECT_EQ(rectOf(p).xMax, 30);
  // The screen size is already in final units. If it went through the scaler as well, the width
  // would come out twice as large as the first number of this pair.
  Value screen = NUI::ScreenSize();
  auto full = make(Value::record({{"scaler", "ui"}, {"image", Value::record({{"texture", "red.png"}, {"size", screen}})}}));
  EXPECT_EQ((*full->getVisualSize())[0], screen[1].asNumber());
}

TEST_F(PanelVisuals, TheFirstVisualKeyDecides) {
  // Text wins over a spine and leaves the panel without a visual; an image also wins over a spine.
  // The empty skeleton list further down proves that neither panel even called the factory.
  Value spine = Value::record({{"file", "x.json"}});
  auto labelled = make(Value::record({{"text", "hello"}, {"spine", spine}}));
  EXPECT_EQ(labelled->getVisual(), nullptr);
  auto imaged = make(Value::record({{"image", "red.png"}, {"spine", Value::record({{"file", "x.json"}})}}));
  EXPECT_TRUE(std::dynamic_pointer_cast<ImageVisual>(imaged->getVisual()));
  EXPECT_TRUE(skeletons.empty());
  auto prop = std::make_shared<platform::gfx::Prop>();
  // A prop supplied by the caller is used as it is and hung under the panel's prop. Its offset
  // goes through the scaler like a size: (3, 4) × 2 = (6, 8).
  auto propped = make(Value::record({{"prop", Value(prop)}, {"visualOffset", pair(3, 4)}, {"scaler", "ui"}}));
  EXPECT_EQ(prop->getLoc(), (platform::gfx::Vec2{6, 8}));
  EXPECT_EQ(prop->getParent(), propped->getProp());
}

TEST_F(PanelVisuals, SkeletonVisualsGetTheRuntimeAndTheConstructionScale) {
  Value spine = Value::record({{"file", "hero.json"}, {"scale", 2}});
  auto p = make(Value::record({{"scaler", "ui"}, {"spine", spine}, {"color", Value::list({1, 0, 0, 1})}}));
  ASSERT_EQ(skeletons.size(), 1u);
  // The skeleton is built at its own scale times the panel's factor, 2 × 2 = 4, yet the record
  // still says 2 afterwards. Were the 4 left in it, a second panel built from the same record
  // would get 8.
  EXPECT_EQ(skeletons[0]->builtScale, Value(4));
  EXPECT_EQ(spine["scale"], Value(2));
  EXPECT_EQ(spine["runtime"], Value("extended"));
  EXPECT_EQ(skeletons[0]->main->getColor().g, 1);  // the colour does not tint a skeleton
  EXPECT_EQ(p->getSpine(), skeletons[0]);

  // A scaler named in the spine record replaces the panel's and is not multiplied with it:
  // "popups" leaves the scale at 2, where the panel's "ui" would have made it 4.
  Value own = Value::record({{"file", "hero.json"}, {"scale", 2}, {"scaler", "popups"}});
  make(Value::record({{"scaler", "ui"}, {"spine", own}}));
  EXPECT_EQ(skeletons[1]->builtScale, Value(2));

  // Shown, updated, hidden and destroyed with the panel.
  p->show(layer);
  EXPECT_EQ(skeletons[0]->starts, 1);
  EXPECT_TRUE(layer->hasProp(skeletons[0]->main));
  step();
  step();
  // Asks for at least one update, so the test does not depend on how many of the two frames reach
  // the skeleton.
  EXPECT_GE(skeletons[0]->updates, 1);
  p->hide();
  EXPECT_EQ(skeletons[0]->stops, 1);
  // The lock reaches the skeleton although the panel is hidden by now.
  p->lock(true);
  EXPECT_TRUE(skeletons[0]->locked);
  p->destroy();
  EXPECT_TRUE(skeletons[0]->destroyed);
}

TEST_F(PanelVisuals, SkeletonTouchesComeFirstAndVisualTouchPriorityNeedsASlot) {
  auto root = make(Value::record(
      {{"size", pair(300, 300)},
       {"children", Value::record({{"id", "s"}, {"size", pair(100, 100)}, {"flags", NUI::Flags::VisualTouchPriority},
                                   {"spine", Value::record({{"file", "hero.json"}})}})}}));
  root->show(layer);
  auto s = root->find("s").first;
  int slotDowns = 0, panelDowns = 0;
  s->onTouch(T::Down, [&](const TouchPtr&) { ++panelDowns; return Value(); });
  // Turns a point measured from the centre with y upwards into a window position measured from the
  // top-left corner with y downwards: (30, 30) becomes (W / 2 + 30, H / 2 - 30).
  auto pick = [&](double x, double y) {
    return root->_findTouchable(std::make_shared<Touch>(Value(0), TouchPoint{x + W / 2.0, H / 2.0 - y}, T::Down));
  };
  // No slot callback yet: the flag takes the panel out everywhere.
  EXPECT_EQ(pick(0, 0), root);
  skeletons[0]->onTouch("button", Value(), Value(int(T::Down)), [&](const TouchPtr&) {
    ++slotDowns;
    return Value(true);
  });
  // The same point now finds the panel, because the skeleton has a callback there. (30, 30) lies
  // inside the panel's 100 × 100 box but outside the slot's reach of 10, so the search falls
  // through to the root.
  EXPECT_EQ(pick(0, 0), s);
  EXPECT_EQ(pick(30, 30), root);
  auto t = std::make_shared<Touch>(Value(0), TouchPoint{W / 2.0, H / 2.0}, T::Down);
  // The slot's callback returns true and takes the touch, so the panel's own Down callback must
  // not run.
  EXPECT_TRUE(root->handleTouch(t));
  EXPECT_EQ(slotDowns, 1);
  EXPECT_EQ(panelDowns, 0);
}

TEST_F(PanelVisuals, DebugVisualLabelsThePanelAboveItsRectangle) {
  // The label shows the text first, then the id as a string, and stays empty when the panel has
  // neither. The rectangle takes the panel's priority 3 and the label one more, so the rectangle
  // does not cover it.
  auto byText = make(Value::record({{"id", "box"}, {"text", "Hello"}, {"debug", true}, {"size", pair(50, 40)}, {"priority", 3}}));
  auto dbg = byText->getDebugVisual();
  ASSERT_TRUE(dbg);
  EXPECT_EQ(dbg->label()->getString(), Value("Hello"));
  EXPECT_EQ(dbg->rectangle()->getPriority(), 3);
  EXPECT_EQ(dbg->label()->getPriority(), 4);
  EXPECT_EQ(dbg->rectangle()->getColor().a, 0.5);
  auto byId = make(Value::record({{"id", 7}, {"debug", true}}));
  EXPECT_EQ(byId->getDebugVisual()->label()->getString(), Value("7"));
  auto none = make(Value::record({{"debug", true}}));
  EXPECT_EQ(none->getDebugVisual()->label()->getString(), Value(""));
  // The debug props join and leave the layer together with the panel.
  byText->show(layer);
  EXPECT_TRUE(layer->hasProp(dbg->rectangle()));
  byText->hide();
  EXPECT_FALSE(layer->hasProp(dbg->rectangle()));
}

TEST_F(PanelVisuals, AHeadlessFrameShowsTheTreeClippedToItsRoot) {
  // A red 100 × 100 clipping root; a blue 40 × 40 child in its top-left corner; a blue child
  // that reaches 50 units beyond the root's right edge.
  auto root = make(Value::record(
      {{"size", pair(100, 100)},
       {"image", "red.png"},
       {"clipping", true},
       {"children", Value::list({Value::record({{"size", pair(40, 40)}, {"align", A::TopLeft}, {"image", "blue.png"}}),
                                 Value::record({{"size", pair(100, 20)}, {"pos", pair(60, -30)}, {"image", "blue.png"}})})}}));
  root->show(layer);
  platform::gfx::Stage::instance().setRenderTable({layer});
  // Opaque black, so that any pixel no panel has drawn reads as (0, 0, 0, 1) in the checks below.
  platform::gfx::Stage::instance().setClearColor({0, 0, 0, 1});
  platform::gfx::Stage::instance().render();
  platform::gfx::Image img = platform::gfx::Window::get().capture();
  // Converts centre-based coordinates with y upwards to a pixel column and row. Rows count from 0
  // at the top, hence the - 1: y = 0 is row H / 2 - 1.
  auto at = [&](double x, double y) { return img.at(int(x + W / 2), int(H / 2 - 1 - y)); };
  EXPECT_COLOR_NEAR(at(0, 0), 1, 0, 0, 1, 0.02);        // the root
  // The corner child covers x from -50 to -10 and y from 10 to 50, so this point is in it and
  // (-40, -10) is not.
  EXPECT_COLOR_NEAR(at(-40, 40), 0, 0, 1, 1, 0.02);     // the corner child
  EXPECT_COLOR_NEAR(at(-40, -10), 1, 0, 0, 1, 0.02);    // below the corner child
  // The wide child is centred on (60, -30) and covers x from 10 to 110. The root's edge is at x =
  // 50, so 45 shows blue, while 80 belongs to the child but is clipped away.
  EXPECT_COLOR_NEAR(at(45, -30), 0, 0, 1, 1, 0.02);     // the wide child inside the root
  EXPECT_COLOR_NEAR(at(80, -30), 0, 0, 0, 1, 0.02);     // clipped beyond the root's edge
  EXPECT_COLOR_NEAR(at(0, 80), 0, 0, 0, 1, 0.02);       // outside everything
}

TEST_F(PanelVisuals, TheVisualDrawsOverItsOwnDebugRectangle) {
  // A translucent grey debug rectangle and an opaque blue image of half the panel's size: the
  // image shows in its own colour, the rectangle around it.
  auto root = make(Value::record({{"size", pair(100, 100)},
                                  {"debug", true},
                                  {"image", Value::record({{"texture", "blue.png"}, {"size", pair(50, 50)}})}}));
  root->show(layer);
  // Hiding and showing again puts the props on the layer anew, which could reverse their order.
  // The second show() names no layer and returns to the earlier one.
  root->hide();
  root->show();  // the order holds after showing again
  platform::gfx::Stage::instance().setRenderTable({layer});
  platform::gfx::Stage::instance().setClearColor({0, 0, 0, 1});
  platform::gfx::Stage::instance().render();
  platform::gfx::Image img = platform::gfx::Window::get().capture();
  auto at = [&](double x, double y) { return img.at(int(x + W / 2), int(H / 2 - 1 - y)); };
  // Drawn the other way round, the half-transparent grey would veil the blue and give about (0.25,
  // 0.25, 0.75).
  EXPECT_COLOR_NEAR(at(0, 0), 0, 0, 1, 1, 0.02);         // the image, unveiled
  // This point is outside the image, which ends at 25, but inside the panel, which ends at 50. A
  // grey of 0.5 at alpha 0.5 over black gives 0.25.
  EXPECT_COLOR_NEAR(at(40, -40), 0.25, 0.25, 0.25, 1, 0.03);  // the debug rectangle's grey over black
}

}  // namespace
}  // namespace kelmora::nui

#include "kelmora/render/shaders/BlurShader.h"
#include "kelmora/render/system/RenderService.h"

namespace kelmora::nui {
namespace {

TEST_F(PanelVisuals, ALayerShaderPanelShowsItsVisualOnTheBlurLayerWhileShowing) {
  // The order matters: the main frame buffer has to exist before its buffer can be handed to the
  // blur.
  auto& rs = RenderService::instance();
  rs.initialize();
  rs.createWindow({double(W), double(H)});
  rs.initializeMainFrameBuffer();
  auto& blur = BlurShader::instance();
  blur.init("HUD", rs.getMainFrameBuffer()->getBuffer());
  Value blurValue = NUI::tables()["Shaders"]["Layer"]["Blur"];
  // The value in the table must be the same shared object as `blur`; otherwise the counts read
  // below would not be those the panels change.
  ASSERT_EQ(blurValue.as<BlurShader>().get(), &blur);

  // Without a visual of its own the panel gets a rectangle that fills its box.
  auto back = make(Value::record({{"size", pair(80, 60)}, {"layershader", blurValue}, {"debug", true}}));
  auto rect = std::dynamic_pointer_cast<ImageVisual>(back->getVisual());
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->getDeck()->rect().xMax, 40);
  back->show(layer);
  // Each shown panel adds one and each hidden one takes one away. The exact numbers assume that
  // nothing else is using the shared blur while this test runs.
  EXPECT_EQ(blur.getBlurCount(), 1);
  EXPECT_TRUE(blur.getLayer()->hasProp(rect->getProp()));
  // The debug rectangle stays on the ordinary layer; just the visual moves to the blur layer.
  EXPECT_TRUE(layer->hasProp(back->getDebugVisual()->rectangle()));

  // With an image, the image goes on the blur layer; two pushes nest.
  auto withImage = make(Value::record({{"size", pair(10, 10)}, {"layershader", blurValue}, {"image", "red.png"}}));
  withImage->show(layer);
  EXPECT_EQ(blur.getBlurCount(), 2);
  EXPECT_TRUE(blur.getLayer()->hasProp(std::dynamic_pointer_cast<ImageVisual>(withImage->getVisual())->getProp()));
  withImage->hide();
  back->hide();
  // Both panels have to be hidden before the count is back at 0, and the rectangle must then have
  // left the blur layer too.
  EXPECT_EQ(blur.getBlurCount(), 0);
  EXPECT_FALSE(blur.getLayer()->hasProp(rect->getProp()));
}

}  // namespace
}  // namespace kelmora::nui
