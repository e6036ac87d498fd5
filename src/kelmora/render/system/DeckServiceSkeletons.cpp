/*
 * Builds posed skeletons from skeleton files and makes the prop of each attachment on demand.
 * spineSkeleton fills in the options, takes a pooled skeleton of the same file and scale or reads
 * a new one, then refreshes its layer and settings before posing it. createImage makes either a
 * text box or an image, records it in the skeleton's props and propsBySlot, and completes mask
 * links that were waiting for it. The loader's layer has to be current before the skeleton is
 * posed or given a skin, because createImage inserts new props there.
 */
#include "kelmora/render/system/DeckServiceSkeletons.h"

#include <algorithm>
#include <cmath>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/render/shaders/SlotMaskShader.h"
#include "kelmora/foundation/system/BundleFiles.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/FontFactory.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/render/system/DeckServiceTextSlots.h"
#include "lib/spine/SkeletonJson.h"
#include "platform/os/Files.h"

namespace kelmora {

namespace {

LoggerHandle log("kelmora.system.DeckService");

// Named fields win over list positions, and a missing coordinate counts as 0, so a table with only
// x = 5 gives (5, 0). Anything but a table gives no pair, which layout treats differently from a
// pair of zeros.
std::optional<std::pair<double, double>> pairOf(const Value& v) {
  if (!v.isTable()) return std::nullopt;
  Value x = v["x"].isNil() ? v[1] : v["x"];
  Value y = v["y"].isNil() ? v[2] : v["y"];
  return std::make_pair(x.asNumber(0), y.asNumber(0));
}

platform::gfx::PropPtr propField(const platform::gfx::PropPtr& p, const char* key) { return p->fields()[key].as<platform::gfx::Prop>(); }

}  // namespace

// ---- the default source

std::string SkeletonPropSource::pathForBundleFile(const std::string& name) {
  return DeckService::instance().bundlePath(name);
}

std::shared_ptr<platform::gfx::QuadDeck> SkeletonPropSource::deckForImage(const std::string& image) {
  return DeckService::instance().deckForImage(image).first;
}

std::shared_ptr<platform::gfx::QuadDeck> SkeletonPropSource::deckForMultiImage(const std::vector<std::string>& images) {
  return DeckService::instance().deckForMultiImage(images);
}

platform::gfx::FontPtr SkeletonPropSource::getFont(const std::string& file, int size, int outline) {
  return FontFactory::instance().getFont(Value(file), Value(size), Value(outline));
}

double SkeletonPropSource::multiplier(const std::string& name) { return Unpacker::instance().multiplier(Value(name)); }

namespace {
// The hook lives in a function so that it is constructed on first use; code that installs it
// during static initialisation cannot run ahead of it. All sources share this one hook.
SkeletonPropSource::ElementPropHook& elementHook() {
  static SkeletonPropSource::ElementPropHook hook;
  return hook;
}
}  // namespace

void SkeletonPropSource::setElementPropHook(ElementPropHook hook) { elementHook() = std::move(hook); }

// With no hook installed the answer is null, and makeImage goes on to test the other kinds of
// override.
platform::gfx::PropPtr SkeletonPropSource::elementProp(const Value& element) {
  const auto& hook = elementHook();
  return hook ? hook(element) : nullptr;
}

// The default shader needs only the camera; the masked prop is there for sources that override
// this.
ObjectPtr SkeletonPropSource::makeMaskShader(const platform::gfx::PropPtr&, const platform::gfx::CameraPtr& camera) {
  return std::make_shared<spine::MaskShader>(camera);
}

// An object of another class, or a null one, gives no shader rather than an error.
platform::gfx::ShaderPtr SkeletonPropSource::shaderOf(const ObjectPtr& maskShader) {
  auto m = std::dynamic_pointer_cast<spine::MaskShader>(maskShader);
  return m ? m->getShader() : nullptr;
}

void SkeletonPropSource::linkMask(const ObjectPtr& maskShader, const platform::gfx::PropPtr& maskProp, const platform::gfx::LayerPtr& layer) {
  if (auto m = std::dynamic_pointer_cast<spine::MaskShader>(maskShader)) m->linkProp(maskProp, layer);
}

// ---- text boxes of text slots

SkeletonTextBox::SkeletonTextBox(double scale) {
  textScale = scale;
  // The qualified call goes past this class's override, so a size set through here is not
  // multiplied by textScale.
  otherSetTextSize = [](platform::gfx::TextBox& box, double size) { box.platform::gfx::TextBox::setTextSize(size); };
}

// A box with textScale 0.5 that is given size 40 passes 20 to the base class.
void SkeletonTextBox::setTextSize(double size) { platform::gfx::TextBox::setTextSize(size * textScale.value_or(1)); }

// A null shader passes straight through to the base class.
void SkeletonTextBox::setShader(platform::gfx::ShaderPtr shader) {
  if (shader && shader->text) shader = shader->text;
  platform::gfx::TextBox::setShader(std::move(shader));
}

// ---- the image factory

ScriptAttachmentLoader::ScriptAttachmentLoader(platform::gfx::LayerPtr layer_, Value options, SkeletonPropSourcePtr source_)
    : layer(std::move(layer_)), _options(std::move(options)), source(std::move(source_)) {}

::spine::AttachmentImage ScriptAttachmentLoader::createImage(const ::spine::AttachmentPtr& attachment,
                                                             ::spine::Slot& slot, ::spine::Skeleton& skeleton) {
  const ::spine::RegionAttachment& att = *attachment;
  // The slot's name alone decides between text and image; the attachment's own name plays no part.
  const bool text = textslots::isTextSlot(slot.name(), _options["ignoreText"]);
  platform::gfx::PropPtr prop = text ? makeTextBox(att, slot, skeleton) : makeImage(att, slot, skeleton);
  if (!prop) return {};

  Value f = prop->fields();
  f.set("slotName", slot.name());
  f.set("actions", _options["actions"][slot.name()]);
  // The decks made here are centred on the origin, so a zero pivot makes them scale about their
  // middle. A pivot that an override's prop brought along is replaced.
  prop->setPiv(0, 0);
  // Text boxes read upright in the y-up world; the bone proxy flips y, so the box flips it back.
  prop->setScl(att.scaleX, text ? -att.scaleY : att.scaleY);
  f.set("attachmentName", att.name);
  // Without a layer the props are only recorded in the skeleton; spineSkeleton inserts the
  // recorded props when it is next given a layer.
  if (layer) {
    layer->insertProp(prop);
    if (auto shadow = propField(prop, "shadowProp")) layer->insertProp(shadow);
  }
  Value colour = _options["colorOverride"][slot.name()];
  if (colour.isTable()) {
    // Each channel is looked up by name first and by list position second, so {r = 1} and {1, 0,
    // 0} give the same colour.
    auto c = [&](const char* key, int index) { return (colour[key].isNil() ? colour[index] : colour[key]).asNumber(0); };
    slot.colorChromaOverride = std::array<double, 3>{c("r", 1), c("g", 2), c("b", 3)};
  }
  skeleton.props.push_back(prop);
  // A slot that shows a second attachment gets a second prop, and this entry then points to the
  // newer one, while props keeps both.
  skeleton.propsBySlot[slot.name()] = prop;

  // This is the second half of the link begun in makeImage, for a masked image made before its
  // mask. The entry is not erased, so a later attachment of the mask slot gets its new prop linked
  // as well.
  auto waiting = maskProps.find(slot.name());
  if (waiting != maskProps.end() && waiting->second) {
    f.set("linkedProp", Value(waiting->second));
    source->linkMask(waiting->second->fields()["maskShader"].asObject(), prop, layer);
  }
  return ::spine::AttachmentImage{prop};
}

// Tries the kinds of override in a fixed order and falls back to the attachment's own image. Only
// decks requested here are shaped to the attachment's size; element props and ready props keep
// their own.
platform::gfx::PropPtr ScriptAttachmentLoader::makeImage(const ::spine::RegionAttachment& att, const ::spine::Slot& slot,
                                               ::spine::Skeleton& skeleton) {
  const double w = att.width, h = att.height;
  // Top and bottom exchanged against the bone proxies' flipped y.
  auto shaped = [&](std::shared_ptr<platform::gfx::QuadDeck> deck) {
    if (deck) deck->setRect(-w / 2, h / 2, w / 2, -h / 2);
    return deck;
  };
  Value override = _options["attachmentOverride"][slot.name()];
  std::string file = att.imageFile();
  platform::gfx::PropPtr prop;

  if (override.isString()) {
    // A string only changes the file name; the prop itself is made by the fallback below.
    file = override.asString();
  } else if (auto element = source->elementProp(override)) {
    prop = element;
  } else if (override.isTable() && override["multitextures"].isTable()) {
    std::vector<std::string> images;
    override["multitextures"].asTable()->forEach([&](const Value&, const Value& v) { images.push_back(v.toString()); });
    prop = std::make_shared<platform::gfx::Prop>();
    prop->setDeck(shaped(source->deckForMultiImage(images)));
  } else if (override.isTable() && override["maskShader"].isTable()) {
    prop = std::make_shared<platform::gfx::Prop>();
    prop->setDeck(shaped(source->deckForImage(file)));
    // The mask shader takes the camera of the layer the loader holds now, or none when there is no
    // layer.
    ObjectPtr maskShader = source->makeMaskShader(prop, layer ? layer->getCamera() : nullptr);
    if (maskShader) {
      // The mask and its shader are written into the override table itself, because the common
      // block further down reads them from there.
      override.set("mask", Value(maskShader));
      if (auto shader = source->shaderOf(maskShader)) override.set("shader", Value(shader));
    }
  } else if (auto ready = override.as<platform::gfx::Prop>()) {
    prop = ready;
  }

  // Reached by a string override, by no override and by a table of no known kind. An empty file
  // name leaves the prop without a deck.
  if (!prop) {
    prop = std::make_shared<platform::gfx::Prop>();
    if (!file.empty()) prop->setDeck(shaped(source->deckForImage(file)));
  }

  // This runs for every table override, so a table that holds only a shader gives the plain image
  // drawn with that shader.
  if (override.isTable()) {
    if (auto shader = override["shader"].as<platform::gfx::Shader>()) prop->setShader(shader);
    Value mask = override["mask"];
    if (mask.truthy()) {
      prop->fields().set("maskShader", mask);
      std::string maskSlot = override["maskShader"]["mask"].toString();
      // The two slots may be made in either order. If the mask's prop exists, the link is made
      // now; otherwise the masked prop waits in maskProps until createImage makes the mask's prop.
      auto found = skeleton.propsBySlot.find(maskSlot);
      if (found != skeleton.propsBySlot.end() && found->second) {
        found->second->fields().set("linkedProp", Value(prop));
        source->linkMask(mask.asObject(), found->second, layer);
      } else {
        maskProps[maskSlot] = prop;
      }
    }
  }
  return prop;
}

// Combines what the slot's name says with the options stored under its tag; for text size and line
// spacing a number in the options beats the name.
platform::gfx::PropPtr ScriptAttachmentLoader::makeTextBox(const ::spine::RegionAttachment& att, const ::spine::Slot& slot,
                                                 ::spine::Skeleton& skeleton) {
  textslots::Name name = textslots::parse(slot.name());
  // A missing alignment is only warned about; the text is then centred both ways.
  if (!name.alignment) log->warn("Couldnt parse tag or align for: " + slot.name());
  log->debug("text slot", name.tag, name.metadata.empty() ? std::string("no metadata") : name.metadata,
             name.alignment ? *name.alignment : std::string("no alignment"),
             name.shadow ? std::string("shadow") : std::string("no shadow"),
             name.fontSize ? Value(*name.fontSize) : Value("no font size"));

  const double s = _options["scale"].asNumber(1);
  textslots::LayoutInput in;
  in.width = att.width;
  in.height = att.height;
  in.scale = s;
  in.offset = pairOf(_options["offsets"][name.tag]);
  in.boxScale = pairOf(_options["textboxscale"][name.tag]);
  Value sizeOption = _options["textSize"][name.tag];
  if (sizeOption.isNumber()) in.textSize = sizeOption.asNumber();
  textslots::Layout lay = textslots::layout(name, in);

  Value fontKey = _options["fonts"][name.tag];
  // The option holds a key into the configured fonts, not a file name. The default font serves
  // only when no key is given, and a key without a string entry leaves the box without a font.
  Value fontFile = fontKey.truthy() ? config()["fonts"][fontKey] : config()["fonts"]["default"];
  platform::gfx::FontPtr font = fontFile.isString() ? source->getFont(fontFile.asString(), SkeletonBuilder::TEXT_BASE_SIZE, 0)
                                          : nullptr;

  auto h = name.horizontal == textslots::Horizontal::Left    ? platform::gfx::TextBox::HAlign::Left
           : name.horizontal == textslots::Horizontal::Right ? platform::gfx::TextBox::HAlign::Right
                                                             : platform::gfx::TextBox::HAlign::Center;
  auto v = name.vertical == textslots::Vertical::Top      ? platform::gfx::TextBox::VAlign::Top
           : name.vertical == textslots::Vertical::Bottom ? platform::gfx::TextBox::VAlign::Bottom
                                                          : platform::gfx::TextBox::VAlign::Center;
  Value spacingOption = _options["lineSpacing"][name.tag];
  std::optional<double> spacing = name.lineSpacing;
  if (spacingOption.isNumber()) spacing = spacingOption.asNumber();
  // Line spacing is written as extra units between lines.
  auto applySpacing = [&](platform::gfx::TextBox& box) {
    // The box wants a factor, not units: 10 extra units at text size 40 become 1.25. A text size
    // of 0 would divide by zero, so the spacing is then left alone.
    if (spacing && lay.textSize > 0) box.setLineSpacing(1 + *spacing / lay.textSize);
  };

  auto box = std::make_shared<SkeletonTextBox>(s);
  box->fields().set("isTextbox", true);
  box->fields().set("_textSize", lay.textSize);
  box->fields().set("tag", name.tag);
  if (font) box->setFont(font);
  box->setAlignment(h, v);
  box->setTextSize(lay.textSize);
  box->setRect(lay.left, lay.top, lay.right, lay.bottom);
  box->setWordBreak(platform::gfx::TextBox::WordBreak::Char);
  applySpacing(*box);
  box->setStyle(platform::gfx::TextStyle{font, lay.textSize, {1, 1, 1, 1}});
  // Boxes are filed by tag, so two slots with the same tag leave the later box here.
  skeleton.textboxes[name.tag] = box;

  if (name.shadow) {
    // The shadow follows the larger of the two scales, so a skeleton scaled to 0.5 under a
    // multiplier of 2 still gets its shadow at 2.
    double shadowScale = std::max(s, source->multiplier("shadow_scale"));
    textslots::ShadowPlacement place = textslots::placeShadow(*name.shadow, shadowScale);
    // The shadow uses the same font file with an outline. The outline is rounded because getFont
    // takes whole numbers: 2.4 asks for 2.
    platform::gfx::FontPtr shadowFont =
        fontFile.isString()
            ? source->getFont(fontFile.asString(), SkeletonBuilder::TEXT_BASE_SIZE, static_cast<int>(std::lround(place.outline)))
            : nullptr;
    platform::gfx::TextBoxPtr shadow = box->setupShadow(shadowFont);
    shadow->setAlpha(name.shadow->a);
    shadow->setAlignment(h, v);
    shadow->setTextSize(lay.textSize);
    // The shadow has the box's size but is centred on its own origin: a box from -50 to 150 gives
    // a shadow from -100 to 100.
    double bw = lay.right - lay.left, bh = lay.bottom - lay.top;
    shadow->setRect(-bw / 2, -bh / 2, bw / 2, bh / 2);
    shadow->setWordBreak(platform::gfx::TextBox::WordBreak::Char);
    // The sign of y is turned over here: a name with Y = -1 under a shadow scale of 1.5 is placed
    // at -2, and the shadow is set at +2.
    shadow->setLoc(place.x, -place.y);
    shadow->setPiv(0, 0);
    applySpacing(*shadow);
    platform::gfx::Color c{float(name.shadow->r), float(name.shadow->g), float(name.shadow->b), float(name.shadow->a)};
    shadow->setStyle(platform::gfx::TextStyle{shadowFont, lay.textSize, c});
    // createImage and spineSkeleton find the shadow through this field and insert it after the
    // box; without it the shadow would never reach the layer.
    box->fields().set("shadowProp", Value(std::static_pointer_cast<platform::gfx::Prop>(shadow)));
  }

  // Only nil falls back to the tag, so an empty string in the options is kept as the text.
  Value strings = _options["strings"][name.tag];
  box->setString(strings.isNil() ? Value(name.tag) : strings);
  return box;
}

// ---- the builder

SkeletonBuilder& DeckService::skeletons() {
  // Made on first use and kept, so callers that go through the service share one pool.
  if (!_skeletons) _skeletons = std::make_shared<SkeletonBuilder>();
  return *_skeletons;
}

SkeletonBuilder::SkeletonBuilder(SkeletonPropSourcePtr source)
    : source_(source ? std::move(source) : std::make_shared<SkeletonPropSource>()) {}

std::string SkeletonBuilder::poolKey(const std::string& file, double scale) { return file + "-" + formatNumber(scale); }

void SkeletonBuilder::fillDefaults(const Value& options) {
  auto fill = [&](const char* key, Value v) {
    // Only nil is replaced, so an explicit false or 0 survives. The caller's own table is changed.
    if (options[key].isNil()) options.set(key, std::move(v));
  };
  fill("scale", 1);
  // With these tables present, the loader can look up any slot or tag without first checking that
  // the option was given.
  for (const char* key : {"strings", "actions", "offsets", "textSize", "lineSpacing", "fonts", "attachmentOverride",
                          "colorOverride", "ignoreText", "textboxscale"}) {
    fill(key, Value::table());
  }
  fill("priority", 0);
  fill("flip", Value::list({false, false}));
  fill("propagateTouch", true);
}

::spine::SkeletonPtr SkeletonBuilder::spineSkeleton(const std::string& file, const platform::gfx::LayerPtr& layer,
                                                    Value options) {
  if (!options.isTable()) options = Value::table();
  fillDefaults(options);
  const double scale = options["scale"].asNumber(1);
  // This loader serves only a newly read skeleton; a pooled one keeps the loader, and with it the
  // options, that it was built with.
  auto loader = std::make_shared<ScriptAttachmentLoader>(layer, options, source_);
  const std::string key = poolKey(file, scale);

  ::spine::SkeletonPtr skeleton = dequeueSkeleton(key);
  if (!skeleton) {
    std::string path = source_->pathForBundleFile(file);
    // Testing first lets the log tell a missing file from one that cannot be parsed.
    if (!platform::files::fileExists(path)) {
      log->error("Skeleton file not found at " + path);
      return nullptr;
    }
    ::spine::SkeletonJson reader(loader);
    reader.scale = scale;
    ::spine::Error err;
    auto data = reader.readSkeletonDataFile(path, "", &err);
    if (!data) {
      log->error("Skeleton file could not be read: " + path + ": " + err.message);
      return nullptr;
    }
    skeleton = ::spine::Skeleton::create(data);
    Value flip = options["flip"];
    skeleton->flipX = flip[1].truthy();
    // The y flag is turned over: the default {false, false} gives flipX false and flipY true, the
    // flipped y that the image and text code allow for.
    skeleton->flipY = !flip[2].truthy();
    // queueSkeleton files the skeleton under this key, which is how a later call for the same file
    // and scale finds it.
    skeleton->cacheKey = key;
    skeleton->options = options;
  }

  // From here on new and pooled skeletons are treated alike, so settings that may differ between
  // uses belong below this line.
  skeleton->priority = options["priority"].asNumber(0);
  // One option does two jobs: a value of 30 turns the animation cache on and sets its rate to 30
  // per second.
  if (options["cache"].truthy()) {
    skeleton->animationCache = true;
    skeleton->cachePerSecond = options["cache"].asNumber(0);
  }
  // A pooled skeleton's loader still holds the layer of its last use. It must be replaced before
  // posing, or props made from then on would go to the old layer.
  if (auto own = std::dynamic_pointer_cast<ScriptAttachmentLoader>(skeleton->data->attachmentLoader)) own->layer = layer;
  skeleton->layer = layer;
  skeleton->debugLayer = layer;
  skeleton->debugBones = options["debugBones"].truthy();
  skeleton->propagateTouch = options["propagateTouch"].truthy();

  skeleton->setToBindPose();
  // The "all" actions go on the skeleton's own prop, whereas createImage gives each slot's prop
  // the actions under that slot's name.
  Value all = options["actions"]["all"];
  if (all.truthy()) skeleton->prop->fields().set("actions", all);
  if (layer) {
    // A pooled skeleton already has props from its earlier use, and these must enter the new layer
    // too, each followed by its shadow.
    for (const auto& p : skeleton->props) {
      layer->insertProp(p);
      if (auto shadow = propField(p, "shadowProp")) layer->insertProp(shadow);
    }
  }
  Value skin = options["skin"];
  if (skin.isString()) skeleton->setSkin(std::string_view(skin.asString()));
  return skeleton;
}

::spine::SkeletonPtr SkeletonBuilder::dequeueSkeleton(const std::string& key) {
  // Looking up with find keeps a miss from adding an empty entry. Taking the last skeleton leaves
  // an empty queue behind, hence the second test.
  auto it = _skeletonPool.find(key);
  if (it == _skeletonPool.end() || it->second.empty()) return nullptr;
  ::spine::SkeletonPtr s = it->second.front();
  it->second.pop_front();
  return s;
}

// Hand a skeleton over once, and only when it is no longer in use: it is stored as it stands, and
// spineSkeleton poses it again when it is taken out.
void SkeletonBuilder::queueSkeleton(const ::spine::SkeletonPtr& skeleton) {
  if (!skeleton || skeleton->cacheKey.empty()) return;
  _skeletonPool[skeleton->cacheKey].push_back(skeleton);
}

// This drops only the pool's own references; a skeleton still held elsewhere lives on. A key that
// is not in the pool changes nothing.
void SkeletonBuilder::purgeSkeletonPool(const std::optional<std::string>& key) {
  if (key) {
    _skeletonPool.erase(*key);
  } else {
    _skeletonPool.clear();
  }
}

}  // namespace kelmora
