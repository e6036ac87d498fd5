/*
 * Turns script records into props and skeleton objects, reading each field, filling in its default
 * and applying it to a newly made object. Decks come from DeckService, while frame animations,
 * particles and skeletons are handed to their own classes, which load them. The builders share no
 * state and do not call one another; what they have in common is readPair, which treats a missing
 * pair as "leave the default". Within a builder the order of steps matters, because shaders and
 * controllers look at what was set before them.
 */
#include "kelmora/render/system/PropFactory.h"

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/render/shaders/Shaders.h"
#include "kelmora/render/spine/NativeSkeletonObject.h"
#include "kelmora/render/spine/ScriptSkeletonObject.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/DeckService.h"
#include "platform/core/Assert.h"

namespace kelmora {

namespace {

LoggerHandle log("kelmora.system.PropFactory");

// Leaves x and y untouched when the value is not a table, so a caller either presets them or uses
// them only after a true result.
bool readPair(const Value& v, double& x, double& y) {
  if (!v.isTable()) return false;
  x = v[1].asNumber();
  y = v[2].asNumber();
  return true;
}

// Missing channels count as 1, so {1, 0, 0} gives opaque red. Hex text that does not parse, or a
// value of another type, leaves the prop's colour as it was.
void applyColor(const platform::gfx::PropPtr& prop, const Value& color) {
  if (color.isTable()) {
    prop->setColor(color[1].asNumber(1), color[2].asNumber(1), color[3].asNumber(1), color[4].asNumber(1));
  } else if (color.isString()) {
    if (auto c = platform::gfx::Color::fromHex(color.asString())) prop->setColor(*c);
  }
}

}  // namespace

Logger& PropFactory::logger() { return log.get(); }

// The match is case-sensitive, and "additive" is accepted as a second spelling of "add". A value
// that is not text ends at Normal.
platform::gfx::BlendMode PropFactory::blendMode(const Value& v) {
  std::string s = v.isString() ? v.asString() : "";
  if (s == "add" || s == "additive") return platform::gfx::BlendMode::Add;
  if (s == "multiply") return platform::gfx::BlendMode::Multiply;
  if (s == "alpha") return platform::gfx::BlendMode::Alpha;
  if (s == "replace") return platform::gfx::BlendMode::Replace;
  return platform::gfx::BlendMode::Normal;
}

platform::gfx::PropPtr PropFactory::imageObject(const platform::gfx::LayerPtr& layer, const Value& cfg) {
  auto prop = std::make_shared<platform::gfx::Prop>();
  // The named field wins; the positional element is read only when `texture` is nil.
  Value texture = cfg["texture"].isNil() ? cfg[1] : cfg["texture"];
  bool wrap = cfg["wrap"].truthy();
  std::shared_ptr<platform::gfx::QuadDeck> deck;
  if (texture.isTable()) {
    std::vector<std::string> names;
    // Script lists count from 1, so the loop includes len() itself.
    for (std::size_t i = 1; i <= texture.len(); ++i) names.push_back(texture[static_cast<int>(i)].asString());
    deck = DeckService::instance().deckForMultiImage(names, wrap);
  } else {
    deck = DeckService::instance().deckForImage(texture.asString(), wrap).first;
  }
  double w = 0, h = 0;
  // When assertions are off, a record without a size is logged and building goes on with w and h
  // at 0, which gives a quad of no area.
  if (!readPair(cfg["size"], w, h)) {
    KEL_ASSERT(false, "image record without size");
    log->error("image record without size:", texture);
  }
  double s = cfg["scale"].asNumber(1);
  // The rectangle is centred on the prop's origin: size {100, 50} with scale 2 spans -100 to 100
  // across and -50 to 50 up.
  deck->setRect(-w * s / 2, -h * s / 2, w * s / 2, h * s / 2);
  Value uv = cfg["uv"];
  if (uv.isTable()) deck->setUVRect(uv[1].asNumber(), uv[2].asNumber(), uv[3].asNumber(), uv[4].asNumber());
  prop->setDeck(deck);
  double x = 0, y = 0;
  if (readPair(cfg["offset"], x, y)) prop->setLoc(x, y);
  if (readPair(cfg["pivot"], x, y)) prop->setPiv(x, y);
  if (!cfg["color"].isNil()) applyColor(prop, cfg["color"]);
  if (!cfg["name"].isNil()) prop->fields().set("name", cfg["name"]);
  if (auto shader = cfg["shader"].as<platform::gfx::Shader>()) {
    // A shader of any other class is attached as it is, and `shaderparams` is then not read.
    if (auto adapting = std::dynamic_pointer_cast<DeckAdaptingShader>(shader)) {
      // A frame stored turned in its atlas swaps the shader's axes.
      auto image = std::dynamic_pointer_cast<ImageDeck>(deck);
      adapting->applyDeck(*deck, image && image->_rotated);
      if (!cfg["shaderparams"].isNil()) adapting->applyParams(cfg["shaderparams"]);
    }
    prop->setShader(shader);
  }
  if (!cfg["blend"].isNil()) prop->setBlendMode(blendMode(cfg["blend"]));
  // Without a layer the prop is returned unattached, and the caller has to insert it somewhere
  // before it can be drawn.
  if (layer) layer->insertProp(prop);
  return prop;
}

// Two props are involved: the one made here goes into the layer and is given to the controller,
// and the controller's transform prop is what the caller gets. Both refer to the controller
// through their fields, so script code can reach it from either.
platform::gfx::PropPtr PropFactory::frameAnimation(const platform::gfx::LayerPtr& layer, const Value& cfg, const Value& parts,
                                         const Value& partColors, const Value& partShaders) {
  if (!layer) {
    log->error("frame animation without a layer:", cfg["id"]);
    return nullptr;
  }
  auto prop = std::make_shared<platform::gfx::Prop>();
  // This is a handle to the prop's own field table, so values set through it are visible to
  // whoever holds the prop. The fields below are filled in before the controller is created and
  // receives the prop.
  Value f = prop->fields();
  f.set("layer", Value(layer));
  layer->insertProp(prop);
  f.set("frameid", cfg["id"]);
  f.set("offset", cfg["offset"]);
  f.set("extra_offset", cfg["extra_offset"]);
  f.set("size", cfg["size"]);

  auto controller = AnimationController::create(cfg, prop, parts, partColors, partShaders);
  // Only a real boolean true counts, not merely a truthy value. The flag is set before the
  // starting animation, so it is already in force when that is chosen.
  if (cfg["play_once"].isBool() && cfg["play_once"].asBool()) controller->setPlayOnce(true);
  if (cfg["animation"].isString()) controller->set(cfg["animation"].asString());

  const auto& transform = controller->getTransformProp();
  if (!transform) return nullptr;
  transform->fields().set("animationController", Value(controller));
  transform->fields().set("frameid", cfg["id"]);
  f.set("animationController", Value(controller));
  return transform;
}

// The record's own scale and the argument multiply: a file scale of 0.5 with a `scale` of 2 loads
// the effect at 1. A plain file name has a file scale of 1.
platform::gfx::PropPtr PropFactory::particleObject(const platform::gfx::LayerPtr& layer, const Value& cfg, double scale) {
  Value particle = cfg["particle"];
  std::string file;
  double fileScale = 1;
  if (particle.isTable()) {
    file = particle["file"].asString();
    fileScale = particle["scale"].asNumber(1);
  } else {
    file = particle.asString();
  }
  auto effect = particles::Particle::create(layer);
  effect->load(file, fileScale * scale);
  double x = 0, y = 0;
  if (readPair(cfg["offset"], x, y)) effect->getProp()->setLoc(x, y);
  return effect->getProp();
}

// The runtime name is compared exactly, so an absent or unknown one matches neither test and falls
// through to the script runtime. The actions and animation callbacks reach only the script and
// native objects; the SpineObject branch does not pass them on.
ObjectPtr PropFactory::skeletonObject(const platform::gfx::LayerPtr& layer, const Value& settings, const Value& actions,
                                      const Value& animationCallbacks) {
  Value runtime = settings["spine"]["runtime"];
  if (runtime == Value("c++")) {
    return spine::SkeletonObject::make<spine::NativeSkeletonObject>(layer, settings, actions, animationCallbacks);
  }
  if (runtime == Value(spine::SpineObject::RUNTIME)) {
    auto object = spine::SpineObject::create(layer, settings);
    // The layer's offset goes on top of the skeleton's own position (its `spine.offset`).
    double x = 0, y = 0;
    // A skeleton standing at (10, 20) with an offset of {5, -5} ends at (15, 15). Creation may
    // give null, which is returned as it is.
    if (object && readPair(settings["offset"], x, y)) {
      const auto own = object->getMainProp()->getLoc();
      object->setLoc(own.x + x, own.y + y);
    }
    return object;
  }
  return spine::SkeletonObject::make<spine::ScriptSkeletonObject>(layer, settings, actions, animationCallbacks);
}

}  // namespace kelmora
