/*
 * Turns a panel's description into props or a skeleton and keeps them at the panel's place,
 * priority and clipping. A visual is built by initialize, put into a layer by show, moved by
 * updateLayout and updateClipping, taken out by hide and dropped by destroyVisual. Images and the
 * debug rectangle share one builder, imageObject, which hands back the quad deck so that later
 * layouts can resize the quad without a new prop. The image and skeleton initializers write into
 * the description they are given.
 */
#include <cmath>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/ui/nui/visuals/Visual.h"
#include "kelmora/render/shaders/Shaders.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/FontFactory.h"
#include "kelmora/render/system/Unpacker.h"

namespace kelmora::nui {

namespace {

// A function-local static exists from its first use, so a factory may be installed even from
// another file's static initializer.
SkeletonObjectFactory& factorySlot() {
  static SkeletonObjectFactory f;
  return f;
}

void applyColor(const platform::gfx::PropPtr& prop, const Value& color) {
  if (!prop || !color.isTable()) return;
  prop->setColor(color[1].asNumber(1), color[2].asNumber(1), color[3].asNumber(1),
                 color[4].isNil() ? 1.0 : color[4].asNumber(1));
}

platform::gfx::BlendMode blendOf(const Value& v) {
  std::string s = v.isString() ? v.asString() : "";
  if (s == "add") return platform::gfx::BlendMode::Add;
  if (s == "multiply") return platform::gfx::BlendMode::Multiply;
  if (s == "alpha") return platform::gfx::BlendMode::Alpha;
  if (s == "replace") return platform::gfx::BlendMode::Replace;
  return platform::gfx::BlendMode::Normal;
}

}  // namespace

void setSkeletonObjectFactory(SkeletonObjectFactory factory) { factorySlot() = std::move(factory); }
const SkeletonObjectFactory& skeletonObjectFactory() { return factorySlot(); }

// ---- Prop ----

void PropVisual::readOffset(const Value& cfg) {
  Value off = cfg["visualOffset"];
  _offsetX = off.isTable() ? off[1].asNumber() : 0;
  _offsetY = off.isTable() ? off[2].asNumber() : 0;
  // The multiplier applies to both offsets: {10, -4} with a multiplier of 0.5 becomes (5, -2).
  // They are assigned afresh above, so a second call does not scale twice.
  if (cfg["scaler"].truthy()) {
    double m = Unpacker::instance().multiplier(cfg["scaler"]);
    _offsetX *= m;
    _offsetY *= m;
  }
}

void PropVisual::initialize(const Value& cfg) { setup(cfg, cfg["prop"].as<platform::gfx::Prop>()); }

void PropVisual::setup(const Value& cfg, platform::gfx::PropPtr prop) {
  _prop = std::move(prop);
  readOffset(cfg);
  // Runs once the prop is built, so for an image the description's own color replaces the one in
  // the image record.
  if (_prop && !cfg["color"].isNil()) applyColor(_prop, cfg["color"]);
}

void PropVisual::show(const platform::gfx::LayerPtr& layer) {
  if (_prop && layer) layer->insertProp(_prop);
}

void PropVisual::hide(const platform::gfx::LayerPtr&) {
  if (!_prop) return;
  if (auto l = _prop->getLayer()) l->removeProp(_prop);
}

void PropVisual::updateLayout(Panel& panel, double x, double y) {
  if (!_prop) return;
  _prop->setLoc(x + _offsetX, y + _offsetY);
  _prop->setParent(panel.getProp());
  _prop->setPriority(panel.getPriority());
}

void PropVisual::updateClipping(const platform::gfx::ScissorRectPtr& rect) {
  if (_prop) _prop->setScissorRect(rect);
}

// Drops the reference only and touches no layer. Call hide first, since afterwards it has no prop
// left to remove.
void PropVisual::destroyVisual() { _prop.reset(); }

// ---- Image ----

Value ImageVisual::FlagsTable() {
  static Value t = Value::record({{"None", 0}, {"ScaleHorizontal", 1}, {"ScaleVertical", 2}, {"ScaleFill", 3}});
  return t;
}

Value ImageVisual::NO_SIZE() { return Value::list({0, 0}); }

platform::gfx::PropPtr ImageVisual::imageObject(const Value& record, std::shared_ptr<platform::gfx::QuadDeck>* deckOut) {
  Value texture = record["texture"];
  bool wrap = record["wrap"].truthy();
  std::shared_ptr<platform::gfx::QuadDeck> deck;
  if (texture.isTable()) {
    std::vector<std::string> names;
    for (std::size_t i = 1; i <= texture.len(); ++i) names.push_back(texture[int(i)].asString());
    deck = DeckService::instance().deckForMultiImage(names, wrap);
  } else {
    deck = DeckService::instance().deckForImage(texture.asString(), wrap).first;
  }
  double scale = record["scale"].isNil() ? 1.0 : record["scale"].asNumber(1);
  Value size = record["size"];
  // The rectangle is centred on the prop's origin: size {100, 40} with scale 2 gives corners
  // (-100, -40) and (100, 40). Without a size it is empty.
  double w = size.isTable() ? size[1].asNumber() * scale : 0;
  double h = size.isTable() ? size[2].asNumber() * scale : 0;
  deck->setRect(-w / 2, -h / 2, w / 2, h / 2);
  Value uv = record["uv"];
  if (uv.isTable()) deck->setUVRect(uv[1].asNumber(), uv[2].asNumber(), uv[3].asNumber(), uv[4].asNumber());
  auto prop = std::make_shared<platform::gfx::Prop>();
  prop->setDeck(deck);
  Value offset = record["offset"];
  if (offset.isTable()) prop->setLoc(offset[1].asNumber(), offset[2].asNumber());
  Value piv = record["pivot"];
  if (piv.isTable()) prop->setPiv(piv[1].asNumber(), piv[2].asNumber());
  applyColor(prop, record["color"]);
  if (!record["name"].isNil()) prop->fields().set("name", record["name"]);
  // Only a deck-adapting shader receives the deck and then shaderparams; for any other shader the
  // params are ignored.
  if (auto shader = record["shader"].as<platform::gfx::Shader>()) {
    if (auto adapting = std::dynamic_pointer_cast<DeckAdaptingShader>(shader)) {
      // A frame stored turned in its atlas swaps the shader's axes.
      auto image = std::dynamic_pointer_cast<ImageDeck>(deck);
      adapting->applyDeck(*deck, image && image->_rotated);
      if (!record["shaderparams"].isNil()) adapting->applyParams(record["shaderparams"]);
    }
    prop->setShader(shader);
  }
  if (!record["blend"].isNil()) prop->setBlendMode(blendOf(record["blend"]));
  if (deckOut) *deckOut = deck;
  return prop;
}

void ImageVisual::initialize(const Value& cfg) {
  Value image = cfg["image"];
  if (!image.isTable()) {
    image = Value::record({{"flags", Flags::ScaleFill}, {"texture", image}, {"color", cfg["color"]}});
    cfg.set("image", image);
  }
  _flags = image["flags"].asInt(Flags::None);
  _wrap = image["wrap"].truthy();
  Value size = image["size"];
  Value sc = cfg["scaler"];
  // A size equal to the screen size is not scaled. Otherwise the multiplier goes on top of the
  // record's own scale, so scale 2 with a multiplier of 0.5 is stored as 1, where imageObject
  // reads it.
  if (sc.truthy() && size.isTable() && !(size == NUI::ScreenSize())) {
    double m = Unpacker::instance().multiplier(sc);
    image.set("scale", m * (image["scale"].isNil() ? 1.0 : image["scale"].asNumber(1)));
  }
  if (size.isNil()) image.set("size", NO_SIZE());
  platform::gfx::PropPtr prop = imageObject(image, &_deck);
  setup(cfg, prop);
}

void ImageVisual::updateLayout(Panel& panel, double x, double y) {
  PropVisual::updateLayout(panel, x, y);
  if (!_deck) return;
  auto [W, H] = panel.getSize();
  auto& vs = panel.getVisualSize();
  double vw = vs ? (*vs)[0] : 0, vh = vs ? (*vs)[1] : 0;
  double xMin = -vw / 2, xMax = vw / 2, yMin = -vh / 2, yMax = vh / 2;
  // ScaleFill is both bits (1 | 2 = 3), so it passes both tests.
  if (_flags & Flags::ScaleHorizontal) {
    xMin = -W / 2;
    xMax = W / 2;
  }
  if (_flags & Flags::ScaleVertical) {
    yMin = -H / 2;
    yMax = H / 2;
  }
  _deck->setRect(xMin, yMin, xMax, yMax);
  // Repeats the texture at its visual size. A panel 200 wide with a 50 x 50 visual and
  // ScaleHorizontal has xMax = 100 and yMin = -25, which gives 100 / 25 = 4 and -25 / 25 = -1. The
  // size tests avoid dividing by zero.
  if (_wrap && vw != 0 && vh != 0) _deck->setUVRect(0, 0, xMax / (vw / 2), yMin / (vh / 2));
}

// ---- Spine ----

void SpineVisual::initialize(const Value& cfg) {
  // setup is not called here, so _prop stays null: getProp gives nothing for a skeleton and
  // cfg.color is not applied.
  readOffset(cfg);
  Value spine = cfg["spine"];
  if (!spine.isTable()) return;
  Value designScale = spine["scale"];
  if (cfg["scaler"].truthy() && spine["scaler"].isNil()) {
    double m = Unpacker::instance().multiplier(cfg["scaler"]);
    spine.set("scale", m * (designScale.isNil() ? 1.0 : designScale.asNumber(1)));
  }
  if (spine["runtime"].isNil()) spine.set("runtime", kDefaultSkeletonRuntime);
  if (auto& make = skeletonObjectFactory()) {
    _skeleton = make(cfg);
  } else {
    _skeleton = makeSkeletonObject(cfg);
  }
  // The scaled value is there for the build only. With scale 2 and a multiplier of 0.5 the factory
  // sees 1 and the table gets 2 back, so building again from the same description does not
  // compound. A missing scale comes back as 1.
  spine.set("scale", designScale.isNil() ? Value(1) : designScale);
}

void SpineVisual::show(const platform::gfx::LayerPtr& layer) {
  if (!_skeleton) return;
  _skeleton->start();
  _skeleton->show(layer);
}

void SpineVisual::update(double deltaTime) {
  if (_skeleton) _skeleton->update(deltaTime);
}

SpineVisual& SpineVisual::onTouch(const std::string& slot, const Value& attachment, const Value& touchType,
                                  SkeletonObject::SlotCallback callback) {
  if (_skeleton) _skeleton->onTouch(slot, attachment, touchType, std::move(callback));
  return *this;
}

SpineVisual& SpineVisual::clearTouch(const std::string& slot, const Value& attachment, const Value& touchType) {
  if (_skeleton) _skeleton->clearTouch(slot, attachment, touchType);
  return *this;
}

void SpineVisual::lock(bool locked) {
  if (_skeleton) _skeleton->lock(locked);
}

// With no skeleton, as when the description has no spine table, the point test and the touch
// handlers below answer false.
bool SpineVisual::isPointOnVisual(double x, double y) { return _skeleton && _skeleton->hasTouchableOnPoint(x, y); }
bool SpineVisual::onTouchEnter(const TouchPtr& t) { return _skeleton && _skeleton->onTouchEnter(t); }
bool SpineVisual::onTouchMove(const TouchPtr& t) { return _skeleton && _skeleton->onTouchMove(t); }
bool SpineVisual::onTouchCancel(const TouchPtr& t) { return _skeleton && _skeleton->onTouchCancel(t); }
bool SpineVisual::onTouchRelease(const TouchPtr& t) { return _skeleton && _skeleton->onTouchRelease(t); }
bool SpineVisual::onMouseMove(const TouchPtr& t) { return _skeleton && _skeleton->onMouseMove(t); }

void SpineVisual::updateLayout(Panel& panel, double x, double y) {
  if (!_skeleton) return;
  if (auto main = _skeleton->getMainProp()) {
    main->setLoc(x + _offsetX, y + _offsetY);
    main->setParent(panel.getProp());
  }
  _skeleton->setPriority(panel.getPriority());
}

void SpineVisual::updateClipping(const platform::gfx::ScissorRectPtr& rect) {
  if (_skeleton) _skeleton->setScissorRect(rect);
}

void SpineVisual::hide(const platform::gfx::LayerPtr&) {
  if (!_skeleton) return;
  _skeleton->hide();
  // Stopping at once would cut a hide animation short; while one plays, the skeleton keeps running
  // and leaves the layer at its end.
  if (!_skeleton->isHiding()) _skeleton->stop();
}

void SpineVisual::destroyVisual() {
  // Called explicitly because others may have copied the pointer from getSpine, so the reset need
  // not end the skeleton.
  if (_skeleton) _skeleton->destroy();
  _skeleton.reset();
}

// ---- Debug ----

void DebugVisual::initialize(Panel& panel, const Value& cfg) {
  // The extra panel parameter means this does not override Visual::initialize: a call through a
  // Visual pointer reaches the empty base version.
  auto [W, H] = panel.getSize();
  Value color = cfg["color"].isTable()
                    ? cfg["color"]
                    : Value::list({DEFAULT_COLOR[0], DEFAULT_COLOR[1], DEFAULT_COLOR[2], DEFAULT_COLOR[3]});
  Value record = Value::record({{"texture", DEFAULT_IMAGE}, {"size", Value::list({W, H})}, {"color", color}});
  _visual = ImageVisual::imageObject(record, &_deck);

  Value fontFile = config()["fonts"]["kelmora"];
  // With no font file configured both stay null; the label is still built, but with no font set
  // and no shadow.
  platform::gfx::FontPtr font = fontFile.isNil() ? nullptr : FontFactory::instance().getFont(fontFile, FONT_SIZE);
  platform::gfx::FontPtr shadowFont = fontFile.isNil() ? nullptr : FontFactory::instance().getFont(fontFile, FONT_SIZE, 1);
  _text = std::make_shared<platform::gfx::TextBox>();
  if (font) _text->setFont(font);
  _text->setTextSize(FONT_SIZE);
  _text->setColor(1, 1, 1, 0.5);
  if (shadowFont) {
    _shadow = _text->setupShadow(shadowFont);
    if (_shadow) _shadow->setColor(0, 0, 0, 0.5);
  }
  Value label = cfg["text"];
  if (label.isNil()) label = panel.getId();
  _text->setString(label.isNil() ? Value("") : Value(label.toString()));
  _text->setYFlip(true);
  // As a child of the rectangle the label moves with it, so updateLayout sets a location on the
  // rectangle alone.
  _text->setParent(_visual);
}

void DebugVisual::show(const platform::gfx::LayerPtr& layer) {
  // initialize creates rectangle, deck and label together and destroyVisual drops them together,
  // so testing _visual covers all three. The shadow depends on the font and is tested by itself.
  if (!layer || !_visual) return;
  layer->insertProp(_visual);
  layer->insertProp(_text);
  if (_shadow) layer->insertProp(_shadow);
}

void DebugVisual::hide(const platform::gfx::LayerPtr&) {
  for (const platform::gfx::PropPtr& p : {platform::gfx::PropPtr(_shadow), platform::gfx::PropPtr(_text), _visual}) {
    if (!p) continue;
    if (auto l = p->getLayer()) l->removeProp(p);
  }
}

void DebugVisual::updateLayout(Panel& panel, double x, double y) {
  if (!_visual) return;
  auto [W, H] = panel.getSize();
  _visual->setLoc(x, y);
  _deck->setRect(-W / 2, -H / 2, W / 2, H / 2);
  _text->setRect(-W / 2, -H / 2, W / 2, H / 2);
  if (_shadow) _shadow->setRect(-W / 2, -H / 2, W / 2, H / 2);
  _visual->setPriority(panel.getPriority());
  _text->setPriority(panel.getPriority() + 1);
  _visual->setParent(panel.getProp());
}

void DebugVisual::updateClipping(const platform::gfx::ScissorRectPtr& rect) {
  if (_visual) _visual->setScissorRect(rect);
  if (_text) _text->setScissorRect(rect);
}

DebugVisual::~DebugVisual() {
  // Covers a visual dropped without destroyVisual, which resets _text and so leaves nothing to do
  // here.
  if (_text) _text->releaseShadow();
}

void DebugVisual::destroyVisual() {
  if (_text) _text->releaseShadow();
  _visual.reset();
  _text.reset();
  _shadow.reset();
  _deck.reset();
}

}  // namespace kelmora::nui
