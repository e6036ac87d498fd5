// The prop factory's image, frame-animation and particle props.
#include "kelmora/render/system/PropFactory.h"

#include <gtest/gtest.h>

#include "kelmora/render/animation/AnimationTestSupport.h"
#include "kelmora/render/particles/ParticleTestSupport.h"
#include "kelmora/render/shaders/Shaders.h"
#include "kelmora/render/system/DeckServiceTestSupport.h"

namespace kelmora {
namespace {

// Records what the factory hands a deck-adapting shader, and when.
class RecordingShader : public DeckAdaptingShader {
 public:
  // Each call adds an entry to both lists, so their length tells how often a deck was handed over,
  // and the same index in both belongs to the same call.
  void applyDeck(const std::array<float, 8>& uvQuad, bool turned) override {
    decks.push_back(uvQuad);
    rotated.push_back(turned);
  }
  // The parameter hides the field of the same name, hence this->. Only the latest parameters are
  // kept.
  void applyParams(const Value& params) override { this->params = params; }
  std::vector<std::array<float, 8>> decks;
  std::vector<bool> rotated;
  Value params;
};

class PropFactoryTest : public ::testing::Test {
 protected:
  // Two pictures of different colours, written before each test so that the records can name them.
  // Members are built before SetUp runs, so the bundle folder already exists.
  void SetUp() override {
    bundle.bundle.flat("a.png", 8, 8, {255, 0, 0, 255});
    bundle.bundle.flat("b.png", 8, 8, {0, 255, 0, 255});
  }
  PropFactory& pf() { return PropFactory::instance(); }
  test::ParticleBundle bundle;
  platform::gfx::LayerPtr layer = std::make_shared<platform::gfx::Layer>();
};

TEST_F(PropFactoryTest, ImageRecordsBecomePlacedPropsInTheLayer) {
  Value cfg = Value::record({{"texture", "a.png"},
                             {"size", Value::list({40, 20})},
                             {"scale", 0.5},
                             {"offset", Value::list({3, 4})},
                             {"pivot", Value::list({1, 2})},
                             {"color", Value::list({0.5, 0.25, 1, 0.5})},
                             {"name", "badge"},
                             {"blend", "add"}});
  auto prop = pf().imageObject(layer, cfg);
  ASSERT_TRUE(prop);
  EXPECT_TRUE(layer->hasProp(prop));
  auto deck = std::dynamic_pointer_cast<platform::gfx::QuadDeck>(prop->getDeck());
  ASSERT_TRUE(deck);
  // The scale acts on the size: 40 × 20 becomes 20 × 10, centred on the origin, so x starts at -10
  // and y ends at 5.
  EXPECT_DOUBLE_EQ(deck->rect().xMin, -10);
  EXPECT_DOUBLE_EQ(deck->rect().yMax, 5);
  // Offset and pivot are taken as written; the scale of 0.5 does not touch them.
  EXPECT_DOUBLE_EQ(prop->getLoc().x, 3);
  EXPECT_DOUBLE_EQ(prop->getPiv().y, 2);
  EXPECT_FLOAT_EQ(prop->getColor().g, 0.25f);
  EXPECT_EQ(prop->fields()["name"], Value("badge"));
  EXPECT_EQ(prop->getBlendMode(), platform::gfx::BlendMode::Add);
  EXPECT_FALSE(prop->getShader());

  // Without a layer nothing is inserted; the first positional element names the texture.
  auto loose = pf().imageObject(nullptr, Value::record({{1, "b.png"}, {"size", Value::list({8, 8})}}));
  // The prop is still complete, with deck and texture, and the caller can insert it later.
  EXPECT_EQ(loose->getLayer(), nullptr);
  ASSERT_TRUE(loose->getDeck()->texture());
  EXPECT_EQ(loose->getBlendMode(), platform::gfx::BlendMode::Normal);
}

TEST_F(PropFactoryTest, AListOfTexturesMakesAMultiTextureInListOrder) {
  // The textures are fetched first in the order a, b, the reverse of the record's list. The
  // pointer checks below thus show that the slots follow the list and not the order of loading,
  // and that the factory uses the service's shared textures.
  auto a = DeckService::instance().deckForImage("a.png").first->texture();
  auto b = DeckService::instance().deckForImage("b.png").first->texture();
  auto prop = pf().imageObject(layer, Value::record({{"texture", Value::list({"b.png", "a.png"})},
                                                     {"size", Value::list({8, 8})}}));
  const auto& textures = prop->getDeck()->textures();
  ASSERT_EQ(textures.size(), 2u);
  EXPECT_EQ(textures[0], b);
  EXPECT_EQ(textures[1], a);
}

TEST_F(PropFactoryTest, ShadersSeeTheFinalUVsAndTheirParameters) {
  auto adapting = std::make_shared<RecordingShader>();
  auto prop = pf().imageObject(layer, Value::record({{"texture", "a.png"},
                                                     {"size", Value::list({8, 8})},
                                                     {"uv", Value::list({0, 0.5, 0.5, 0})},
                                                     {"shader", Value(adapting)},
                                                     {"shaderparams", Value::record({{"k", 2}})}}));
  EXPECT_EQ(prop->getShader(), adapting);
  // One prop means exactly one handover. A second call with unfinished UVs would show up here as a
  // second entry.
  ASSERT_EQ(adapting->decks.size(), 1u);
  auto deck = std::dynamic_pointer_cast<platform::gfx::QuadDeck>(prop->getDeck());
  // The record's "uv" covers only part of the picture, so a deck handed over too early would give
  // different corners.
  EXPECT_EQ(adapting->decks[0], deck->uvQuad()) << "the deck is handed over after its UV rectangle";
  EXPECT_EQ(adapting->params["k"], Value(2));
  EXPECT_FALSE(adapting->rotated[0]);

  // An atlas frame stored turned tells the shader so.
  bundle.bundle.flat("ui/sheet.png", 32, 32, {0, 0, 255, 255});
  bundle.bundle.text("ui/sheet.atlas", R"({"frames": {"turned.png": {"frame": {"x": 0, "y": 0, "w": 16, "h": 8},
      "rotated": true, "trimmed": false, "spriteSourceSize": {"x": 0, "y": 0, "w": 16, "h": 8},
      "sourceSize": {"w": 16, "h": 8}}}, "meta": {"image": "ui/sheet.png", "size": {"w": 32, "h": 32}}})");
  // The metadata must be loaded before the prop is made: there is no picture file ui/turned.png,
  // only the frame that the atlas lists as turned.png.
  ASSERT_TRUE(DeckService::instance().loadAtlasMetadata("ui/sheet.atlas", false));
  pf().imageObject(layer, Value::record({{"texture", "ui/turned.png"}, {"size", Value::list({16, 8})},
                                         {"shader", Value(adapting)}}));
  // The same shader object serves both props, so the atlas frame's entry is the second one.
  ASSERT_EQ(adapting->rotated.size(), 2u);
  EXPECT_TRUE(adapting->rotated[1]);

  // A plain shader is simply taken.
  auto plain = std::make_shared<platform::gfx::Shader>();
  // The parameters are a bare number here, which a shader that does not adapt to decks never gets
  // to see.
  auto other = pf().imageObject(layer, Value::record({{"texture", "a.png"}, {"size", Value::list({8, 8})},
                                                      {"shader", Value(plain)}, {"shaderparams", 1}}));
  EXPECT_EQ(other->getShader(), plain);
}

// Two names lead to Add, while unknown names and values that are not strings fall back to Normal
// instead of failing.
TEST_F(PropFactoryTest, BlendNames) {
  const std::pair<Value, platform::gfx::BlendMode> cases[] = {
      {Value("add"), platform::gfx::BlendMode::Add},           {Value("additive"), platform::gfx::BlendMode::Add},
      {Value("multiply"), platform::gfx::BlendMode::Multiply}, {Value("alpha"), platform::gfx::BlendMode::Alpha},
      {Value("replace"), platform::gfx::BlendMode::Replace},   {Value("odd"), platform::gfx::BlendMode::Normal},
      {Value(3), platform::gfx::BlendMode::Normal},
  };
  for (const auto& [v, mode] : cases) EXPECT_EQ(PropFactory::blendMode(v), mode) << v.toString();
}

// The effect's own start size is 16. The scale in the record and the scale passed to the factory
// multiply: 16 × 0.5 × 3 = 24.
TEST_F(PropFactoryTest, ParticleRecordsGiveTheCarrierPropUnstarted) {
  struct Case {
    Value particle;
    double scale;
    double startSize;
  };
  const Case cases[] = {
      {Value("fx/sparks.pex"), 1, 16},
      {Value("fx/sparks.pex"), 2, 32},
      {Value::record({{"file", "fx/sparks.pex"}, {"scale", 0.5}}), 1, 8},
      {Value::record({{"file", "fx/sparks.pex"}, {"scale", 0.5}}), 3, 24},
  };
  for (const auto& c : cases) {
    auto prop = pf().particleObject(layer, Value::record({{"particle", c.particle}, {"offset", Value::list({7, 9})}}),
                                    c.scale);
    ASSERT_TRUE(prop);
    // The effect travels in the prop's fields; this is how a caller gets from the returned prop to
    // start and destroy.
    auto effect = prop->fields()["particle"].as<particles::Particle>();
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->getFile(), "fx/sparks.pex");
    EXPECT_DOUBLE_EQ(effect->getPlugin()->startSize, c.startSize);
    EXPECT_DOUBLE_EQ(prop->getLoc().x, 7);
    EXPECT_DOUBLE_EQ(prop->getLoc().y, 9);
    EXPECT_FALSE(effect->isActive());
    // The carrier is returned but not yet in the layer. Props appear there only once the effect
    // starts.
    EXPECT_EQ(layer->propCount(), 0u);
    effect->start();
    EXPECT_EQ(layer->propCount(), 2u);
    // All cases share the fixture's layer, so each has to clear its props for the next one to find
    // the layer empty again.
    effect->destroy();
  }
}

TEST_F(PropFactoryTest, FrameAnimationPropsHangFromTheControllersTransform) {
  test::AnimationBundle anims;
  Value cfg = test::animationCfg("playback.json");
  cfg.set("id", "walker");
  cfg.set("offset", Value::list({1, 2}));
  cfg.set("size", Value::list({20, 10}));
  cfg.set("play_once", true);
  cfg.set("animation", "run");
  // What comes back is the transform, not the visible prop. Moving it moves the main prop, which
  // has it as parent.
  auto transform = pf().frameAnimation(layer, cfg);
  ASSERT_TRUE(transform);
  auto controller = transform->fields()["animationController"].as<AnimationController>();
  ASSERT_TRUE(controller);
  EXPECT_EQ(transform->fields()["frameid"], Value("walker"));
  ASSERT_TRUE(controller->getCurrentAnimation());
  EXPECT_EQ(controller->getCurrentAnimation()->name(), "run");
  // The main prop: in the layer, hanging from the transform, with the record's fields.
  platform::gfx::PropPtr main;
  // The main prop is not returned, so it is found as the prop in the layer that refers to the same
  // controller but is not the transform.
  for (const auto& p : layer->props()) {
    if (p->fields()["animationController"].as<AnimationController>() == controller && p != transform) main = p;
  }
  ASSERT_TRUE(main);
  EXPECT_EQ(main->getParent(), transform);
  EXPECT_EQ(main->fields()["frameid"], Value("walker"));
  // Lists count from 1, so this is the width 20.
  EXPECT_EQ(main->fields()["size"][1], Value(20));
  EXPECT_EQ(main->fields()["layer"].as<platform::gfx::Layer>(), layer);

  EXPECT_EQ(pf().frameAnimation(nullptr, cfg), nullptr) << "a layer is required";
}

// A destroyed frame animation is freed once its owner lets go: neither its props nor its
// controller keep the other alive.
TEST_F(PropFactoryTest, ADestroyedFrameAnimationIsFreedWithItsProps) {
  test::AnimationBundle anims;
  Value cfg = test::animationCfg("playback.json");
  cfg.set("id", "walker");
  cfg.set("animation", "run");
  // Weak pointers declared outside the block outlive the strong ones inside it, so they can tell
  // afterwards whether the objects are gone.
  std::weak_ptr<AnimationController> controllerLeft;
  std::weak_ptr<platform::gfx::Prop> transformLeft, mainLeft;
  {
    auto transform = pf().frameAnimation(layer, cfg);
    ASSERT_TRUE(transform);
    auto controller = transform->fields()["animationController"].as<AnimationController>();
    ASSERT_TRUE(controller);
    for (const auto& p : layer->props()) {
      if (p != transform && p->fields()["animationController"].as<AnimationController>() == controller) mainLeft = p;
    }
    // An empty weak pointer also counts as expired. Without this check the last expectation would
    // pass even if the main prop had never been found.
    ASSERT_FALSE(mainLeft.expired());
    controllerLeft = controller;
    transformLeft = transform;
    // Destroying comes before the block ends and drops the last local references. The layer
    // belongs to the fixture and lives on, so a prop left in it would stay alive and fail the
    // checks below.
    controller->destroy();
  }
  EXPECT_TRUE(controllerLeft.expired()) << "the controller";
  EXPECT_TRUE(transformLeft.expired()) << "the transform prop";
  EXPECT_TRUE(mainLeft.expired()) << "the main prop";
}

}  // namespace
}  // namespace kelmora
